/*
 * Builds, edits and samples keyframe curves. The key array is kept sorted by finite, strictly
 * rising times, and Evaluate depends on that: it brings the time into range by the pre or post
 * wrap mode, binary-searches for the two surrounding keys and passes them to EvaluateSegment. That
 * function chooses a step, a Hermite or a weighted Bezier segment from the two tangents and
 * weights that face each other. Methods that edit one key refuse a bad index or time and leave the
 * curve as it was.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace rk::engine {

namespace {

constexpr float kThird = 1.0f / 3.0f;

bool HasFlag(WeightedMode mode, WeightedMode flag) {
    return (static_cast<int>(mode) & static_cast<int>(flag)) != 0;
}

bool EarlierKey(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

// Time outside [start, end] brought back in by `mode`; Loop and PingPong need a positive span.
float WrapTime(float t, float start, float end, AnimWrapMode mode) {
    const float span = end - start;
    // The negated test also catches a NaN span. An infinite time must be clamped even in Loop,
    // because fmod of infinity is NaN.
    if (!(span > 0.0f) || !std::isfinite(t)) return std::clamp(t, start, end);
    if (mode == AnimWrapMode::Loop) {
        float x = std::fmod(t - start, span);
        // fmod keeps the sign of its first argument. With keys from 1 to 3 and t = 0 it gives -1,
        // which becomes 1 and so time 2.
        if (x < 0.0f) x += span;
        return start + x;
    }
    if (mode == AnimWrapMode::PingPong) {
        float x = std::fmod(t - start, 2.0f * span);
        if (x < 0.0f) x += 2.0f * span;
        // The period is two spans and its second half runs backwards: with keys from 0 to 2, t = 3
        // gives x = 3, mirrored to 1.
        if (x > span) x = 2.0f * span - x;
        return start + x;
    }
    return std::clamp(t, start, end);
}

double Bezier(double p0, double p1, double p2, double p3, double u) {
    const double v = 1.0 - u;
    return v * v * v * p0 + 3.0 * v * v * u * p1 + 3.0 * v * u * u * p2 + u * u * u * p3;
}

}  // namespace

float EvaluateSegment(const Keyframe& a, const Keyframe& b, float time) {
    const float dt = b.time - a.time;
    if (!(dt > 0.0f)) return a.value;
    // Leaving before any arithmetic matters: an infinite slope times a zero Hermite factor would
    // be NaN.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    const float s = std::clamp((time - a.time) / dt, 0.0f, 1.0f);
    const bool outWeighted = HasFlag(a.weightedMode, WeightedMode::Out);
    const bool inWeighted = HasFlag(b.weightedMode, WeightedMode::In);
    if (!outWeighted && !inWeighted) {
        const float s2 = s * s;
        const float s3 = s2 * s;
        // Tangents are slopes over time while s runs from 0 to 1, so they are scaled by the
        // segment's duration.
        const float m0 = a.outTangent * dt;
        const float m1 = b.inTangent * dt;
        return (2.0f * s3 - 3.0f * s2 + 1.0f) * a.value + (s3 - 2.0f * s2 + s) * m0 +
               (-2.0f * s3 + 3.0f * s2) * b.value + (s3 - s2) * m1;
    }
    // Handles clamped to the segment keep x(u) monotonic, so there is one u for s. In double:
    // where x(u) is flat (full weights) a float u would be off by a few thousandths.
    const double wOut = outWeighted ? std::clamp(a.outWeight, 0.0f, 1.0f) : kThird;
    const double wIn = inWeighted ? std::clamp(b.inWeight, 0.0f, 1.0f) : kThird;
    // Handle positions along the time axis as fractions of the segment; the curve's x runs from 0
    // through x1 and x2 to 1.
    const double x1 = wOut;
    const double x2 = 1.0 - wIn;
    // Newton steps kept inside a shrinking bracket; a step that would leave it bisects.
    double lo = 0.0;
    double hi = 1.0;
    double u = s;
    for (int i = 0; i < 64; ++i) {
        const double x = Bezier(0.0, x1, x2, 1.0, u) - s;
        if (x == 0.0) break;
        // x(u) rises with u, so a negative difference means the root lies above u, a positive one
        // below.
        if (x < 0.0)
            lo = u;
        else
            hi = u;
        const double v = 1.0 - u;
        // Derivative of x(u). With both weights 1 (x1 = 1, x2 = 0) it is 0 at u = 0.5, where a
        // Newton step would divide by zero, hence the bisection.
        const double slope = 3.0 * (v * v * x1 + 2.0 * v * u * (x2 - x1) + u * u * (1.0 - x2));
        double next = slope > 0.0 ? u - x / slope : 0.5 * (lo + hi);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        const bool settled = std::fabs(next - u) < 1e-13;
        u = next;
        if (settled) break;
    }
    // A handle's height is its slope times its length in time: weight 0.5, duration 2 and tangent
    // 3 put it 3 above the key's value.
    const double y1 = a.value + wOut * dt * a.outTangent;
    const double y2 = b.value - wIn * dt * b.inTangent;
    return static_cast<float>(Bezier(a.value, y1, y2, b.value, u));
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    SetKeys(std::move(keys));
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return AnimationCurve({Keyframe(timeStart, value), Keyframe(timeEnd, value)});
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd,
                                      float valueEnd) {
    // Equal times would divide by zero in the slope; the result is a single key and valueEnd goes
    // unused.
    if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return AnimationCurve(
        {Keyframe(timeStart, valueStart, 0.0f, slope), Keyframe(timeEnd, valueEnd, slope, 0.0f)});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd,
                                         float valueEnd) {
    if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
    return AnimationCurve({Keyframe(timeStart, valueStart), Keyframe(timeEnd, valueEnd)});
}

float AnimationCurve::Evaluate(float time) const {
    const size_t n = m_keys.size();
    if (n == 0) return 0.0f;
    if (n == 1 || std::isnan(time)) return m_keys.front().value;
    const float start = m_keys.front().time;
    const float end = m_keys.back().time;
    if (time < start) time = WrapTime(time, start, end, preWrapMode);
    // The comparison is strict, so a time exactly on the last key is not wrapped: looping keys
    // from 0 to 2 give the last value at 2 but the first value at 4.
    if (time > end) time = WrapTime(time, start, end, postWrapMode);
    if (time <= start) return m_keys.front().value;
    if (time >= end) return m_keys.back().value;
    auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const size_t i = static_cast<size_t>(next - m_keys.begin());  // 1 .. n-1 here
    return EvaluateSegment(m_keys[i - 1], m_keys[i], time);
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    // Must come before the sort, since a NaN time would break the ordering that stable_sort
    // requires.
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [](const Keyframe& k) { return !std::isfinite(k.time); }),
               keys.end());
    std::stable_sort(keys.begin(), keys.end(), EarlierKey);
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
               keys.end());
    m_keys = std::move(keys);
}

int AnimationCurve::AddKey(const Keyframe& key) {
    if (!std::isfinite(key.time)) return -1;
    // Finds the first key not earlier than the new one, so this is the only key that can hold the
    // same time.
    auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key, EarlierKey);
    if (at != m_keys.end() && at->time == key.time) return -1;
    const auto inserted = m_keys.insert(at, key);
    return static_cast<int>(inserted - m_keys.begin());
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
    if (index < 0 || index >= length() || !std::isfinite(key.time)) return -1;
    // Conflicts are ruled out before the erase, so AddKey cannot refuse the key and lose it. With
    // times 0, 1, 2, moving key 0 to 1.5 returns index 1.
    for (int i = 0; i < length(); ++i) {
        if (i != index && m_keys[i].time == key.time) return -1;
    }
    m_keys.erase(m_keys.begin() + index);
    return AddKey(key);
}

bool AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= length()) return false;
    m_keys.erase(m_keys.begin() + index);
    return true;
}

void AnimationCurve::SmoothTangents(int index) {
    if (index < 0 || index >= length() || length() < 2) return;
    // At an end the clamped index makes the key its own neighbour. For times 0, 1, 3 with values
    // 0, 5, 6 the middle slope is 6 / 3 = 2 and the first is 5.
    const Keyframe& before = m_keys[std::max(index - 1, 0)];
    const Keyframe& after = m_keys[std::min(index + 1, length() - 1)];
    const float dt = after.time - before.time;
    const float slope = dt > 0.0f ? (after.value - before.value) / dt : 0.0f;
    m_keys[index].inTangent = slope;
    m_keys[index].outTangent = slope;
}

}  // namespace rk::engine
