// Script surface of the advertising bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKADManager.h"

namespace rk {

// Publishes loading, showing and consent calls for adverts, plus the component's callback and
// custom text fields.
void RegisterSdkAd(script::Registry& reg) {
    using M = SDKADManager;
    // The general load, show and loaded checks take type, duty and advert unit, in that order; the
    // reward pair leaves out duty. OnAdvertisingCommon is bound as well, so scripts can call it
    // with a result of their own.
    ManagerClass<M>(reg, "SDKADManager")
        .Method("SetADCallBack", &M::SetADCallBack, {"callBack"})
        .Method("SetCustomDataCallback", &M::SetCustomDataCallback, {"callBack"})
        .Method("Dispose", &M::Dispose)
        .Method("Install", &M::Install)
        .Method("IsModuleInstalled", &M::IsModuleInstalled, {"type"})
        .Method("LoadAd", &M::LoadAd, {"type", "duty", "adunitId"})
        .Method("ShowAd", &M::ShowAd, {"type", "duty", "adunitId"})
        .Method("LoadRewardAd", &M::LoadRewardAd, {"type", "adunitId"})
        .Method("ShowRewardAd", &M::ShowRewardAd, {"type", "adunitId"})
        .Method("HasAdLoaded", &M::HasAdLoaded, {"type", "duty", "adunitId"})
        .Method("ShowMaxDebuggerTool", &M::ShowMaxDebuggerTool)
        .Method("IsShouldShowConsentRevocation", &M::IsShouldShowConsentRevocation, {"type"})
        .Method("ShowConsentRevocation", &M::ShowConsentRevocation, {"type"})
        .Method("OnAdvertisingCommon", &M::OnAdvertisingCommon, {"result"})
        .Field("adCallBack", &M::adCallBack)
        .Field("customString", &M::customString);
}

}  // namespace rk
