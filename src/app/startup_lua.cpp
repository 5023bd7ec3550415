// Script surface of the start-up component.
#include "app/AppLaunch.h"
#include "script/ManagerClass.h"

namespace rk {

void RegisterStartup(script::Registry& reg) {
    // The quoted strings are the names scripts use, so renaming a C++ member must leave its string
    // as it is or existing scripts stop finding it. The fields are bound through member pointers
    // and so belong to the AppLaunch instance.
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
}

}  // namespace rk
