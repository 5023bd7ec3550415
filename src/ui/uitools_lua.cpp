// Script surface of UITools: the static helpers scripts call.
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "script/Registry.h"
#include "ui/UITools.h"

namespace rk {

using engine::RectTransform;
using engine::SceneObject;
using engine::Transform;

// Binds free helpers, so there is no component to register and no self argument: scripts call them
// on the UITools table with a dot. The object to work on is passed as an ordinary argument.
void RegisterUITools(script::Registry& reg) {
    // SetActiveVirtual is registered twice under one name, once for a Transform and once for a
    // SceneObject, and the type of the first argument tells the two apart. The lambdas spell out
    // that type because a bare pointer to an overloaded function would not tell the compiler which
    // one is meant. Keep both entries together when changing the parameters, or scripts passing
    // the other type lose their match.
    reg.StaticClass("UITools")
        .Static("SecondsToHMS", &UITools::SecondsToHMS, {"seconds"})
        .Static("roundVec2", &UITools::roundVec2, {"v"})
        .Static("RandomRange", &UITools::RandomRange, {"min", "max"})
        .Static("GetHierarchy", [](SceneObject* obj) { return UITools::GetHierarchy(obj); },
                {"obj"})
        .Static("ResetRectTransSize", &UITools::ResetRectTransSize,
                {"rectTrans", "width", "height"})
        .Static("ResetRectTransScale", &UITools::ResetRectTransScale, {"rectTrans", "scale"})
        .Static("SetActiveVirtual",
                [](Transform* trans, bool isShow) { UITools::SetActiveVirtual(trans, isShow); },
                {"trans", "isShow"})
        .Static("SetActiveVirtual",
                [](SceneObject* obj, bool isShow) { UITools::SetActiveVirtual(obj, isShow); },
                {"obj", "isShow"})
        .Static("ReSetRectTransform", &UITools::ReSetRectTransform, {"rect"})
        .Static("AddChild", &UITools::AddChild, {"parent", "obj", "isClone"})
        .Static("ClearAllChild", &UITools::ClearAllChild, {"parent", "exception"})
        .Static("GetAllChild", &UITools::GetAllChild, {"t"})
        .Static("SetRotationOverTime", &UITools::SetRotationOverTime, {"ps", "value"})
        .Static("SetEmissionEnabled", &UITools::SetEmissionEnabled, {"ps", "b"})
        .Static("SetEmissionRateOverTime", &UITools::SetEmissionRateOverTime, {"ps", "value"})
        .Static("SetStartDelay", &UITools::SetStartDelay, {"ps", "value"})
        .Static("SetShapeScale", &UITools::SetShapeScale, {"ps", "v"})
        .Static("SimulateWithParams", &UITools::SimulateWithParams,
                {"ps", "t", "withChildren", "restart", "fixedTimeStep"});
}

}  // namespace rk
