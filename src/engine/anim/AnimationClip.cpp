/*
 * Stores what a clip plays and delivers its events. SetCurve and AddEvent keep the curves, the
 * time-ordered events and the length in step, and each curve edit raises a revision that players
 * compare before they use cached curve pointers. ApplyAnimatedValue turns one sampled number into
 * a change on a transform, graphic or object, for SampleAnimation as well as for the player. Event
 * delivery does not depend on a clip: Register fills one process-wide list, and Send matches it
 * against the components of the target.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"

namespace rk::engine {

namespace {

// The index is the enum value, so the order must match AnimatedProperty: "color.a" is entry 14, as
// ColorA is. A new property needs its place in both lists and a larger array size.
constexpr std::array<std::string_view, 16> kPropertyNames = {
    "localPosition.x",
    "localPosition.y",
    "localPosition.z",
    "localScale.x",
    "localScale.y",
    "localScale.z",
    "localEulerAngles.x",
    "localEulerAngles.y",
    "localEulerAngles.z",
    "anchoredPosition.x",
    "anchoredPosition.y",
    "color.r",
    "color.g",
    "color.b",
    "color.a",
    "active",
};

struct HandlerEntry {
    std::string functionName;
    AnimationEvents::Matcher matches;
    AnimationEvents::Handler handler;
};

// Built on the first call, so Register also works from static initialisers in other source files,
// whatever order they run in.
std::vector<HandlerEntry>& Handlers() {
    static std::vector<HandlerEntry> handlers;
    return handlers;
}

}  // namespace

// `out` is written only on success.
bool ParseAnimatedProperty(std::string_view name, AnimatedProperty& out) {
    for (size_t i = 0; i < kPropertyNames.size(); ++i) {
        if (kPropertyNames[i] == name) {
            out = static_cast<AnimatedProperty>(i);
            return true;
        }
    }
    return false;
}

std::string_view AnimatedPropertyName(AnimatedProperty property) {
    // A negative value turns into a huge index here, so it ends at "?" like one past the table.
    const auto i = static_cast<size_t>(property);
    return i < kPropertyNames.size() ? kPropertyNames[i] : std::string_view("?");
}

// Throws before the clip is touched, and the message lists the accepted names.
void AnimationClip::SetCurve(std::string path, std::string_view property, AnimationCurve curve) {
    AnimatedProperty p;
    if (!ParseAnimatedProperty(property, p)) {
        std::string known;
        for (auto n : kPropertyNames) {
            if (!known.empty()) known += ", ";
            known += n;
        }
        throw std::invalid_argument("SetCurve: unknown property '" + std::string(property) +
                                    "' (known: " + known + ")");
    }
    SetCurve(std::move(path), p, std::move(curve));
}

void AnimationClip::SetCurve(std::string path, AnimatedProperty property, AnimationCurve curve) {
    auto same = std::find_if(m_curves.begin(), m_curves.end(), [&](const CurveBinding& b) {
        return b.property == property && b.path == path;
    });
    if (curve.length() == 0) {
        if (same != m_curves.end()) m_curves.erase(same);
    } else if (same != m_curves.end()) {
        same->curve = std::move(curve);
    } else {
        m_curves.push_back({std::move(path), property, std::move(curve)});
    }
    // Raised for each call, even when there was no curve to remove; that costs a player one extra
    // binding. Missing a change would be worse, since erase and push_back can move the curves that
    // players point to.
    ++m_revision;
    UpdateLength();
}

void AnimationClip::AddEvent(AnimationEvent event) {
    // Checked before the search, because a NaN time compares false with everything and would break
    // the sorted order that upper_bound relies on.
    if (!std::isfinite(event.time))
        throw std::invalid_argument("AddEvent: the time of '" + event.functionName +
                                    "' is not finite");
    if (event.functionName.empty())
        throw std::invalid_argument("AddEvent: an event needs a function name");
    // upper_bound gives the place after events of the same time, which keeps them in the order
    // they were added.
    auto at = std::upper_bound(m_events.begin(), m_events.end(), event.time,
                               [](float t, const AnimationEvent& e) { return t < e.time; });
    m_events.insert(at, std::move(event));
    UpdateLength();
}

// Looks only at the last key of each curve and the last event, so both must be in time order. Last
// keys at 1.5 and 2 with an event at 2.5 give 2.5; starting from 0 keeps the length from going
// negative.
void AnimationClip::UpdateLength() {
    float length = 0.0f;
    for (const auto& b : m_curves) {
        auto keys = b.curve.keys();
        if (!keys.empty()) length = std::max(length, keys.back().time);
    }
    if (!m_events.empty()) length = std::max(length, m_events.back().time);
    m_length = length;
}

void AnimationClip::SampleAnimation(SceneObject* root, float time) const {
    if (!root) return;
    time = std::clamp(time, 0.0f, m_length);
    for (const auto& b : m_curves) {
        // The path is looked up on each call, so changes in the hierarchy are seen at once; a
        // curve whose path is missing is skipped.
        Transform* t = b.path.empty() ? root->transform() : root->transform()->Find(b.path);
        if (!t) continue;
        ApplyAnimatedValue(*t, t->sceneObject()->GetComponent<Graphic>(), b.property,
                           b.curve.Evaluate(time), nullptr);
    }
}

void ApplyAnimatedValue(Transform& t, Graphic* graphic, AnimatedProperty property, float value,
                        Vector3* euler) {
    // The distance from the first member of a group selects the axis or channel: LocalScaleY minus
    // LocalScaleX is 1, hence v.y. The members of each group must therefore stay adjacent and in
    // order in the enum.
    const int p = static_cast<int>(property);
    auto axis = [](Vector3& v, int i) -> float& { return i == 0 ? v.x : (i == 1 ? v.y : v.z); };
    switch (property) {
        case AnimatedProperty::LocalPositionX:
        case AnimatedProperty::LocalPositionY:
        case AnimatedProperty::LocalPositionZ: {
            Vector3 v = t.LocalPosition();
            axis(v, p - static_cast<int>(AnimatedProperty::LocalPositionX)) = value;
            t.SetLocalPosition(v);
            break;
        }
        case AnimatedProperty::LocalScaleX:
        case AnimatedProperty::LocalScaleY:
        case AnimatedProperty::LocalScaleZ: {
            Vector3 v = t.LocalScale();
            axis(v, p - static_cast<int>(AnimatedProperty::LocalScaleX)) = value;
            t.SetLocalScale(v);
            break;
        }
        case AnimatedProperty::LocalEulerX:
        case AnimatedProperty::LocalEulerY:
        case AnimatedProperty::LocalEulerZ: {
            const int i = p - static_cast<int>(AnimatedProperty::LocalEulerX);
            // With `euler`, the transform is left alone and the caller must set the rotation
            // afterwards. Without it, the other two axes are read back from the transform and
            // written again.
            if (euler) {
                axis(*euler, i) = value;
            } else {
                Vector3 v = t.LocalEulerAngles();
                axis(v, i) = value;
                t.SetLocalEulerAngles(v);
            }
            break;
        }
        case AnimatedProperty::AnchoredPositionX:
        case AnimatedProperty::AnchoredPositionY:
            // On a transform that is not a RectTransform the value is dropped without an error.
            if (auto* r = dynamic_cast<RectTransform*>(&t)) {
                Vector2 v = r->AnchoredPosition();
                v[property == AnimatedProperty::AnchoredPositionX ? 0 : 1] = value;
                r->SetAnchoredPosition(v);
            }
            break;
        case AnimatedProperty::ColorR:
        case AnimatedProperty::ColorG:
        case AnimatedProperty::ColorB:
        case AnimatedProperty::ColorA:
            if (graphic) {
                Color c = graphic->color();
                float* channel[] = {&c.r, &c.g, &c.b, &c.a};
                *channel[p - static_cast<int>(AnimatedProperty::ColorR)] = value;
                graphic->SetColor(c);
            }
            break;
        case AnimatedProperty::Active:
            // Exactly 0.5 counts as off. The flag is set on each apply, so while the clip plays it
            // overrides what other code sets.
            if (auto* o = t.sceneObject()) o->SetActive(value > 0.5f);
            break;
    }
}

namespace AnimationEvents {

void Register(std::string_view functionName, Matcher matches, Handler handler) {
    auto& handlers = Handlers();
    for (auto& h : handlers) {
        // The matcher's address stands for the component type: the template overload passes the
        // same function for the same T. A replaced handler keeps its place in the calling order.
        if (h.functionName == functionName && h.matches == matches) {
            h.handler = std::move(handler);
            return;
        }
    }
    handlers.push_back({std::string(functionName), matches, std::move(handler)});
}

int Send(SceneObject& target, const AnimationEvent& event) {
    Ref<SceneObject> alive(&target);
    int taken = 0;
    // By index and re-checked: a handler may add or destroy components, or the object.
    for (size_t i = 0; alive && i < target.ComponentCount(); ++i) {
        Component* c = target.ComponentAt(i);
        if (!c || c->IsDestroyed()) continue;
        Ref<Component> component(c);
        for (size_t h = 0; h < Handlers().size() && component; ++h) {
            const HandlerEntry& entry = Handlers()[h];
            // A matcher built by the template also accepts derived types, so one component can
            // take the event through several entries, and each is counted.
            if (entry.functionName != event.functionName || !entry.matches(c)) continue;
            // Counted before the call, so a handler that throws is reported as failed and not also
            // as a missing receiver.
            ++taken;
            try {
                entry.handler(*c, event);
            } catch (...) {
                ReportCallException(c, "AnimationEvent " + event.functionName);
            }
        }
        // The handlers above may have destroyed the component, so it is tested before `c` is used
        // again.
        if (!component) continue;
        if (auto* receiver = dynamic_cast<AnimationEventReceiver*>(c)) {
            try {
                if (receiver->ReceiveAnimationEvent(event)) ++taken;
            } catch (...) {
                ++taken;
                ReportCallException(c, "AnimationEvent " + event.functionName);
            }
        }
    }
    if (taken == 0) {
        Log::Error("AnimationEvent '" + event.functionName + "' on '" + target.Name() +
                   "' has no receiver");
    }
    return taken;
}

}  // namespace AnimationEvents

}  // namespace rk::engine
