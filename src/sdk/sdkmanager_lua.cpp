// Script surface of the SDK's start-up manager.
#include "script/ManagerClass.h"
#include "sdk/SDKManager.h"

namespace rk {

// Publishes the SDK's installation and a few attribution values to scripts.
void RegisterSdkManager(script::Registry& reg) {
    // GetADID and GetCampaign have the same names on SDKAdjustManager, but the quality check
    // differs: there it is called GetIsHighQualityUserFromAds.
    ManagerClass<SDKManager>(reg, "SDKManager")
        .Method("IsSdkInstalled", &SDKManager::IsSdkInstalled)
        .Method("OnInstall", &SDKManager::OnInstall, {"callBack"})
        .Method("Dispose", &SDKManager::Dispose)
        .Method("SetSDKDebug", &SDKManager::SetSDKDebug, {"value"})
        .Method("GetADID", &SDKManager::GetADID)
        .Method("GetCampaign", &SDKManager::GetCampaign)
        .Method("IsHighQualityUserFromAds", &SDKManager::IsHighQualityUserFromAds)
        .Field("OnInstallCallBack", &SDKManager::OnInstallCallBack);
}

}  // namespace rk
