// Script surface of the account bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKAccountManager.h"

namespace rk {

// Publishes the account component to scripts, along with one constant that sits on a separate
// static class.
void RegisterSdkAccount(script::Registry& reg) {
    using M = SDKAccountManager;
    // The cast on OnLogout selects the form that takes a callback, since a bare member address
    // would not say which overload is meant. The four callback fields are bound beside the
    // methods, so scripts can reach the stored callbacks themselves.
    ManagerClass<M>(reg, "SDKAccountManager")
        .Method("IsUserLoggedIn", &M::IsUserLoggedIn)
        .Method("IsSigninAppleAvailable", &M::IsSigninAppleAvailable)
        .Method("OnLoginWithSDKUI", &M::OnLoginWithSDKUI, {"callBack"})
        .Method("OnLogin", &M::OnLogin, {"callBack"})
        .Method("OnLoginWithType", &M::OnLoginWithType, {"type", "callBack"})
        .Method("OnBindOrLogin", &M::OnBindOrLogin, {"type", "callBack"})
        .Method("OnBindAccount", &M::OnBindAccount, {"type", "callBack"})
        .Method("OnLogout", static_cast<void (M::*)(script::OnCallBack)>(&M::OnLogout),
                {"callBack"})
        .Method("GetUserSession", &M::GetUserSession)
        .Method("GetBindInfo", &M::GetBindInfo, {"callBack"})
        .Method("OnCreateNewExpressAccount", &M::OnCreateNewExpressAccount)
        .Method("OnUserInfoUpdate", &M::OnUserInfoUpdate,
                {"serverId", "userId", "userName", "userLevel", "userVipLevel", "isPaidUser"})
        .Method("StartGameServer", &M::StartGameServer)
        .Method("EndGameServer", &M::EndGameServer)
        .Method("Dispose", &M::Dispose)
        .Field("OnLoginCallBack", &M::OnLoginCallBack)
        .Field("OnBindCallBack", &M::OnBindCallBack)
        .Field("OnGetBindInfoCallBack", &M::OnGetBindInfoCallBack)
        .Field("OnLogoutCallBack", &M::OnLogoutCallBack);
    // Scripts find the separator under ExtSDK and not under SDKAccountManager. It is taken from
    // the C++ constant, so both sides split bind information with the same text.
    reg.StaticClass("ExtSDK").Constant("BindInfoSplit", std::string(M::kBindInfoSplit));
}

}  // namespace rk
