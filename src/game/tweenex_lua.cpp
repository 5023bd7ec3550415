// Script surface of TweenEX: MachineID (an integer, number or string) and the machine shortcuts.
// The getter and setter of CreateMachineTweenTo are guarded like every tween callback.
#include <optional>
#include <stdexcept>

#include "engine/Transform.h"
#include "engine/render/Material.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "game/TweenEX.h"
#include "script/Registry.h"
#include "script/TweenTraits.h"

namespace rk {

namespace {

using engine::Color;
using engine::RectTransform;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using T = TweenEX;
using MaterialPtr = std::shared_ptr<engine::Material>;

// Turns the optional script number into a RotateMode. Every value from 0 up to LocalAxisAdd is
// accepted, so the check holds only while LocalAxisAdd is the last enumerator and the values have
// no gaps; a mode added after it would be refused until the bound is moved.
engine::RotateMode ModeOf(std::optional<int> v) {
    // A missing mode becomes 0 before the range check, so leaving it out never throws, while -1
    // does. The default argument in the header plays no part on this path, so 0 has to stay the
    // mode that C++ callers get by default.
    const int m = v.value_or(0);
    if (m < 0 || m > int(engine::RotateMode::LocalAxisAdd))
        throw std::invalid_argument("RotateMode " + std::to_string(m) + " is not a RotateMode");
    return engine::RotateMode(m);
}

}  // namespace

// Most shortcuts are wrapped in lambdas because default arguments are lost through a function
// pointer. The optional snapping parameter lets a script leave it out, and value_or(false) repeats
// the header's default, so a change of that default has to be made in both places. DOMachineFade
// is registered for graphics, canvas groups and materials, and DOMachineScale for a float and a
// Vector3; the type of the argument tells the entries apart.
void RegisterTweenEX(script::Registry& reg) {
    // MachineID is bound by address, so scripts and C++ share one variable. A script that writes
    // it changes both the id given to the next tweens and the id that the next pause or resume
    // looks for.
    reg.StaticClass("TweenEX")
        .StaticField("MachineID", &T::MachineID)
        .Static("TweenMachinePause", &T::TweenMachinePause)
        .Static("TweenMachineResume", &T::TweenMachineResume)
        .Static("CreateMachineTweenTo",
                [](script::Callback<float()> getter, script::Callback<void(float)> setter,
                   float endValue, float duration) {
                    // Checked at creation, so the error reaches the script that made the call and
                    // not a later frame in which the tween first needs the callback.
                    if (!getter || !setter)
                        throw std::invalid_argument(
                            "TweenEX.CreateMachineTweenTo: a getter and a setter are needed");
                    // Both lambdas hold their callback by value, so the script functions stay
                    // referenced for as long as the tween keeps the lambdas.
                    return T::CreateMachineTweenTo(
                        [getter] {
                            // If the getter fails before v is assigned, the tween still receives a
                            // number: with an endValue of 5 it would read 0 as the current value.
                            float v = 0.0f;
                            // The getter has a result to bring out, so the call is wrapped in a
                            // lambda that assigns v. The setter returns nothing and can use
                            // Guarded directly.
                            script::RunGuarded("TweenEX getter", [&] { v = getter(); });
                            return v;
                        },
                        [setter](float v) { setter.Guarded("TweenEX setter", v); }, endValue,
                        duration);
                },
                {"getter", "setter", "endValue", "duration"})
        .Static("CreateMachineSequence", &T::CreateMachineSequence)
        .Static("DOMachineMove",
                [](Transform* t, Vector3 v, float d, std::optional<bool> snap) {
                    // With snapping omitted, the call is the same as one that passes false.
                    return T::DOMachineMove(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOMachineLocalMove",
                [](Transform* t, Vector3 v, float d, std::optional<bool> snap) {
                    return T::DOMachineLocalMove(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOMachineLocalMoveX",
                [](Transform* t, float v, float d, std::optional<bool> snap) {
                    // The end value is a single float here, for one axis; the Vector3 form is
                    // DOMachineLocalMove.
                    return T::DOMachineLocalMoveX(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOMachineLocalMoveY",
                [](Transform* t, float v, float d, std::optional<bool> snap) {
                    return T::DOMachineLocalMoveY(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOMachineLocalRotate",
                [](Transform* t, Vector3 v, float d, std::optional<int> mode) {
                    // ModeOf runs before the shortcut is entered, so a bad mode throws without
                    // leaving a tween behind.
                    return T::DOMachineLocalRotate(t, v, d, ModeOf(mode));
                },
                {"target", "vector", "duration", "mode"})
        .Static("DOMachineFade",
                [](engine::Graphic* g, float v, float d) { return T::DOMachineFade(g, v, d); },
                {"target", "endValue", "duration"})
        .Static("DOMachineFade",
                [](engine::CanvasGroup* g, float v, float d) { return T::DOMachineFade(g, v, d); },
                {"target", "endValue", "duration"})
        .Static("DOMachineFade",
                [](MaterialPtr m, float v, float d) { return T::DOMachineFade(m, v, d); },
                {"target", "endValue", "duration"})
        .Static("DOMachineAnchorPosX",
                [](RectTransform* t, float v, float d, std::optional<bool> snap) {
                    return T::DOMachineAnchorPosX(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOMachineAnchorPosY",
                [](RectTransform* t, float v, float d, std::optional<bool> snap) {
                    return T::DOMachineAnchorPosY(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOMachineAnchorPos",
                [](RectTransform* t, Vector2 v, float d, std::optional<bool> snap) {
                    // Takes both coordinates in one Vector2 and makes one tween, where the X and Y
                    // shortcuts would need two.
                    return T::DOMachineAnchorPos(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOMachineScale",
                [](Transform* t, float v, float d) { return T::DOMachineScale(t, v, d); },
                {"target", "endValue", "duration"})
        .Static("DOMachineScale",
                [](Transform* t, Vector3 v, float d) { return T::DOMachineScale(t, v, d); },
                {"target", "endValue", "duration"})
        .Static("DOMachineSizeDelta",
                [](RectTransform* t, Vector2 v, float d, std::optional<bool> snap) {
                    return T::DOMachineSizeDelta(t, v, d, snap.value_or(false));
                },
                {"target", "endValue", "duration", "snapping"})
        .Static("DOMachineJumpAnchorPos",
                [](RectTransform* t, Vector2 v, float power, int jumps, float d,
                   std::optional<bool> snap) {
                    // The duration comes fifth here, after jumpPower and numJumps, while in the
                    // other target shortcuts it is third. A script that passes it third would set
                    // the jump power instead.
                    return T::DOMachineJumpAnchorPos(t, v, power, jumps, d, snap.value_or(false));
                },
                {"target", "endValue", "jumpPower", "numJumps", "duration", "snapping"});
}

}  // namespace rk
