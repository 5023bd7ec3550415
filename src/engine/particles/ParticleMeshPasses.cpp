/*
 * Computes what a mesh builder needs for each live particle (age, size, colour, sheet frame, sine
 * and cosine) as arrays indexed by particle, one simple loop at a time so the loops can vectorise.
 * Run is the entry point: it derives the age first, since the size and colour curves are read at
 * it, then calls Frames, then SinCos. That order matters because Frames borrows the sine and
 * cosine buffers as scratch. The results must match the scalar evaluation in MinMaxCurve.cpp and
 * ParticleSystem.
 */
#include "engine/particles/ParticleMeshPasses.h"

#include <algorithm>
#include <cmath>

#include "engine/particles/ParticleMeshMath.h"

namespace rk::engine {

namespace {
// Buffers grow and never shrink, so a warm frame allocates nothing. After 100 particles and then
// 60, entries 60 to 99 still hold old values: go by the particle count, not the vector's size.
// Growing a vector invalidates pointers taken from it earlier.
template <class T>
T* Room(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

// `yes ? a : b`, a colour channel by channel: a select of whole structs is a copy the compiler
// does not vectorise.
inline float Pick(bool yes, float a, float b) {
    return yes ? a : b;
}
inline Color Pick(bool yes, Color a, Color b) {
    return {yes ? a.r : b.r, yes ? a.g : b.g, yes ? a.b : b.b, yes ? a.a : b.a};
}

// ParticleCurve::Evaluate (or the gradient's) for every t, segment by segment from the last to
// the first so the first segment that holds t wins, as in the scalar scan; then the two ends,
// which the scalar code checks first. Each loop is a select, with no branch per particle.
template <class Key, class V, class Lerp>
void EvaluateKeys(const std::vector<Key>& keys, const float* t, V* out, size_t n, V none, Lerp lerp,
                  V Key::*value) {
    // Also keeps the code below from calling front() and back() on an empty list.
    if (keys.size() < 2) {
        std::fill_n(out, n, keys.empty() ? none : keys.front().*value);
        return;
    }
    const V front = keys.front().*value, back = keys.back().*value;
    std::fill_n(out, n, back);
    // For key times 0, 0.5, 1 and t = 0.3, the pass for k = 2 writes a value since 0.3 <= 1, then
    // k = 1 overwrites it since 0.3 <= 0.5. t is read again in each pass, so out must not be the
    // same buffer. Stopping at 1 keeps k - 1 valid and the unsigned k from wrapping.
    for (size_t k = keys.size() - 1; k >= 1; --k) {
        const float at = keys[k - 1].time, bt = keys[k].time, span = bt - at;
        const V av = keys[k - 1].*value, bv = keys[k].*value;
        if (span > 0) {
            for (size_t i = 0; i < n; ++i) {
                // Computed even for particles outside this segment; Pick then throws the value
                // away, which is cheaper than a branch.
                const V v = lerp(av, bv, (t[i] - at) / span);
                out[i] = Pick(t[i] <= bt, v, out[i]);
            }
        } else {
            // A segment of no length has no slope to divide by, so it gives its end key, as the
            // scalar scan does.
            for (size_t i = 0; i < n; ++i) out[i] = Pick(t[i] <= bt, bv, out[i]);
        }
    }
    // The front test is outermost because the scalar code makes it first. A NaN t fails every
    // compare and keeps the back value filled in at the start.
    const float firstT = keys.front().time, lastT = keys.back().time;
    for (size_t i = 0; i < n; ++i)
        out[i] = Pick(t[i] <= firstT, front, Pick(t[i] >= lastT, back, out[i]));
}

void EvaluateCurve(const ParticleCurve& c, const float* t, float* out, size_t n) {
    EvaluateKeys(
        c.keys, t, out, n, 0.0f, [](float a, float b, float u) { return a + (b - a) * u; },
        &CurveKey::value);
}

void EvaluateGradient(const ParticleGradient& g, const float* t, Color* out, size_t n) {
    EvaluateKeys(
        g.keys, t, out, n, Color::White(),
        [](Color a, Color b, float u) { return Color::Lerp(a, b, u); }, &GradientKey::color);
}
}  // namespace

// Array form of MinMaxCurve::Evaluate, with the lerp drawn from each particle's seed and the salt.
// The same pair gives the same number each time, so a particle does not flicker between its two
// limits from frame to frame. t, out and spare must be separate buffers of at least n; spare is
// written only for TwoCurves.
void ParticleMeshPasses::Evaluate(const MinMaxCurve& c, const float* t, const uint32_t* seed,
                                  uint32_t salt, float* out, float* spare, size_t n) {
    const float mul = c.curveMultiplier;
    switch (c.mode) {
        case MinMaxCurveMode::Constant:
            break;
        case MinMaxCurveMode::TwoConstants: {
            const float lo = c.constantMin, span = c.constantMax - c.constantMin;
            for (size_t i = 0; i < n; ++i) out[i] = lo + span * RandomFromSeed(seed[i], salt);
            return;
        }
        case MinMaxCurveMode::Curve:
            EvaluateCurve(c.curveMax, t, out, n);
            for (size_t i = 0; i < n; ++i) out[i] = out[i] * mul;
            return;
        case MinMaxCurveMode::TwoCurves:
            // The minimum goes to spare and the maximum to out, so the blend below can overwrite
            // out in place.
            EvaluateCurve(c.curveMin, t, spare, n);
            EvaluateCurve(c.curveMax, t, out, n);
            for (size_t i = 0; i < n; ++i) {
                const float a = spare[i], b = out[i];
                out[i] = (a + (b - a) * RandomFromSeed(seed[i], salt)) * mul;
            }
            return;
    }
    // Modes outside the named ones read as the constant, as MinMaxCurve::Evaluate does.
    std::fill_n(out, n, c.constantMax);
}

// The same scheme for colours, without a multiplier; spare is written only for TwoGradients.
void ParticleMeshPasses::Evaluate(const MinMaxGradient& g, const float* t, const uint32_t* seed,
                                  uint32_t salt, Color* out, Color* spare, size_t n) {
    switch (g.mode) {
        case MinMaxGradientMode::Color:
            break;
        case MinMaxGradientMode::TwoColors:
            for (size_t i = 0; i < n; ++i)
                out[i] = Color::Lerp(g.colorMin, g.colorMax, RandomFromSeed(seed[i], salt));
            return;
        case MinMaxGradientMode::Gradient:
            EvaluateGradient(g.gradientMax, t, out, n);
            return;
        case MinMaxGradientMode::TwoGradients:
            EvaluateGradient(g.gradientMin, t, spare, n);
            EvaluateGradient(g.gradientMax, t, out, n);
            for (size_t i = 0; i < n; ++i)
                out[i] = Color::Lerp(spare[i], out[i], RandomFromSeed(seed[i], salt));
            return;
    }
    std::fill_n(out, n, g.colorMax);
}

// Array form of FastSinCos. The outputs must not overlap radians, which is read again if the
// second scan runs.
void ParticleMeshPasses::SinCos(const float* radians, float* s, float* c, size_t n) {
    int outOfRange = 0;
    for (size_t i = 0; i < n; ++i) {
        const float x = radians[i];
        // False for a NaN too, so it takes the library path like an angle that is too large.
        const bool inRange = std::abs(x) < 65536.0f;
        // Gathered with an OR instead of a branch, so the loop can still vectorise.
        outOfRange |= !inRange;
        // Angles out of range are redone below; 0 in their place keeps the quadrant defined.
        FastSinCosInRange(inRange ? x : 0.0f, s[i], c[i]);
    }
    if (outOfRange)  // rare, so the usual frame skips the second scan
        for (size_t i = 0; i < n; ++i)
            if (!(std::abs(radians[i]) < 65536.0f))
                s[i] = std::sin(radians[i]), c[i] = std::cos(radians[i]);
}

// Fills the arrays for the system's current particles. Without rotations, the sine and cosine
// buffers hold no angles, only leftovers or the scratch values of Frames.
void ParticleMeshPasses::Run(const ParticleSystem& ps, bool rotations) {
    const ParticleSystem::Storage& d = ps.storage();
    const size_t n = size_t(ps.particleCount());
    const float* life = d.lifetime.data();
    const float* remaining = d.remaining.data();
    const uint32_t* seed = d.seed.data();

    float* age = Room(m_age, n);
    for (size_t i = 0; i < n; ++i) {
        // The floor keeps a very short lifetime from blowing up the division. A lifetime of 4 with
        // 3 remaining gives age 0.25; the clamp holds the age at 1 once remaining drops below 0.
        const float l = std::max(life[i], ParticleSystem::kMinLifetime);
        age[i] = std::clamp(1.0f - remaining[i] / l, 0.0f, 1.0f);
    }

    float* size = Room(m_size, n);
    // Scratch only: Frames uses the same buffer again, so nothing may be kept in it.
    float* spare = Room(m_spare, n);
    const float* startSize = d.size.data();
    if (ps.sizeOverLifetime.enabled) {
        Evaluate(ps.sizeOverLifetime.size, age, seed, ParticleSystem::kSaltSizeOverLife, size,
                 spare, n);
        // The curve scales the starting size rather than replacing it: a start of 2 at a curve
        // value of 0.5 gives 1.
        for (size_t i = 0; i < n; ++i) size[i] = startSize[i] * size[i];
    } else {
        std::copy_n(startSize, n, size);
    }

    Color* color = Room(m_color, n);
    const Color* startColor = d.color.data();
    if (ps.colorOverLifetime.enabled) {
        Evaluate(ps.colorOverLifetime.color, age, seed, ParticleSystem::kSaltColorOverLife, color,
                 Room(m_spareColor, n), n);
        for (size_t i = 0; i < n; ++i) color[i] = startColor[i] * color[i];
    } else {
        std::copy_n(startColor, n, color);
    }

    // With the sheet disabled, m_frame is left as it was, so a reader must check the same flag
    // before using it.
    if (ps.textureSheetAnimation.enabled) Frames(ps, n);
    // Has to stay after Frames, which would otherwise overwrite the angles' results.
    if (rotations) SinCos(d.rotation.data(), Room(m_sin, n), Room(m_cos, n), n);
}

// ParticleSystem::SheetFrame in three passes: the time along the cycle, the frame curve, and
// the curve's value to a tile index.
void ParticleMeshPasses::Frames(const ParticleSystem& ps, size_t n) {
    const ParticleSystem::TextureSheetAnimationModule& sheet = ps.textureSheetAnimation;
    const ParticleSystem::Storage& d = ps.storage();
    const float* life = d.lifetime.data();
    const float* remaining = d.remaining.data();
    const uint32_t* seed = d.seed.data();
    // The same floors as in SheetTileTable::Prepare, so each index made here falls inside a table
    // prepared from the same sheet.
    const int tx = std::max(sheet.numTilesX, 1), ty = std::max(sheet.numTilesY, 1);
    const int cycles = std::max(sheet.cycleCount, 1);

    float* t = Room(m_sin, n);  // free until the rotation pass
    for (size_t i = 0; i < n; ++i) {
        const float l = std::max(life[i], ParticleSystem::kMinLifetime);
        // Held at 0 or more, so a particle with more time remaining than its lifetime does not run
        // the cycle backwards.
        const float age = std::max(l - remaining[i], 0.0f);
        const float cycle = l / float(cycles);  // l / 1 is l exactly: no case for one cycle
        // A lifetime of 4 with 2 cycles and 1 remaining gives age 3, cycle 2, laps 1.5 and t =
        // 0.5. At the very end laps is 2 and t wraps to 0, unlike the age in Run, which stops at
        // 1.
        const float laps = age / cycle;
        t[i] = laps - FloorFast(laps);  // laps is never -0, where FloorFast differs
    }
    // The curve reads t while writing f and perhaps the spare buffer, so the three have to be
    // different.
    float* f = Room(m_cos, n);
    Evaluate(sheet.frameOverTime, t, seed, ParticleSystem::kSaltFrame, f, Room(m_spare, n), n);

    int* frame = Room(m_frame, n);
    if (sheet.animation == ParticleSystemAnimationType::WholeSheet) {
        const int tiles = tx * ty;
        // On a 4 x 2 sheet a value of 0.5 gives tile 4; a value of 1 gives 8, which is clamped to
        // the last tile, 7.
        for (size_t i = 0; i < n; ++i)
            frame[i] = SheetFrameIndex(f[i] * float(tiles), tiles);
    } else if (sheet.animation == ParticleSystemAnimationType::SingleRow) {
        const int row = std::clamp(sheet.rowIndex, 0, ty - 1);
        if (sheet.rowMode == ParticleSystemAnimationRowMode::Random) {
            for (size_t i = 0; i < n; ++i) {
                // A fresh generator from the particle's own seed gives the same row each frame;
                // one shared generator would make the row jump.
                ParticleRandom r(seed[i]);
                const int randomRow = int(r.Next() % uint32_t(ty));
                frame[i] = SheetFrameIndex(f[i] * float(tx), tx) + tx * randomRow;
            }
        } else {
            // Column plus the tiles of the rows before it: with 4 columns, a value of 0.5 on row 1
            // gives 2 + 4 = 6. The column is clamped first, so a value of 1 stays on its row.
            for (size_t i = 0; i < n; ++i)
                frame[i] = SheetFrameIndex(f[i] * float(tx), tx) + tx * row;
        }
    } else {
        // An unknown animation type shows the first tile, so readers still get a valid index.
        std::fill_n(frame, n, 0);
    }
}

}  // namespace rk::engine
