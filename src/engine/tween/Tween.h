#pragma once
// Tweens: a value animated from its state when the tween starts (after its delay) to an end value
// over a duration, with easing, loops, ids and callbacks; sequences of tweens on one timeline.
//
// Lifetime: tweens live in one pooled store that the engine's frame advances at
// FramePhase::Tweens (scaled time, or unscaled per tween). Tween and Sequence are small value
// handles (slot + generation): once the tween is killed or completed every handle to it is dead,
// and calls on a dead handle do nothing (IsActive() says false). A tween holds its target weakly
// (Ref<T>, or a weak_ptr for materials): when the target is destroyed the tween ends quietly, with
// no update or complete callback (its kill callback still runs). Engine destruction drops every
// tween without callbacks. Main thread only.
//
// Callbacks run inside the tween step; they may create, kill, pause or play any tween, this one
// included. A throwing callback is logged at error level and the step goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/tween/Ease.h"

namespace rk::engine {

class Transform;
class RectTransform;
class Graphic;
class CanvasGroup;
class Material;

// Restart replays each loop from the start; Yoyo plays every other loop backwards; Incremental
// starts each loop where the last one ended (the change adds up).
enum class LoopType : int { Restart = 0, Yoyo = 1, Incremental = 2 };

// Rotation tweens on Euler angles. Fast: each axis takes the short way (at most 180 degrees);
// FastBeyond360: the angles are interpolated as given (a 720 turns twice); WorldAxisAdd and
// LocalAxisAdd: the angles are added to the rotation the tween started from, about the world or
// the local axes.
enum class RotateMode : int { Fast = 0, FastBeyond360 = 1, WorldAxisAdd = 2, LocalAxisAdd = 3 };

// A tween id compared by value: ints equal ints of the same value, strings equal strings; a whole
// number equals the int of that value. An id of another kind never equals. Unset equals nothing.
class TweenId {
public:
    TweenId() = default;
    TweenId(int v) : m_value(static_cast<int64_t>(v)) {}      // NOLINT: ids convert implicitly
    TweenId(int64_t v) : m_value(v) {}                        // NOLINT
    TweenId(double v);                                        // NOLINT
    TweenId(std::string v) : m_value(std::move(v)) {}         // NOLINT
    TweenId(const char* v) : m_value(std::string(v)) {}       // NOLINT
    TweenId(std::string_view v) : m_value(std::string(v)) {}  // NOLINT

    bool IsSet() const { return !std::holds_alternative<std::monostate>(m_value); }
    bool IsInt() const { return std::holds_alternative<int64_t>(m_value); }
    bool IsNumber() const { return std::holds_alternative<double>(m_value); }
    bool IsString() const { return std::holds_alternative<std::string>(m_value); }
    int64_t AsInt() const { return IsInt() ? std::get<int64_t>(m_value) : 0; }
    double AsNumber() const;
    const std::string& AsString() const;
    std::string ToString() const;

    bool operator==(const TweenId& o) const { return IsSet() && m_value == o.m_value; }

private:
    std::variant<std::monostate, int64_t, double, std::string> m_value;
};

// What kill / pause / play by target compare: an engine object by its id, a material by address.
struct TweenTarget {
    uint64_t key = 0;
    TweenTarget() = default;
    TweenTarget(const Object* object);      // NOLINT: targets convert implicitly
    TweenTarget(const Material* material);  // NOLINT
    explicit TweenTarget(ObjectId id);
    TweenTarget(const std::shared_ptr<Material>& material)  // NOLINT
        : TweenTarget(material.get()) {}
    bool operator==(const TweenTarget&) const = default;
    explicit operator bool() const { return key != 0; }
};

class Sequence;

class Tween {
public:
    Tween() = default;

    // ---- settings (chainable; a dead handle ignores them) ----
    Tween& SetEase(Ease ease);
    // Seconds before the tween starts (its start value is read when the delay is over).
    Tween& SetDelay(float seconds);
    // count -1 loops forever; 0 and 1 both play once.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    Tween& SetId(TweenId id);
    // Kill / pause / play by target find the tween through this (shortcuts set it).
    Tween& SetTarget(TweenTarget target);
    // Unscaled time ignores the clock's time scale.
    Tween& SetUnscaled(bool unscaled = true);
    // Values are rounded to whole numbers as they are written.
    Tween& SetSnapping(bool snapping = true);
    // The end value is an offset from the start value.
    Tween& SetRelative(bool relative = true);
    // false keeps a completed tween alive (Restart / Goto can play it again) until killed.
    Tween& SetAutoKill(bool autoKill);

