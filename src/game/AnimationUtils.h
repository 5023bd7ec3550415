#pragma once
// AnimationUtils relays the clip events of its scene object (function name "EventFunc", with the
// event's text) to script callbacks. AnimCurves only holds curves set up in the scene for
// scripts to read and replace. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/anim/AnimationCurve.h"
#include "script/Callback.h"

namespace rk {

class AnimationUtils : public engine::Component {
    RK_COMPONENT(AnimationUtils)
    AnimationUtils() { SetNoFrameCalls(); }

    std::vector<script::OnCallBackString> _callBackList;

    // Appends unless the list already holds the same function.
    void AddEventCallback(script::OnCallBackString callback);
    void RemoveEvent(const script::OnCallBackString& callback);
    void ClearEvent() { _callBackList.clear(); }
    // Calls every callback in order with `str` (guarded); an empty text calls none.
    void EventFunc(std::string str);

protected:
    void OnDestroy() override { ClearEvent(); }
};

class AnimCurves : public engine::Component {
    RK_COMPONENT(AnimCurves)
    AnimCurves() { SetNoFrameCalls(); }
    AnimCurves(const AnimCurves& other);

    std::shared_ptr<engine::AnimationCurve> animCurveOne;
    std::shared_ptr<engine::AnimationCurve> animCurveTwo;
    std::shared_ptr<engine::AnimationCurve> animCurveThree;
    std::vector<std::shared_ptr<engine::AnimationCurve>> animCurveList;
};

}  // namespace rk
