#include "game/AnimationUtils.h"

#include <algorithm>

#include "script/LuaIdentity.h"

namespace rk {

namespace {

std::shared_ptr<engine::AnimationCurve> Copy(const std::shared_ptr<engine::AnimationCurve>& c) {
    return c ? std::make_shared<engine::AnimationCurve>(*c) : nullptr;
}

}  // namespace

void AnimationUtils::AddEventCallback(script::OnCallBackString callback) {
    if (!callback) return;
    for (const auto& c : _callBackList) {
        if (script::SameCallback(c, callback)) return;
    }
    _callBackList.push_back(std::move(callback));
}

void AnimationUtils::RemoveEvent(const script::OnCallBackString& callback) {
    auto it = std::find_if(_callBackList.begin(), _callBackList.end(),
                           [&](const auto& c) { return script::SameCallback(c, callback); });
    if (it != _callBackList.end()) _callBackList.erase(it);
}

void AnimationUtils::EventFunc(std::string str) {
    if (str.empty()) return;
    engine::Ref<engine::Component> self(this);
    // A copy: a callback may add or remove callbacks, or destroy this component.
    const auto callbacks = _callBackList;
    for (const auto& c : callbacks) {
        if (!self) break;
        c.Guarded("AnimationUtils.EventFunc", str);
    }
}

// Curves are values of the scene set-up: a copied object gets copies, not shared curves.
AnimCurves::AnimCurves(const AnimCurves& other)
    : Component(other),
      animCurveOne(Copy(other.animCurveOne)),
      animCurveTwo(Copy(other.animCurveTwo)),
      animCurveThree(Copy(other.animCurveThree)) {
    SetNoFrameCalls();
    for (const auto& c : other.animCurveList) animCurveList.push_back(Copy(c));
}

}  // namespace rk