    // ---- callbacks (each replaces the previous one) ----
    // Start: once, when the delay is over and the start value was read.
    Tween& OnStart(std::function<void()> fn);
    // Update: after every step that wrote a value.
    Tween& OnUpdate(std::function<void()> fn);
    // Step complete: at the end of each loop.
    Tween& OnStepComplete(std::function<void()> fn);
    // Complete: once, when the last loop ends (or Complete() / Kill(true) is called).
    Tween& OnComplete(std::function<void()> fn);
    // Kill: once, when the tween goes away for any reason (completion with auto-kill included).
    Tween& OnKill(std::function<void()> fn);

    // ---- control ----
    void Pause();
    void Play();
    void TogglePause();
    // Complete first (end value, complete callback) when `complete` is set.
    void Kill(bool complete = false);
    // Jumps to the end of the last loop (an endless tween to the end of its current loop).
    void Complete();
    // Back to the start of the first loop, delay included, and plays.
    void Restart();
    // Moves to `seconds` after the delay (loops included) and writes that value.
    void Goto(float seconds, bool andPlay = false);

    // ---- state ----
    bool IsActive() const;
    bool IsPlaying() const;
    bool IsComplete() const;
    // Inside a sequence (the sequence drives it).
    bool IsNested() const;
    float Duration(bool includeLoops = true) const;  // -1 for endless loops with includeLoops
    float Delay() const;
    float Elapsed(bool includeLoops = true) const;  // position after the delay
    int CompletedLoops() const;
    int Loops() const;
    TweenId Id() const;
    TweenTarget Target() const;

    bool operator==(const Tween& o) const { return m_index == o.m_index && m_gen == o.m_gen; }
    explicit operator bool() const { return IsActive(); }

    // Engine side: the handle of a pool slot.
    Tween(uint32_t index, uint32_t generation) : m_index(index), m_gen(generation) {}
    uint32_t Index() const { return m_index; }
    uint32_t Generation() const { return m_gen; }

protected:
    uint32_t m_index = 0;
    uint32_t m_gen = 0;  // 0 is never a live slot's generation
};

// A timeline of tweens, callbacks and intervals. A tween added to a sequence is driven by it
// (its own pause, time mode and id no longer matter); it must not be running on its own yet, nor
// be in another sequence. Nested endless loops play once. A sequence is itself a tween: ease
// (Linear unless set), loops, delay, id and callbacks apply to the whole timeline.
class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(Tween t) : Tween(t) {}

    // At the end of the timeline.
    Sequence& Append(Tween t);
    // At the start of the last appended or inserted item (runs with it).
    Sequence& Join(Tween t);
    // At `seconds` from the timeline's start.
    Sequence& Insert(float seconds, Tween t);
    // Before every item added so far (they all move later by t's length).
    Sequence& Prepend(Tween t);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float seconds, std::function<void()> fn);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);

    // Chaining with the sequence type kept.
    Sequence& SetEase(Ease e) {
        Tween::SetEase(e);
        return *this;
    }
    Sequence& SetDelay(float s) {
        Tween::SetDelay(s);
        return *this;
    }
    Sequence& SetLoops(int n, LoopType t = LoopType::Restart) {
        Tween::SetLoops(n, t);
        return *this;
    }
    Sequence& SetId(TweenId id) {
        Tween::SetId(std::move(id));
        return *this;
    }
    Sequence& SetTarget(TweenTarget t) {
        Tween::SetTarget(t);
        return *this;
    }
    Sequence& SetUnscaled(bool u = true) {
        Tween::SetUnscaled(u);
        return *this;
    }
    Sequence& OnComplete(std::function<void()> fn) {
        Tween::OnComplete(std::move(fn));
        return *this;
    }
    Sequence& OnKill(std::function<void()> fn) {
        Tween::OnKill(std::move(fn));
        return *this;
    }
};

