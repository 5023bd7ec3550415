// Script surface of AnimationUtils and AnimCurves; AnimationUtils takes the clip events named
// "EventFunc".
#include "engine/ComponentRegistry.h"
#include "engine/anim/AnimationClip.h"
#include "game/AnimationUtils.h"
#include "script/ManagerClass.h"

namespace rk {

// Registers the two component types under their names, then the clip event, then the script
// classes that expose them.
void RegisterAnimationUtils(script::Registry& reg) {
    engine::RegisterComponentType<AnimationUtils>("AnimationUtils");
    engine::RegisterComponentType<AnimCurves>("AnimCurves");
    // EventFunc is reachable two ways: from clip events through this line, and from scripts
    // through the method bound below.
    engine::AnimationEvents::Register<AnimationUtils>("EventFunc", &AnimationUtils::EventFunc);

    // The callback list has a getter and no setter, so scripts change it through AddEventCallback,
    // RemoveEvent and ClearEvent.
    reg.Class<AnimationUtils>("AnimationUtils", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("_callBackList", [](const AnimationUtils& a) { return a._callBackList; })
        .Method("AddEventCallback", &AnimationUtils::AddEventCallback, {"callback"})
        .Method("RemoveEvent", &AnimationUtils::RemoveEvent, {"callback"})
        .Method("ClearEvent", &AnimationUtils::ClearEvent)
        .Method("EventFunc", &AnimationUtils::EventFunc, {"str"});

    // The curves are bound by member pointer, with no getter in between.
    reg.Class<AnimCurves>("AnimCurves", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("animCurveOne", &AnimCurves::animCurveOne)
        .Field("animCurveTwo", &AnimCurves::animCurveTwo)
        .Field("animCurveThree", &AnimCurves::animCurveThree)
        .Field("animCurveList", &AnimCurves::animCurveList);
}

}  // namespace rk
