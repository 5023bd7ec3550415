/*
 * Moves clips along in time and writes their values to a scene object and its children. While the
 * component is enabled, a frame hook calls Advance with the clock's delta; Advance steps the
 * enabled states, queues the events they pass in m_due, applies the curves, and sends the queue
 * after the last state is done. Curves are applied through a cache of targets in each state, which
 * Resolve rebuilds after a Play, a clip swap or a change of the clip's curve list. Play only
 * prepares a state, so the object keeps its pose until the next Advance or Sample.
 */
#include "engine/anim/Animation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"

namespace rk::engine {

namespace {

// A frame's events stop after this many cycles of one looping clip: a tiny clip at a huge
// speed would otherwise send millions of events in one frame.
constexpr int kMaxCyclesPerFrame = 64;

// Folds t into a triangle wave of period 2 * length: with length 2, t = 3 gives 1 and t = -1 gives
// 1 as well. The length must be above 0, since fmod by 0 is NaN; callers test that first.
float PingPong(float t, float length) {
    float x = std::fmod(t, 2.0f * length);
    if (x < 0.0f) x += 2.0f * length;
    return x > length ? 2.0f * length - x : x;
}

float Repeat(float t, float length) {
    float x = std::fmod(t, length);
    // fmod keeps the sign of t, so a negative time is shifted up: Repeat(-0.5, 2) is 1.5. A time
    // of exactly one length gives 0, the start of the clip.
    if (x < 0.0f) x += length;
    return x;
}

}  // namespace

// Not limited to 0 .. 1: a ping-pong state at 3 s in a 2 s clip reads 1.5, on its way back.
// Without a clip, or with an empty one, it is 0 rather than a division by zero.
float AnimationState::normalizedTime() const {
    const float l = length();
    return l > 0.0f ? time / l : 0.0f;
}

// Moves the time only. Nothing is applied here, and events in the skipped stretch do not fire,
// because the next Advance starts its window at the new time.
void AnimationState::SetNormalizedTime(float t) {
    time = t * length();
}

Animation::Animation(const Animation& other)
    : Component(other),
      clip(other.clip),
      playAutomatically(other.playAutomatically),
      wrapMode(other.wrapMode),
      ignoreTimeScale(other.ignoreTimeScale) {
    // Clips are shared; states (times, targets) are the copy's own.
    for (const auto& s : other.m_states) {
        // Enabled flag, time and binding stay at their defaults, so the copy starts stopped even
        // when the source was playing, and it binds to its own hierarchy on first use. m_hook is
        // not copied either; OnEnable registers one for the copy.
        auto copy = std::make_shared<AnimationState>();
        copy->m_name = s->m_name;
        copy->m_clip = s->m_clip;
        copy->speed = s->speed;
        copy->wrapMode = s->wrapMode;
        m_states.push_back(std::move(copy));
    }
}

void Animation::AddClip(std::shared_ptr<AnimationClip> newClip, std::string name) {
    if (!newClip) throw std::invalid_argument("AddClip: the clip is nil");
    if (name.empty()) throw std::invalid_argument("AddClip: a clip needs a name");
    if (AnimationState* s = Find(name)) {
        s->m_clip = std::move(newClip);
        // Comparing revisions would not be enough here: every clip counts its own edits from 0, so
        // the old and the new clip can show the same number while m_bound still points into the
        // old one. The state object itself stays, with its time, speed and enabled flag.
        s->m_resolved = false;
        return;
    }
    auto state = std::make_shared<AnimationState>();
    state->m_name = std::move(name);
    state->m_clip = std::move(newClip);
    m_states.push_back(std::move(state));
}

// Callers may still hold the state from GetState, so it is emptied before it leaves the list.
// m_bound has to go with the clip, because its curve pointers lead into the clip that the reset
// may free.
void Animation::RemoveClip(std::string_view name) {
    auto it = std::find_if(m_states.begin(), m_states.end(),
                           [&](const auto& s) { return s->m_name == name; });
    if (it == m_states.end()) return;
    (*it)->enabled = false;
    (*it)->m_clip.reset();
    (*it)->m_targets.clear();
    (*it)->m_bound.clear();
    m_states.erase(it);
}

std::shared_ptr<AnimationState> Animation::GetState(std::string_view name) const {
    for (const auto& s : m_states) {
        if (s->m_name == name) return s;
    }
    return nullptr;
}

// The pointer is borrowed and lasts only while the state is in the list; GetState is the variant
// that shares ownership. Names are unique because AddClip reuses the state of a known name.
AnimationState* Animation::Find(std::string_view name) const {
    for (const auto& s : m_states) {
        if (s->m_name == name) return s.get();
    }
    return nullptr;
}

// The default clip is looked up by identity, not by name, so one that was added earlier under
// another name plays through that state with its speed and wrap mode.
bool Animation::Play() {
    if (!clip) {
        Log::Warning("Animation.Play: '" + (sceneObject() ? sceneObject()->Name() : std::string()) +
                     "' has no default clip");
        return false;
    }
    for (const auto& s : m_states) {
        if (s->m_clip == clip) return Play(s->m_name);
    }
    // Under its own name, unless another clip holds that name: never replace that one.
    std::string name = clip->name.empty() ? std::string("default") : clip->name;
    while (Find(name)) name += " (default)";
    // The name is free by now, so AddClip appends, and back() is the new state. With "walk" and
    // "walk (default)" both taken by other clips, the name becomes "walk (default) (default)".
    AddClip(clip, name);
    return Play(m_states.back()->m_name);
}

bool Animation::Play(std::string_view name) {
    AnimationState* state = Find(name);
    if (!state) {
        Log::Warning("Animation.Play: no clip named '" + std::string(name) + "' on '" +
                     (sceneObject() ? sceneObject()->Name() : std::string()) + "'");
        return false;
    }
    // Reached only for a known name, so a failed Play leaves the running clip alone. The other
    // states keep their time, unlike after Stop.
    for (const auto& s : m_states) s->enabled = false;
    state->enabled = true;
    // The speed has to be set before Play: at speed -1 a 2 s clip starts at 2. If the speed turns
    // negative only after a start at 0, a play-once clip ends on its first advance.
    state->time = state->speed < 0.0f ? state->length() : 0.0f;
    state->m_atStart = true;
    state->m_resolved = false;  // the hierarchy may have changed since the last run
    return true;
}

// Nothing is applied at time 0, so the object stays in the last pose that was written.
void Animation::Stop() {
    for (const auto& s : m_states) {
        s->enabled = false;
        s->time = 0.0f;
    }
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* s = Find(name)) {
        s->enabled = false;
        s->time = 0.0f;
    }
}

