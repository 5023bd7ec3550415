// Script surface of the SDK's start-up manager.
#include "app/ScriptSurface.h"
#include "sdk/SDKManager.h"

namespace rk {

void RegisterSdkManager(script::Registry& reg) {
    ManagerClass<SDKManager>(reg, "SDKManager")
        .Method("IsSdkInstalled", &SDKManager::IsSdkInstalled)
        .Method("OnInstall", &SDKManager::OnInstall, {"callBack"})
        .Method("Dispose", &SDKManager::Dispose)
        .Field("OnInstallCallBack", &SDKManager::OnInstallCallBack);
}

}  // namespace rk
