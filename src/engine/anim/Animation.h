#pragma once
// The clip player: plays named clips on its object and the object's children, advancing at the
// animation phase of the frame (after the late per-frame calls) on the engine clock, and sends
// each clip event that the playing time passes to the object's components. One clip plays at a
// time: Play(name) stops the others. Clips are shared; states belong to the player and reach
// scripts as shared objects (a state whose clip was removed plays nothing).
// Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/anim/AnimationClip.h"

namespace rk::engine {

class Graphic;
class RectTransform;

class AnimationState {
public:
    const std::string& name() const { return m_name; }
    const std::shared_ptr<AnimationClip>& clip() const { return m_clip; }
    float length() const { return m_clip ? m_clip->length() : 0.0f; }

    // Seconds into the clip. A looping clip's time stays within one cycle (one way and back
    // for ping-pong), so hours of looping lose no precision.
    float time = 0.0f;
    // Negative plays backwards; 0 holds.
    float speed = 1.0f;
    // Default takes the clip's mode, then the player's; Default there too plays once.
    AnimWrapMode wrapMode = AnimWrapMode::Default;
    bool enabled = false;

    float normalizedTime() const;
    void SetNormalizedTime(float t);

private:
    friend class Animation;
    struct Target {
        Ref<Transform> transform;
        Ref<RectTransform> rect;
        Ref<Graphic> graphic;
        Ref<SceneObject> object;
        Vector3 euler;  // the rotation being built, so one axis never perturbs the others
        bool eulerTouched = false;
    };
    struct Bound {
        AnimatedProperty property;
        const AnimationCurve* curve;
        int target;  // into m_targets; -1 when the path was not found
    };

    std::string m_name;
    std::shared_ptr<AnimationClip> m_clip;
    std::vector<Target> m_targets;
    std::vector<Bound> m_bound;
    uint64_t m_boundRevision = 0;  // the clip's curve list when bound
    bool m_resolved = false;
    bool m_atStart = false;  // just played: events at the start time fire on the first advance
};

class Animation : public Component {
    RK_COMPONENT(Animation)

    Animation() = default;
    Animation(const Animation& other);

    // The clip Play() plays, and whether it starts by itself at the first frame.
    std::shared_ptr<AnimationClip> clip;
    bool playAutomatically = true;
    AnimWrapMode wrapMode = AnimWrapMode::Default;
    // Unscaled (real) time instead of game time.
    bool ignoreTimeScale = false;

    // Replaces a clip of the same name. A null clip or an empty name throws
    // std::invalid_argument.
    void AddClip(std::shared_ptr<AnimationClip> clip, std::string name);
    void RemoveClip(std::string_view name);
    int GetClipCount() const { return static_cast<int>(m_states.size()); }
    std::shared_ptr<AnimationState> GetState(std::string_view name) const;

    // Play the default clip (added under its own name when missing) or a clip by name, from
    // its start (its end when the speed is negative); the others stop. False, with a warning,
    // when there is no such clip.
    bool Play();
    bool Play(std::string_view name);
    void Stop();
    void Stop(std::string_view name);
    void Rewind(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;

    // Applies every playing state at its time now (no events).
    void Sample();
    // Sets the state's time and applies that clip at once (no events); false when missing.
    bool Sample(std::string_view name, float time);

    // What the animation phase does each frame: advance by dt seconds, apply, send the events
    // passed.
    void Advance(float dt);

protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Due {
        float order;  // unwrapped time in playing direction, to order events across cycles
        int cycle;    // of one instant, the end of a cycle goes before the start of the next
        int index;
        std::shared_ptr<AnimationClip> clip;
    };

    AnimationState* Find(std::string_view name) const;
    void Resolve(AnimationState& state);
    void Apply(AnimationState& state, float clipTime);
    void CollectEvents(AnimationState& state, float from, float to, AnimWrapMode mode);
    AnimWrapMode ModeOf(const AnimationState& state) const;

    std::vector<std::shared_ptr<AnimationState>> m_states;
    std::vector<Due> m_due;  // reused each frame
    int m_hook = 0;
};

}  // namespace rk::engine