// Leaves the enabled flag as it is: a playing clip goes on from its start, and a stopped one stays
// stopped. Events at the start time fire again on the next advance.
void Animation::Rewind(std::string_view name) {
    if (AnimationState* s = Find(name)) {
        s->time = s->speed < 0.0f ? s->length() : 0.0f;
        s->m_atStart = true;
    }
}

bool Animation::IsPlaying(std::string_view name) const {
    const AnimationState* s = Find(name);
    return s && s->enabled;
}

// A ClampForever clip that has reached its end still counts as playing, because Advance does not
// disable it.
bool Animation::isPlaying() const {
    return std::any_of(m_states.begin(), m_states.end(), [](const auto& s) { return s->enabled; });
}

// The result is never Default, so callers need not handle that value. It is worked out on each
// call, so a mode changed during play holds from the next step.
AnimWrapMode Animation::ModeOf(const AnimationState& state) const {
    if (state.wrapMode != AnimWrapMode::Default) return state.wrapMode;
    if (state.m_clip && state.m_clip->wrapMode != AnimWrapMode::Default)
        return state.m_clip->wrapMode;
    return wrapMode == AnimWrapMode::Default ? AnimWrapMode::Once : wrapMode;
}

// Builds one target per distinct transform and one bound entry per curve: three Euler curves on
// the path "arm" share a single target. A path that is not found gets -1 and is not looked up
// again until the next binding.
void Animation::Resolve(AnimationState& state) {
    state.m_targets.clear();
    state.m_bound.clear();
    state.m_resolved = true;
    if (!state.m_clip || !sceneObject()) return;
    state.m_boundRevision = state.m_clip->curvesRevision();
    Transform* root = sceneObject()->transform();
    for (const auto& b : state.m_clip->curves()) {
        Transform* t = b.path.empty() ? root : root->Find(b.path);
        int target = -1;
        if (t) {
            for (size_t i = 0; i < state.m_targets.size(); ++i) {
                if (state.m_targets[i].transform.Get() == t) target = static_cast<int>(i);
            }
            if (target < 0) {
                AnimationState::Target tg;
                tg.transform = t;
                tg.rect = dynamic_cast<RectTransform*>(t);
                tg.graphic = t->sceneObject()->GetComponent<Graphic>();
                tg.object = t->sceneObject();
                // The angles start from the current rotation, so an axis without a curve is
                // written back with the value read here until the next binding.
                tg.euler = t->LocalEulerAngles();
                state.m_targets.push_back(tg);
                target = static_cast<int>(state.m_targets.size()) - 1;
            }
        }
        // The target is kept as an index because m_targets may reallocate while this loop is still
        // adding to it.
        state.m_bound.push_back({b.property, &b.curve, target});
    }
}

