// Script surface of the utilities bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKUtilsManager.h"

namespace rk {

// Binds SDKUtilsManager into the script registry. Country code, tracking authorization and
// permissions follow one pattern: a script entry that takes a callBack, an On... entry for the
// result, and a field with the callback. ShowCMPConsentView takes a callBack as well, but has
// neither of the other two here.
void RegisterSdkUtils(script::Registry& reg) {
    using M = SDKUtilsManager;
    // Methods start with a capital and fields with a lower-case letter, so GetCountryCode and
    // countryCode are two separate keys in scripts.
    ManagerClass<M>(reg, "SDKUtilsManager")
        .Method("RequestCountryCode", &M::RequestCountryCode, {"callBack"})
        .Method("GetCountryCode", &M::GetCountryCode)
        .Method("SetRequestIDFATrackingAuthorizationCallBack",
                &M::SetRequestIDFATrackingAuthorizationCallBack, {"callBack"})
        .Method("SetRequestPermissionsCallBack", &M::SetRequestPermissionsCallBack, {"callBack"})
        .Method("GetAllCmpPurposeIdStatus", &M::GetAllCmpPurposeIdStatus)
        .Method("GetShowCMPCount", &M::GetShowCMPCount)
        .Method("ShowCMPConsentView", &M::ShowCMPConsentView, {"callBack"})
        // The SDK's side.
        .Method("OnFetchCountryCodeResult", &M::OnFetchCountryCodeResult, {"countryCode"})
        .Method("OnRequestIDFATrackingAuthorization", &M::OnRequestIDFATrackingAuthorization,
                {"status"})
        .Method("OnRequestPermissionResult", &M::OnRequestPermissionResult, {"result"})
        .Field("countryCode", &M::countryCode)
        .Field("showCMPCount", &M::showCMPCount)
        .Field("requestCountryCodeCallBack", &M::requestCountryCodeCallBack)
        .Field("requestIDFATrackingAuthorizationCallBack",
               &M::requestIDFATrackingAuthorizationCallBack)
        .Field("requestPermissionsCallBack", &M::requestPermissionsCallBack);
}

}  // namespace rk
