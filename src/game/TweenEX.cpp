/*
 * Builds tweens and sequences through the engine's tween facility and stamps each with one shared
 * id before handing it back, so a single pause or resume call reaches the whole group. The
 * creators pass their arguments on unchanged and run the result through Tag, which reads MachineID
 * at that moment; the pause and resume calls read it again when they run. No list of tweens is
 * kept here, so the id alone decides what belongs to the group.
 */
#include "game/TweenEX.h"

#include "engine/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace rk {

// 10000 is only the starting value: the id can be changed while the game runs. A tween tagged
// elsewhere with the same id joins the group too.
engine::TweenId TweenEX::MachineID = 10000;

namespace {
// Needs nothing of T but SetId, so one helper serves both Tween and Sequence.
template <class T>
T Tag(T t) {
    t.SetId(TweenEX::MachineID);
    return t;
}
}  // namespace

// Selects by the id held now. If MachineID changes between pause and resume, the tweens paused
// under the former id stay paused.
void TweenEX::TweenMachinePause() {
    engine::Tweens::Pause(MachineID);
}
void TweenEX::TweenMachineResume() {
    engine::Tweens::Play(MachineID);
}
// The tween calls both functions after this returns, so whatever they capture must live as long as
// the tween does.
TweenEX::Tween TweenEX::CreateMachineTweenTo(std::function<float()> getter,
                                             std::function<void(float)> setter, float endValue,
                                             float duration) {
    return Tag(engine::Tweens::To(std::move(getter), std::move(setter), endValue, duration));
}
// Only the sequence itself is tagged; tweens the caller adds to it later do not pass through Tag.
TweenEX::Sequence TweenEX::CreateMachineSequence() {
    return Tag(engine::Tweens::NewSequence());
}
TweenEX::Tween TweenEX::DOMachineMove(engine::Transform* t, Vector3 v, float d, bool snap) {
    return Tag(engine::Tweens::DOMove(t, v, d, snap));
}
TweenEX::Tween TweenEX::DOMachineLocalMove(engine::Transform* t, Vector3 v, float d, bool snap) {
    return Tag(engine::Tweens::DOLocalMove(t, v, d, snap));
}
TweenEX::Tween TweenEX::DOMachineLocalMoveX(engine::Transform* t, float v, float d, bool snap) {
    return Tag(engine::Tweens::DOLocalMoveX(t, v, d, snap));
}
TweenEX::Tween TweenEX::DOMachineLocalMoveY(engine::Transform* t, float v, float d, bool snap) {
    return Tag(engine::Tweens::DOLocalMoveY(t, v, d, snap));
}
TweenEX::Tween TweenEX::DOMachineLocalRotate(engine::Transform* t, Vector3 v, float d,
                                             engine::RotateMode mode) {
    return Tag(engine::Tweens::DOLocalRotate(t, v, d, mode));
}
TweenEX::Tween TweenEX::DOMachineFade(const std::shared_ptr<engine::Material>& m, float v,
                                      float d) {
    return Tag(engine::Tweens::DOFade(m, v, d));
}
TweenEX::Tween TweenEX::DOMachineFade(engine::CanvasGroup* g, float v, float d) {
    return Tag(engine::Tweens::DOFade(g, v, d));
}
TweenEX::Tween TweenEX::DOMachineFade(engine::Graphic* g, float v, float d) {
    return Tag(engine::Tweens::DOFade(g, v, d));
}
TweenEX::Tween TweenEX::DOMachineAnchorPosX(engine::RectTransform* t, float v, float d, bool snap) {
    return Tag(engine::Tweens::DOAnchorPosX(t, v, d, snap));
}
TweenEX::Tween TweenEX::DOMachineAnchorPosY(engine::RectTransform* t, float v, float d, bool snap) {
    return Tag(engine::Tweens::DOAnchorPosY(t, v, d, snap));
}
TweenEX::Tween TweenEX::DOMachineAnchorPos(engine::RectTransform* t, Vector2 v, float d,
                                           bool snap) {
    return Tag(engine::Tweens::DOAnchorPos(t, v, d, snap));
}
TweenEX::Tween TweenEX::DOMachineScale(engine::Transform* t, Vector3 v, float d) {
    return Tag(engine::Tweens::DOScale(t, v, d));
}
TweenEX::Tween TweenEX::DOMachineScale(engine::Transform* t, float v, float d) {
    return Tag(engine::Tweens::DOScale(t, v, d));
}
TweenEX::Tween TweenEX::DOMachineSizeDelta(engine::RectTransform* t, Vector2 v, float d,
                                           bool snap) {
    return Tag(engine::Tweens::DOSizeDelta(t, v, d, snap));
}
// The jump comes back as a Sequence, and the id goes on that outer object.
TweenEX::Sequence TweenEX::DOMachineJumpAnchorPos(engine::RectTransform* t, Vector2 v,
                                                  float jumpPower, int numJumps, float d,
                                                  bool snap) {
    return Tag(engine::Tweens::DOJumpAnchorPos(t, v, jumpPower, numJumps, d, snap));
}

}  // namespace rk