void Animation::Apply(AnimationState& state, float clipTime) {
    if (!state.m_clip) return;
    // The bound curves point into the clip's curve list: bind again once it changed.
    if (!state.m_resolved || state.m_boundRevision != state.m_clip->curvesRevision())
        Resolve(state);
    for (auto& tg : state.m_targets) tg.eulerTouched = false;
    for (const auto& b : state.m_bound) {
        if (b.target < 0) continue;
        AnimationState::Target& tg = state.m_targets[b.target];
        Transform* t = tg.transform.Get();
        if (!t) continue;
        const bool isEuler = b.property == AnimatedProperty::LocalEulerX ||
                             b.property == AnimatedProperty::LocalEulerY ||
                             b.property == AnimatedProperty::LocalEulerZ;
        ApplyAnimatedValue(*t, tg.graphic.Get(), b.property, b.curve->Evaluate(clipTime),
                           isEuler ? &tg.euler : nullptr);
        tg.eulerTouched = tg.eulerTouched || isEuler;
    }
    // Euler axes were only collected in tg.euler above; each touched target gets its rotation in
    // one call, whatever the order of its curves.
    for (auto& tg : state.m_targets) {
        if (!tg.eulerTouched) continue;
        if (Transform* t = tg.transform.Get()) t->SetLocalEulerAngles(tg.euler);
    }
}

// Maps a time outside the clip by mode without changing it: for a 2 s clip at 3.5, Once shows 2,
// Loop 1.5 and PingPong 0.5.
void Animation::Sample() {
    for (const auto& s : m_states) {
        if (!s->enabled) continue;
        const float l = s->length();
        const AnimWrapMode mode = ModeOf(*s);
        float t = std::clamp(s->time, 0.0f, l);
        if (l > 0.0f && mode == AnimWrapMode::Loop) t = Repeat(s->time, l);
        if (l > 0.0f && mode == AnimWrapMode::PingPong) t = PingPong(s->time, l);
        Apply(*s, t);
    }
}

// Also works on a stopped state and does not start it. The time is clamped even for looping clips,
// so 3.5 in a 2 s clip shows the end pose, while the state keeps 3.5.
bool Animation::Sample(std::string_view name, float time) {
    AnimationState* s = Find(name);
    if (!s) return false;
    s->time = time;
    Apply(*s, std::clamp(time, 0.0f, s->length()));
    return true;
}

