// Script surface of device grading, the screen adapter and the device reports.
#include "device/DebugHelper.h"
#include "device/DeviceLevelManager.h"
#include "device/ScreenAdapter.h"
#include "script/ManagerClass.h"

namespace rk {

void RegisterDevice(script::Registry& reg) {
    using D = DeviceLevelManager;
    // Instance returns the address of the singleton, so scripts work on the one shared object and
    // not on a copy. A script that calls Init has the device graded again from the current facts.
    reg.Class<D>("DeviceLevelManager", script::ObjectKind::Plain)
        .StaticProperty("Instance", [] { return &D::Instance(); })
        .Method("Init", &D::Init)
        .Method("GetDeviceLevel", &D::GetDeviceLevel)
        .Field("graphicsDeviceName", &D::graphicsDeviceName)
        .Field("deviceModel", &D::deviceModel)
        .Field("graphicsDeviceVendor", &D::graphicsDeviceVendor)
        .Field("deviceLevel", &D::deviceLevel)
        .Field("iphoneDiviceInfo", &D::iphoneDiviceInfo);

    using S = ScreenAdapter;
    // The flags and the two heights are exposed as fields, and OnGUI reads them on each pass, so a
    // script's change to them shows without another call. The style and its texture are not bound.
    ManagerClass<S>(reg, "ScreenAdapter")
        .Method("SetData", &S::SetData,
                {"AdapterlandScapeLeft", "AdapterlandScapeRight", "AdapterPortrait"})
        .Field("AdapterlandScapeLeft", &S::AdapterlandScapeLeft)
        .Field("AdapterlandScapeRight", &S::AdapterlandScapeRight)
        .Field("AdapterPortrait", &S::AdapterPortrait)
        .Field("topHeight", &S::topHeight)
        .Field("bottomHeight", &S::bottomHeight);

    // These functions need no object, so the class is bound as a static one.
    reg.StaticClass("DebugHelper")
        .Static("GetFormatValue", &DebugHelper::GetFormatValue, {"value"})
        .Static("GetMemory", &DebugHelper::GetMemory)
        .Static("GetSystemInfo", &DebugHelper::GetSystemInfo);
}

}  // namespace rk