// The tween facility: generic tweens, the shortcuts, and control by id or target.
namespace Tweens {

// ---- generic tweens from a getter / setter ----
Tween To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
         float duration);
Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 endValue,
         float duration);
Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue,
         float duration);
Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color endValue,
         float duration);
// A float from `from` to `to`, handed to `onValue` every step (no target).
Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue);
// An empty sequence, playing.
Sequence NewSequence();

// ---- transform shortcuts (target = the transform) ----
Tween DOMove(Transform* t, Vector3 endValue, float duration, bool snapping = false);
Tween DOMoveX(Transform* t, float endValue, float duration, bool snapping = false);
Tween DOMoveY(Transform* t, float endValue, float duration, bool snapping = false);
Tween DOMoveZ(Transform* t, float endValue, float duration, bool snapping = false);
Tween DOLocalMove(Transform* t, Vector3 endValue, float duration, bool snapping = false);
Tween DOLocalMoveX(Transform* t, float endValue, float duration, bool snapping = false);
Tween DOLocalMoveY(Transform* t, float endValue, float duration, bool snapping = false);
Tween DOLocalMoveZ(Transform* t, float endValue, float duration, bool snapping = false);
Tween DOScale(Transform* t, Vector3 endValue, float duration);
Tween DOScale(Transform* t, float endValue, float duration);
Tween DOScaleX(Transform* t, float endValue, float duration);
Tween DOScaleY(Transform* t, float endValue, float duration);
Tween DOScaleZ(Transform* t, float endValue, float duration);
Tween DORotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform* t, Vector3 endEuler, float duration,
                    RotateMode mode = RotateMode::Fast);

// ---- rectangle shortcuts ----
Tween DOAnchorPos(RectTransform* t, Vector2 endValue, float duration, bool snapping = false);
Tween DOAnchorPosX(RectTransform* t, float endValue, float duration, bool snapping = false);
Tween DOAnchorPosY(RectTransform* t, float endValue, float duration, bool snapping = false);
Tween DOSizeDelta(RectTransform* t, Vector2 endValue, float duration, bool snapping = false);
// numJumps hops of jumpPower height (above the straight line) while moving to endValue.
Sequence DOJumpAnchorPos(RectTransform* t, Vector2 endValue, float jumpPower, int numJumps,
                         float duration, bool snapping = false);

// ---- colour and alpha shortcuts ----
Tween DOColor(Graphic* g, Color endValue, float duration);
Tween DOFade(Graphic* g, float endAlpha, float duration);
Tween DOFade(CanvasGroup* g, float endAlpha, float duration);
// Materials: the main colour ("_Color"), a named colour, or a named float property.
Tween DOColor(const std::shared_ptr<Material>& m, Color endValue, float duration);
Tween DOColor(const std::shared_ptr<Material>& m, Color endValue, std::string_view property,
              float duration);
Tween DOFade(const std::shared_ptr<Material>& m, float endAlpha, float duration);
Tween DOFade(const std::shared_ptr<Material>& m, float endAlpha, std::string_view property,
             float duration);
Tween DOFloat(const std::shared_ptr<Material>& m, float endValue, std::string_view property,
              float duration);

// ---- control: each returns how many tweens it touched ----
int Kill(const TweenId& id, bool complete = false);
int Kill(TweenTarget target, bool complete = false);
int KillAll(bool complete = false);
int Pause(const TweenId& id);
int Pause(TweenTarget target);
int PauseAll();
int Play(const TweenId& id);
int Play(TweenTarget target);
int PlayAll();
int Complete(const TweenId& id);
int Complete(TweenTarget target);
bool IsTweening(const TweenId& id, bool alsoPaused = false);
bool IsTweening(TweenTarget target, bool alsoPaused = false);
// Tweens alive (sequence children included) and pool slots made so far.
int ActiveCount();
int PoolCapacity();
// Makes room for `count` tweens up front (so a burst of new tweens does not grow the pool).
void Reserve(int count);
// Drops every tween without callbacks (the engine calls it on shutdown).
void Reset();

}  // namespace Tweens

}  // namespace rk::engine