// Queues the events between two unwrapped times. The window leaves out `from` and includes `to`,
// so with steps 0 to 0.5 and 0.5 to 1 an event at 0.5 fires in the first one only. The state must
// have a clip.
void Animation::CollectEvents(AnimationState& state, float from, float to, AnimWrapMode mode) {
    const auto& events = state.m_clip->events();
    const float l = state.length();
    const bool forward = to >= from;
    const bool periodic =
        l > 0.0f && (mode == AnimWrapMode::Loop || mode == AnimWrapMode::PingPong);
    const float period = mode == AnimWrapMode::PingPong ? 2.0f * l : l;
    bool warned = false;
    auto Order = [forward](float at) { return forward ? at : -at; };
    auto inWindow = [&](float at) {
        return forward ? (at > from && at <= to) : (at < from && at >= to);
    };
    for (int i = 0; i < static_cast<int>(events.size()); ++i) {
        const float e = events[i].time;
        // The window leaves out its own start, so an event at the very start of a play has to be
        // queued here.
        if (state.m_atStart && e == from) m_due.push_back({Order(from), 0, i, state.m_clip});
        if (!periodic) {
            if (inWindow(e)) m_due.push_back({Order(e), 0, i, state.m_clip});
            continue;
        }
        // The event's instants in unwrapped time: e + k*period, and in ping-pong also its
        // mirror on the way back (the same instant at either end).
        float instants[2] = {e, 2.0f * l - e};
        // At either end the mirror would repeat the event itself. With length 2, an event at 0.5
        // falls at 0.5 and 3.5 in each period of 4.
        const int count = (mode == AnimWrapMode::PingPong && e > 0.0f && e < l) ? 2 : 1;
        for (int j = 0; j < count; ++j) {
            const float base = instants[j];
            const float lo = std::min(from, to);
            const float hi = std::max(from, to);
            // The range of cycles is rounded outwards and inWindow does the exact test. For a 2 s
            // loop going from 1.5 to 4.6, an event at 0.5 gives k = 0 .. 3, that is 0.5, 2.5, 4.5
            // and 6.5, of which 2.5 and 4.5 are kept.
            const double kLast = std::ceil((hi - base) / period);
            double kFirst = std::floor((lo - base) / period);
            if (kLast - kFirst > kMaxCyclesPerFrame + 1) {
                // Keep the cycles nearest the new time, in playing direction.
                if (forward) kFirst = kLast - kMaxCyclesPerFrame - 1;
                if (!warned) {
                    warned = true;
                    Log::Warning(
                        "Animation: clip '" + state.m_name + "' passed more than " +
                        std::to_string(kMaxCyclesPerFrame) +
                        " cycles in one frame; the events of the earlier ones were dropped");
                }
            }
            // Played backwards, the cycles nearest the new time are the lowest ones, so the end is
            // cut instead of the start. For k = 0 .. 1000, forward keeps 935 .. 1000 and backward
            // 0 .. 65.
            const double kStop = (!forward && kLast - kFirst > kMaxCyclesPerFrame + 1)
                                     ? kFirst + kMaxCyclesPerFrame + 1
                                     : kLast;
            for (double k = kFirst; k <= kStop; k += 1.0) {
                const float at = static_cast<float>(base + k * period);
                // The cycle number settles ties at the seam: in a 2 s loop, an event at 2 (k = 0)
                // and one at 0 (k = 1) both fall at time 2, and the first goes out first.
                // Backwards, the negated k turns this round.
                if (inWindow(at))
                    m_due.push_back(
                        {Order(at), static_cast<int>(forward ? k : -k), i, state.m_clip});
            }
        }
    }
}

