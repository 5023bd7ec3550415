#pragma once
// Keyframed float curves: cubic Hermite segments between keys (or weighted Bezier segments when a
// key says so), with wrap modes before the first and after the last key. Evaluate allocates
// nothing and never fails: no keys gives 0, a NaN time gives the first key's value.
// A plain value type; scripts share one through std::shared_ptr. Main thread only.
#include <cstdint>
#include <span>
#include <vector>

namespace rk::engine {

// How time outside a curve's (or a clip's) keys maps back into them. The values are those
// scripts and stored scenes use; for a curve Default, Once and ClampForever all clamp.
enum class AnimWrapMode : int { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

// Which tangents of a key carry a weight (the Bezier handle length as a fraction of the
// segment's duration). Unweighted handles are 1/3, which makes the segment plain Hermite.
enum class WeightedMode : int { None = 0, In = 1, Out = 2, Both = 3 };

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    // Slopes (value per second) arriving at and leaving the key; an infinite one holds the
    // value of the earlier key over the whole segment (a step).
    float inTangent = 0.0f;
    float outTangent = 0.0f;
    float inWeight = 1.0f / 3.0f;
    float outWeight = 1.0f / 3.0f;
    WeightedMode weightedMode = WeightedMode::None;

    Keyframe() = default;
    Keyframe(float t, float v) : time(t), value(v) {}
    Keyframe(float t, float v, float in, float out)
        : time(t), value(v), inTangent(in), outTangent(out) {}

    bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time (stable: of equal times the first given stays, the rest go).
    explicit AnimationCurve(std::vector<Keyframe> keys);

    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Zero tangents at both ends: slow in, slow out.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd,
                                    float valueEnd);

    float Evaluate(float time) const;

    std::span<const Keyframe> keys() const { return m_keys; }
    int length() const { return static_cast<int>(m_keys.size()); }
    void SetKeys(std::vector<Keyframe> keys);
    // Index of the new key, or -1 when a key already sits at that time (or the time is not
    // finite).
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    // Replaces key `index` and re-sorts; the key's new index, or -1 when the index is out of
    // range or another key holds the new time (nothing changes then).
    int MoveKey(int index, const Keyframe& key);
    // False when the index is out of range.
    bool RemoveKey(int index);
    void ClearKeys() { m_keys.clear(); }
    // Both tangents of key `index` become the slope between its neighbours (an end key: the
    // slope to its one neighbour), so the curve passes through it without a kink. Out of range:
    // no change.
    void SmoothTangents(int index);

    AnimWrapMode preWrapMode = AnimWrapMode::ClampForever;
    AnimWrapMode postWrapMode = AnimWrapMode::ClampForever;

    bool operator==(const AnimationCurve&) const = default;

private:
    std::vector<Keyframe> m_keys;
};

// The value between two keys at `time` (not wrapped; clamped to the segment).
float EvaluateSegment(const Keyframe& a, const Keyframe& b, float time);

}  // namespace rk::engine
