// Script surface of the start-up component and the log forwarder.
#include "app/AppLaunch.h"
#include "app/MessageCenter.h"
#include "app/ScriptSurface.h"

namespace rk {

void RegisterStartup(script::Registry& reg) {
    ManagerClass<AppLaunch>(reg, "AppLaunch")
        .Method("InitSplash", &AppLaunch::InitSplash, {"onCallBack"})
        .Method("OnStartShowLoginMainView", &AppLaunch::OnStartShowLoginMainView)
        .Method("StartGame", &AppLaunch::StartGame)
        .Method("Dispose", &AppLaunch::Dispose)
        .Method("SetOnClickESCCallback", &AppLaunch::SetOnClickESCCallback, {"callBack"})
        .Field("AdapterlandScapeLeft", &AppLaunch::AdapterlandScapeLeft)
        .Field("AdapterlandScapeRight", &AppLaunch::AdapterlandScapeRight)
        .Field("AdapterPortrait", &AppLaunch::AdapterPortrait)
        .Field("isLuaProfiler", &AppLaunch::isLuaProfiler);

    ManagerClass<MessageCenter>(reg, "MessageCenter")
        .Method("SetStackTraceMethonName", &MessageCenter::SetStackTraceMethonName, {"name"});
}

}  // namespace rk