void Animation::Advance(float dt) {
    Ref<Animation> self(this);
    m_due.clear();
    for (size_t si = 0; si < m_states.size(); ++si) {
        AnimationState& s = *m_states[si];
        if (!s.enabled || !s.m_clip) continue;
        const float l = s.length();
        const AnimWrapMode mode = ModeOf(s);
        const float from = s.time;
        float to = from + dt * s.speed;
        // An overflowing or NaN step holds the time where it was, so no such value reaches the
        // wrapping below.
        if (!std::isfinite(to)) to = from;
        float clipTime = 0.0f;
        bool ends = false;
        if (l <= 0.0f) {
            // Nothing to wrap around: the clip is its start, events at 0 fire once per play.
            to = 0.0f;
            // This ends a zero-length clip in Loop and PingPong mode too, after a single apply.
            ends = mode != AnimWrapMode::ClampForever;
        } else if (mode == AnimWrapMode::Loop) {
            clipTime = Repeat(to, l);
        } else if (mode == AnimWrapMode::PingPong) {
            clipTime = PingPong(to, l);
        } else {
            // Only the end that lies in playing direction finishes the clip. A forward clip at
            // time 0 with dt 0 meets `to <= 0` but has not ended; speed 0 counts as forward.
            const bool forward = s.speed >= 0.0f;
            if (to >= l || to <= 0.0f) {
                to = std::clamp(to, 0.0f, l);
                ends = mode != AnimWrapMode::ClampForever && (forward ? to >= l : to <= 0.0f);
            }
            clipTime = to;
        }
        // Needs `to` before whole cycles are dropped below, or passes through several cycles would
        // be lost. A frame that does not move the time collects events only right after a start.
        if (from != to || s.m_atStart) CollectEvents(s, from, to, mode);
        s.m_atStart = false;
        // Whole cycles are dropped, so a clip that loops for hours keeps its precision.
        if (l > 0.0f && (mode == AnimWrapMode::Loop || mode == AnimWrapMode::PingPong)) {
            const float period = mode == AnimWrapMode::PingPong ? 2.0f * l : l;
            // floor also brings negative times into range: with period 4, 9.5 becomes 1.5 and -1
            // becomes 3. A time exactly on the seam becomes 0, and the event at 0 that fired for
            // it is not repeated, since the next window leaves out its start.
            to -= std::floor(to / period) * period;
        }
        s.time = to;
        Apply(s, clipTime);
        // The last pose is already applied and stays on the object although the time returns to 0.
        // Handlers run later, so one that calls Play from the clip's last event restarts it for
        // good.
        if (ends) {
            s.enabled = false;
            s.time = 0.0f;
        }
    }
    // Of several cycles or states, the earliest in playing order first.
    std::stable_sort(m_due.begin(), m_due.end(), [](const Due& a, const Due& b) {
        return a.order != b.order ? a.order < b.order : a.cycle < b.cycle;
    });
    // Handlers may stop this player, destroy it or its object, or change the clip.
    std::vector<Due> due;
    // Taken out of the member because a handler may call Advance itself, which clears and refills
    // m_due during this loop.
    due.swap(m_due);
    for (const Due& d : due) {
        if (!self || !sceneObject() || sceneObject()->IsDestroyed()) break;
        const auto& events = d.clip->events();
        if (d.index >= static_cast<int>(events.size())) continue;
        // Copied, since the handler may clear or extend the clip's event list while the event is
        // in use. The clip itself is kept alive by the queue entry, even after RemoveClip.
        const AnimationEvent event = events[d.index];
        AnimationEvents::Send(*sceneObject(), event);
    }
    if (self) {
        // Clearing releases the clips that the entries hold, so the spare buffer does not keep
        // them alive between frames.
        due.clear();
        m_due.swap(due);  // keeps the capacity for the next frame
    }
}

void Animation::OnEnable() {
    // A second hook would advance the clip twice per frame. The hook captures a bare `this`, so it
    // must be removed before the player goes away; OnDisable does that, and OnDestroy calls it
    // again.
    if (m_hook) return;
    m_hook = Engine::Current().AddFrameHook(FramePhase::Animation, [this] {
        const Clock& clock = Engine::Current().GetClock();
        Advance(
            static_cast<float>(ignoreTimeScale ? clock.UnscaledDeltaTime() : clock.DeltaTime()));
    });
}

void Animation::Start() {
    // A clip that was already started by name is not replaced by the default one.
    if (playAutomatically && clip && !isPlaying()) Play();
}

// States keep their time and enabled flag, so enabling the component again resumes the clip where
// it was. Zeroing m_hook makes a second call do nothing, and the Exists test covers a player that
// outlives the engine.
void Animation::OnDisable() {
    if (m_hook && Engine::Exists()) Engine::Current().RemoveFrameHook(m_hook);
    m_hook = 0;
}

void Animation::OnDestroy() {
    OnDisable();
}

}  // namespace rk::engine
