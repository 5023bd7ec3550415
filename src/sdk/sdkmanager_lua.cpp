// Script surface of the SDK's start-up manager.
#include "app/ScriptSurface.h"
#include "engine/ComponentRegistry.h"
#include "sdk/SDKManager.h"

namespace rk {

void RegisterSdkManager(script::Registry& reg) {
    engine::RegisterComponentType<SDKManager>("SDKManager");
    reg.Class<SDKManager>("SDKManager", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return SDKManager::Instance(); })
        .Method("IsSdkInstalled", &SDKManager::IsSdkInstalled)
        .Method("OnInstall", &SDKManager::OnInstall, {"callBack"})
        .Method("Dispose", &SDKManager::Dispose)
        .Field("OnInstallCallBack", &SDKManager::OnInstallCallBack);
}

}  // namespace rk
