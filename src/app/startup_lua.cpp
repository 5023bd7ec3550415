// Script surface of the start-up component and the log forwarder.
#include "app/AppLaunch.h"
#include "app/MessageCenter.h"
#include "app/ScriptSurface.h"
#include "engine/ComponentRegistry.h"

namespace rk {

void RegisterStartup(script::Registry& reg) {
    using script::ObjectKind;
    engine::RegisterComponentType<AppLaunch>("AppLaunch");
    engine::RegisterComponentType<MessageCenter>("MessageCenter");

    reg.Class<AppLaunch>("AppLaunch", ObjectKind::Handle)
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return AppLaunch::Instance(); })
        .Method("InitSplash", &AppLaunch::InitSplash, {"onCallBack"})
        .Method("OnStartShowLoginMainView", &AppLaunch::OnStartShowLoginMainView)
        .Method("StartGame", &AppLaunch::StartGame)
        .Method("Dispose", &AppLaunch::Dispose)
        .Method("SetOnClickESCCallback", &AppLaunch::SetOnClickESCCallback, {"callBack"})
        .Field("AdapterlandScapeLeft", &AppLaunch::AdapterlandScapeLeft)
        .Field("AdapterlandScapeRight", &AppLaunch::AdapterlandScapeRight)
        .Field("AdapterPortrait", &AppLaunch::AdapterPortrait)
        .Field("isLuaProfiler", &AppLaunch::isLuaProfiler);

    reg.Class<MessageCenter>("MessageCenter", ObjectKind::Handle)
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return MessageCenter::Instance(); })
        .Method("SetStackTraceMethonName", &MessageCenter::SetStackTraceMethonName, {"name"});
}

}  // namespace rk
