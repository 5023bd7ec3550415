/*
 * Evaluates particle curves and gradients one value at a time, and seeds the particle random
 * generator. Both key lists go through one scan, and the MinMax types pick by mode which constants
 * or key lists to read and how to blend them. ParticleMeshPasses.cpp computes the same results for
 * whole arrays, so a change to the rules here must be made there as well.
 */
#include "engine/particles/MinMaxCurve.h"

#include <algorithm>

namespace rk::engine {

namespace {
template <class Key, class V, class Lerp>
V EvaluateKeys(const std::vector<Key>& keys, float t, V none, Lerp lerp, V Key::*value) {
    if (keys.empty()) return none;
    if (keys.size() == 1 || t <= keys.front().time) return keys.front().*value;
    if (t >= keys.back().time) return keys.back().*value;
    // Keys are few (a handful), so a linear scan beats a search.
    for (size_t i = 1; i < keys.size(); ++i) {
        const Key& b = keys[i];
        // The first segment that ends at or after t wins, so keys sharing a time make a step. With
        // times 0, 0.5, 0.5, 1, t = 0.5 reads the second key and anything just above starts from
        // the third.
        if (t <= b.time) {
            const Key& a = keys[i - 1];
            const float span = b.time - a.time;
            return span > 0 ? lerp(a.*value, b.*value, (t - a.time) / span) : b.*value;
        }
    }
    // With sorted keys only a NaN t gets here, as it fails every compare above.
    return keys.back().*value;
}
}  // namespace

float ParticleCurve::Evaluate(float t) const {
    return EvaluateKeys(
        keys, t, 0.0f, [](float a, float b, float u) { return a + (b - a) * u; }, &CurveKey::value);
}

Color ParticleGradient::Evaluate(float t) const {
    return EvaluateKeys(
        keys, t, Color::White(), [](Color a, Color b, float u) { return Color::Lerp(a, b, u); },
        &GradientKey::color);
}

float MinMaxCurve::Evaluate(float t, float lerp) const {
    switch (mode) {
        case MinMaxCurveMode::Constant:
            return constantMax;
        case MinMaxCurveMode::TwoConstants:
            // The default lerp of 1 gives the maximum; 2 and 6 with lerp 0.25 give 3. The
            // multiplier applies to the curve modes only.
            return constantMin + (constantMax - constantMin) * lerp;
        case MinMaxCurveMode::Curve:
            return curveMax.Evaluate(t) * curveMultiplier;
        case MinMaxCurveMode::TwoCurves: {
            const float a = curveMin.Evaluate(t), b = curveMax.Evaluate(t);
            return (a + (b - a) * lerp) * curveMultiplier;
        }
    }
    // Reached when mode holds an int outside the named values.
    return constantMax;
}

Color MinMaxGradient::Evaluate(float t, float lerp) const {
    switch (mode) {
        case MinMaxGradientMode::Color:
            return colorMax;
        case MinMaxGradientMode::TwoColors:
            return Color::Lerp(colorMin, colorMax, lerp);
        case MinMaxGradientMode::Gradient:
            return gradientMax.Evaluate(t);
        case MinMaxGradientMode::TwoGradients:
            return Color::Lerp(gradientMin.Evaluate(t), gradientMax.Evaluate(t), lerp);
    }
    return colorMax;
}

// The same seed restarts the same sequence. The 64-bit mixing spreads nearby seeds apart before
// the low 32 bits are kept.
void ParticleRandom::Reset(uint32_t seed) {
    uint64_t z = uint64_t(seed) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    m_state = uint32_t(z) | 1u;  // xorshift never leaves 0
}

}  // namespace rk::engine
