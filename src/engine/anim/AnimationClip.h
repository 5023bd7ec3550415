#pragma once
// Clips: curves bound to named float properties of an object or its children, and timed events
// that call a function by name on the components of the object that plays the clip.
// AnimationClip is a plain value shared (std::shared_ptr) by the players that hold it.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationCurve.h"

namespace rk::engine {

class Component;
class Graphic;
class SceneObject;
class Transform;
struct Vector3;

struct AnimationEvent {
    float time = 0.0f;
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
};

// The properties a clip curve can drive, by the names clips use.
enum class AnimatedProperty : int {
    LocalPositionX,
    LocalPositionY,
    LocalPositionZ,
    LocalScaleX,
    LocalScaleY,
    LocalScaleZ,
    LocalEulerX,
    LocalEulerY,
    LocalEulerZ,
    // RectTransform only.
    AnchoredPositionX,
    AnchoredPositionY,
    // The first Graphic of the object.
    ColorR,
    ColorG,
    ColorB,
    ColorA,
    // The object's own active flag (on above 0.5).
    Active,
};

// "localPosition.x" and so on; false for an unknown name.
bool ParseAnimatedProperty(std::string_view name, AnimatedProperty& out);
std::string_view AnimatedPropertyName(AnimatedProperty property);

struct CurveBinding {
    std::string path;  // "/"-joined child names below the animated object; empty: the object
    AnimatedProperty property = AnimatedProperty::LocalPositionX;
    AnimationCurve curve;
};

class AnimationClip {
public:
    std::string name;
    float frameRate = 60.0f;
    // Default leaves the choice to the player.
    AnimWrapMode wrapMode = AnimWrapMode::Default;

    // Replaces the curve of the same path and property; a curve without keys removes it.
    // Throws std::invalid_argument naming an unknown property.
    void SetCurve(std::string path, std::string_view property, AnimationCurve curve);
    void SetCurve(std::string path, AnimatedProperty property, AnimationCurve curve);
    void ClearCurves() {
        m_curves.clear();
        ++m_revision;
        UpdateLength();
    }
    const std::vector<CurveBinding>& curves() const { return m_curves; }

    // Kept in time order (events of one time in the order added). A non-finite time or an
    // empty function name throws std::invalid_argument.
    void AddEvent(AnimationEvent event);
    void ClearEvents() { m_events.clear(); }
    const std::vector<AnimationEvent>& events() const { return m_events; }

    // The time of the last key or event (0 for an empty clip).
    float length() const { return m_length; }
    // Changes whenever the curve list does, so players know to bind again.
    uint64_t curvesRevision() const { return m_revision; }

    // Applies the clip at `time` (clamped to 0 .. length) to `root` and its children now, with
    // no events: what a player does each frame, without its cache.
    void SampleAnimation(SceneObject* root, float time) const;

private:
    void UpdateLength();

    std::vector<CurveBinding> m_curves;
    std::vector<AnimationEvent> m_events;
    float m_length = 0.0f;
    uint64_t m_revision = 0;
};

// Sets one animated property of `t` (colours on `graphic`, nothing without one). With `euler`,
// an Euler axis is written there for the caller to apply once for all three axes.
void ApplyAnimatedValue(Transform& t, Graphic* graphic, AnimatedProperty property, float value,
                        Vector3* euler);

// A component that takes clip events by function name itself (script components do: they look
// the name up among their script functions). True when it had a function of that name.
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual bool ReceiveAnimationEvent(const AnimationEvent& event) = 0;
};

// C++ targets of clip events: a function name for a component type. Process-wide, like the
// component type registry; a second registration of one type and name replaces the first.
namespace AnimationEvents {
using Handler = std::function<void(Component&, const AnimationEvent&)>;
using Matcher = bool (*)(const Component*);
void Register(std::string_view functionName, Matcher matches, Handler handler);

template <class T>
void Register(std::string_view functionName, std::function<void(T&, const AnimationEvent&)> fn) {
    Register(
        functionName, [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; },
        [fn = std::move(fn)](Component& c, const AnimationEvent& e) {
            fn(dynamic_cast<T&>(c), e);
        });
}
// Member functions taking the event's string, float or int parameter, the event, or nothing.
template <class T>
void Register(std::string_view functionName, void (T::*m)(std::string)) {
    Register<T>(functionName,
                std::function<void(T&, const AnimationEvent&)>(
                    [m](T& t, const AnimationEvent& e) { (t.*m)(e.stringParameter); }));
}
template <class T>
void Register(std::string_view functionName, void (T::*m)(float)) {
    Register<T>(functionName,
                std::function<void(T&, const AnimationEvent&)>(
                    [m](T& t, const AnimationEvent& e) { (t.*m)(e.floatParameter); }));
}
template <class T>
void Register(std::string_view functionName, void (T::*m)(int)) {
    Register<T>(functionName, std::function<void(T&, const AnimationEvent&)>(
                                  [m](T& t, const AnimationEvent& e) { (t.*m)(e.intParameter); }));
}
template <class T>
void Register(std::string_view functionName, void (T::*m)()) {
    Register<T>(functionName, std::function<void(T&, const AnimationEvent&)>(
                                  [m](T& t, const AnimationEvent&) { (t.*m)(); }));
}

// Calls `event.functionName` on every component of `target` that has it (registered C++
// handlers, then receivers, in component order). A failing handler is logged and the rest
// still run. Returns how many took it; none is logged as an error naming the function.
int Send(SceneObject& target, const AnimationEvent& event);
}  // namespace AnimationEvents

}  // namespace rk::engine
