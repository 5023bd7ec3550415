#pragma once
// Tween shortcuts for the machine (the reels and their effects): every tween they make carries
// the shared MachineID, so the whole machine's motion pauses and resumes together. Tweens made
// straight through the engine's tween facility are not affected. Main thread only.
#include <functional>
#include <memory>

#include "engine/Math.h"
#include "engine/tween/Tween.h"

namespace rk {

namespace engine {
class CanvasGroup;
class Graphic;
class Material;
class RectTransform;
class Transform;
}  // namespace engine

class TweenEX {
public:
    using Tween = engine::Tween;
    using Sequence = engine::Sequence;
    using Vector2 = engine::Vector2;
    using Vector3 = engine::Vector3;

    // Put on every tween made here; changing it affects later tweens only.
    static engine::TweenId MachineID;

    // Pause / play every tween whose id is MachineID.
    static void TweenMachinePause();
    static void TweenMachineResume();
    static Tween CreateMachineTweenTo(std::function<float()> getter,
                                      std::function<void(float)> setter, float endValue,
                                      float duration);
    static Sequence CreateMachineSequence();

    static Tween DOMachineMove(engine::Transform* target, Vector3 endValue, float duration,
                               bool snapping = false);
    static Tween DOMachineLocalMove(engine::Transform* target, Vector3 endValue, float duration,
                                    bool snapping = false);
    static Tween DOMachineLocalMoveX(engine::Transform* target, float endValue, float duration,
                                     bool snapping = false);
    static Tween DOMachineLocalMoveY(engine::Transform* target, float endValue, float duration,
                                     bool snapping = false);
    static Tween DOMachineLocalRotate(engine::Transform* target, Vector3 vector, float duration,
                                      engine::RotateMode mode = engine::RotateMode::Fast);
    // Texts and images are graphics: one overload serves all three.
    static Tween DOMachineFade(const std::shared_ptr<engine::Material>& target, float endValue,
                               float duration);
    static Tween DOMachineFade(engine::CanvasGroup* target, float endValue, float duration);
    static Tween DOMachineFade(engine::Graphic* target, float endValue, float duration);
    static Tween DOMachineAnchorPosX(engine::RectTransform* target, float endValue, float duration,
                                     bool snapping = false);
    static Tween DOMachineAnchorPosY(engine::RectTransform* target, float endValue, float duration,
                                     bool snapping = false);
    static Tween DOMachineAnchorPos(engine::RectTransform* target, Vector2 endValue, float duration,
                                    bool snapping = false);
    static Tween DOMachineScale(engine::Transform* target, Vector3 endValue, float duration);
    static Tween DOMachineScale(engine::Transform* target, float endValue, float duration);
    static Tween DOMachineSizeDelta(engine::RectTransform* target, Vector2 endValue, float duration,
                                    bool snapping = false);
    static Sequence DOMachineJumpAnchorPos(engine::RectTransform* target, Vector2 endValue,
                                           float jumpPower, int numJumps, float duration,
                                           bool snapping = false);
};

}  // namespace rk
