#pragma once
// The particle module's values that may be a constant, a curve, or random between two of
// either, and colours that may be a constant, a gradient, or random between two. A curve here is
// a short keyframe list read with linear interpolation and clamped at its ends: enough for
// "grow, then shrink" and frame-over-time ramps; plain values, copied freely.
#include <cstdint>
#include <vector>

#include "engine/Math.h"

namespace rk::engine {

struct CurveKey {
    CurveKey() = default;
    CurveKey(float time, float value) : time(time), value(value) {}
    float time = 0.0f;
    float value = 0.0f;
};

// Keys sorted by time on evaluation's behalf; no keys reads 0, one key reads its value.
struct ParticleCurve {
    std::vector<CurveKey> keys;
    float Evaluate(float t) const;
    static ParticleCurve Linear(float v0, float v1) { return {{{0.0f, v0}, {1.0f, v1}}}; }
};

enum class MinMaxCurveMode : int { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 };

struct MinMaxCurve {
    MinMaxCurve() = default;
    MinMaxCurve(float constant) : constantMin(constant), constantMax(constant) {}  // NOLINT
    MinMaxCurve(float min, float max)
        : mode(MinMaxCurveMode::TwoConstants), constantMin(min), constantMax(max) {}
    MinMaxCurve(float multiplier, ParticleCurve curve)
        : mode(MinMaxCurveMode::Curve), curveMultiplier(multiplier), curveMax(std::move(curve)) {}
    MinMaxCurve(float multiplier, ParticleCurve min, ParticleCurve max)
        : mode(MinMaxCurveMode::TwoCurves),
          curveMultiplier(multiplier),
          curveMin(std::move(min)),
          curveMax(std::move(max)) {}

    MinMaxCurveMode mode = MinMaxCurveMode::Constant;
    float constantMin = 0.0f;
    float constantMax = 0.0f;  // the constant of Constant mode
    float curveMultiplier = 1.0f;
    ParticleCurve curveMin;
    ParticleCurve curveMax;  // the curve of Curve mode

    // `t` in 0..1 along the curves; `lerp` in 0..1 picks between the two values.
    float Evaluate(float t, float lerp = 1.0f) const;
    float constant() const { return constantMax; }
    bool IsConstant() const { return mode == MinMaxCurveMode::Constant; }
    // Whether Evaluate reads `lerp` (so callers can skip drawing one).
    bool IsRandom() const {
        return mode == MinMaxCurveMode::TwoConstants || mode == MinMaxCurveMode::TwoCurves;
    }
};

struct GradientKey {
    GradientKey() = default;
    GradientKey(float time, Color color) : time(time), color(color) {}
    float time = 0.0f;
    Color color = Color::White();
};

struct ParticleGradient {
    std::vector<GradientKey> keys;
    Color Evaluate(float t) const;
};

enum class MinMaxGradientMode : int { Color = 0, Gradient = 1, TwoGradients = 2, TwoColors = 3 };

struct MinMaxGradient {
    MinMaxGradient() = default;
    MinMaxGradient(Color c) : colorMin(c), colorMax(c) {}  // NOLINT
    MinMaxGradient(Color min, Color max)
        : mode(MinMaxGradientMode::TwoColors), colorMin(min), colorMax(max) {}
    MinMaxGradient(ParticleGradient g)
        : mode(MinMaxGradientMode::Gradient), gradientMax(std::move(g)) {}

    MinMaxGradientMode mode = MinMaxGradientMode::Color;
    Color colorMin = Color::White();
    Color colorMax = Color::White();  // the colour of Color mode
    ParticleGradient gradientMin;
    ParticleGradient gradientMax;  // the gradient of Gradient mode

    Color Evaluate(float t, float lerp = 1.0f) const;
    Color color() const { return colorMax; }
    bool IsRandom() const {
        return mode == MinMaxGradientMode::TwoColors || mode == MinMaxGradientMode::TwoGradients;
    }
};

// A small deterministic generator (xorshift32 after a splitmix step, so seeds 0 and 1 differ
// well). The particle system owns one; per-particle randoms come from RandomFromSeed.
class ParticleRandom {
public:
    explicit ParticleRandom(uint32_t seed = 0) { Reset(seed); }
    void Reset(uint32_t seed);
    uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // [0, 1)
    float Value() { return float(Next() >> 8) * (1.0f / 16777216.0f); }
    float Range(float a, float b) { return a + (b - a) * Value(); }

private:
    uint32_t m_state = 1;
};

// A random in [0, 1) fixed by a particle's seed and a salt naming what it is for.
inline float RandomFromSeed(uint32_t seed, uint32_t salt) {
    uint32_t h = seed ^ (salt * 0x9E3779B9u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return float(h >> 8) * (1.0f / 16777216.0f);
}

}  // namespace rk::engine
