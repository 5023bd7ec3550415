// The mesh builders' batch passes against the per-particle functions they replace, bit for bit,
// for every mode of the size, colour and frame modules and for ages and angles at the edges.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/engine_fixture.h"
#include "engine/particles/ParticleMeshMath.h"
#include "engine/particles/ParticleMeshPasses.h"
#include "engine/particles/ParticleSystem.h"

namespace rk::engine::test {
namespace {

// Checks the batch arrays bit for bit against the one-particle functions, on one system of 200
// particles whose stored lifetimes, angles and seeds are overwritten with chosen values. A test
// changes the settings of one module and compares again on the same particles; nothing steps the
// system in between, so the settings are all that differs from case to case. Entry i of a pass
// array must belong to particle i of the storage. Two plain tests at the end cover SheetFrameIndex
// and FloorFast on values outside the int range, infinities and NaN.
constexpr int kCount = 200;

// Compares bit patterns, because == would accept +0 for -0 and would call two identical NaNs
// different.
bool Same(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
bool Same(Color a, Color b) {
    return Same(a.r, b.r) && Same(a.g, b.g) && Same(a.b, b.b) && Same(a.a, b.a);
}

// MakeSystem has to come first: ExpectSameAsPerParticle stops unless the system holds exactly
// kCount live particles.
class MeshPasses : public EngineTest {
protected:
    // kCount particles with lifetimes, remaining times, rotations and seeds spread wide, the
    // first few at the edges (no life, past their end, before their start, huge and NaN angles).
    ParticleSystem* MakeSystem() {
        SceneObject* o = SceneObject::Create("ps");
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->main.playOnAwake = false;
        ps->main.maxParticles = kCount;
        ps->main.startLifetime = 10.0f;
        ps->main.startSize = MinMaxCurve(1, 5);
        ps->main.startColor = MinMaxGradient(Color{1, 0, 0, 1}, Color{0, 1, 1, 0.5f});
        ps->emission.rateOverTime = 0.0f;
        // With the rate at 0 this burst is the only source, and maxParticles equals its size, so
        // exactly kCount particles exist and the loops below may index the arrays up to kCount.
        ps->emission.bursts = {ParticleBurst(0.0f, kCount)};
        ps->shape.enabled = false;
        ps->Play();
        // The 0.01 s step fires the burst at time 0. With 10 s lives, none has died when the
        // arrays are overwritten.
        ps->Advance(0.01f);
        ParticleSystem::Storage& d = ps->storage();
        ParticleRandom r(7);
        for (size_t i = 0; i < size_t(kCount); ++i) {
            d.lifetime[i] = r.Range(0.0f, 20.0f);
            // The range is 2 wider than the lifetimes at both ends, so some particles can have
            // more time left than their whole life and others less than none.
            d.remaining[i] = r.Range(-2.0f, 22.0f);
            d.rotation[i] = r.Range(-100.0f, 100.0f);
            d.seed[i] = r.Next();
        }
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // The three tables are read by column, counted from 0. Column 1 has 2 left of a life of 1,
        // column 2 has -1 left, column 3 is exactly at its birth and column 5 exactly at its end.
        // In column 4, 1e6 - 1e-3 rounds back to 1e6 in float.
        const float edgeLife[] = {0.0f, 1.0f, 1.0f, 5.0f, 1e6f, 3.0f};
        const float edgeRemaining[] = {0.0f, 2.0f, -1.0f, 5.0f, 1e-3f, 0.0f};
        const float edgeRotation[] = {0.0f, 65536.0f, -70000.0f, nan, inf, 1e5f};
        // The bound comes from edgeLife alone, so the other two tables need at least as many
        // entries.
        for (size_t i = 0; i < std::size(edgeLife); ++i) {
            d.lifetime[i] = edgeLife[i];
            d.remaining[i] = edgeRemaining[i];
            d.rotation[i] = edgeRotation[i];
        }
        return ps;
    }

    void ExpectSameAsPerParticle(const ParticleSystem& ps) {
        ParticleMeshPasses passes;
        passes.Run(ps, true);
        const ParticleSystem::Storage& d = ps.storage();
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // case.
        ASSERT_EQ(ps.particleCount(), kCount);
        for (size_t i = 0; i < size_t(kCount); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(Same(passes.age()[i], ps.RelativeAge(i)));
            EXPECT_TRUE(Same(passes.size()[i], ps.CurrentSize(i)));
            EXPECT_TRUE(Same(passes.color()[i], ps.CurrentColor(i)));
            if (ps.textureSheetAnimation.enabled)
                EXPECT_EQ(passes.frame()[i],
                          ParticleSystem::SheetFrame(ps.textureSheetAnimation, d.lifetime[i],
                                                     d.remaining[i], d.seed[i]));
            float s, c;
            // The reference is FastSinCos and not std::sin, since the passes have to agree with it
            // to the last bit.
            FastSinCos(d.rotation[i], s, c);
            EXPECT_TRUE(Same(passes.sin()[i], s));
            EXPECT_TRUE(Same(passes.cos()[i], c));
        }
    }
};

// Keys with a zero-length segment, unsorted keys and keys outside 0..1 follow the scalar scan.
ParticleCurve OddCurve() {
    // The order of the keys is part of the case. The two keys at 0.2 leave a segment of length 0.2
    // - 0.2 = 0, which interpolation must not divide by, and 0.7 stands before 0.5; sorting them
    // would lose that.
    return {{{0.2f, 3.0f}, {0.2f, 5.0f}, {0.7f, -1.0f}, {0.5f, 2.0f}, {1.2f, 4.0f}}};
}
ParticleGradient OddGradient() {
    return {{{0.1f, Color{1, 0, 0, 1}},
             {0.1f, Color{0, 1, 0, 1}},
             {0.6f, Color{0, 0, 1, 0}},
             {0.4f, Color{1, 1, 1, 1}},
             {0.9f, Color{0.5f, 0.5f, 0.5f, 0.5f}}}};
}

TEST_F(MeshPasses, MatchTheCurrentValuesForEverySizeMode) {
    // The last two curves have no segment to interpolate: one has no keys, the other a single key.
    const MinMaxCurve cases[] = {
        MinMaxCurve(2.5f),
        MinMaxCurve(0.5f, 3.0f),
        MinMaxCurve(2.0f, ParticleCurve::Linear(0.0f, 1.0f)),
        MinMaxCurve(1.5f, OddCurve()),
        MinMaxCurve(0.5f, ParticleCurve::Linear(1.0f, 0.0f), OddCurve()),
        MinMaxCurve(1.0f, ParticleCurve{}),
        MinMaxCurve(1.0f, ParticleCurve{{{0.5f, 7.0f}}}),
    };
    ParticleSystem* ps = MakeSystem();
    ps->sizeOverLifetime.enabled = false;
    ExpectSameAsPerParticle(*ps);
    ps->sizeOverLifetime.enabled = true;
    for (const MinMaxCurve& c : cases) {
        SCOPED_TRACE(int(c.mode));
        ps->sizeOverLifetime.size = c;
        ExpectSameAsPerParticle(*ps);
    }
    // Only the mode changes; the curves and constants stay those of the last case. Both sides must
    // fall back the same way.
    ps->sizeOverLifetime.size.mode = MinMaxCurveMode(9);  // any integer is accepted
    ExpectSameAsPerParticle(*ps);
}

TEST_F(MeshPasses, MatchTheCurrentValuesForEveryColourMode) {
    const MinMaxGradient cases[] = {
        MinMaxGradient(Color{0.2f, 0.4f, 0.6f, 0.8f}),
        MinMaxGradient(Color{1, 0, 0, 1}, Color{0, 0, 1, 0}),
        MinMaxGradient(OddGradient()),
        MinMaxGradient(ParticleGradient{}),
    };
    ParticleSystem* ps = MakeSystem();
    ps->colorOverLifetime.enabled = false;
    ExpectSameAsPerParticle(*ps);
    ps->colorOverLifetime.enabled = true;
    for (const MinMaxGradient& g : cases) {
        SCOPED_TRACE(int(g.mode));
        ps->colorOverLifetime.color = g;
        ExpectSameAsPerParticle(*ps);
    }
    MinMaxGradient two;
    two.mode = MinMaxGradientMode::TwoGradients;
    two.gradientMin = OddGradient();
    // Its keys lie at other times than those of gradientMin, so the two gradients cannot share one
    // key lookup.
    two.gradientMax = ParticleGradient{{{0.0f, Color::Black()}, {1.0f, Color::White()}}};
    ps->colorOverLifetime.color = two;
    ExpectSameAsPerParticle(*ps);
}

TEST_F(MeshPasses, MatchSheetFrameForEveryAnimationAndRowMode) {
    struct Case {
        int tilesX, tilesY, cycles;
        ParticleSystemAnimationType animation;
        ParticleSystemAnimationRowMode rowMode;
        int rowIndex;
        MinMaxCurve frames;
    };
    using A = ParticleSystemAnimationType;
    using R = ParticleSystemAnimationRowMode;
    const MinMaxCurve ramp(1.0f, ParticleCurve::Linear(0.0f, 1.0f));
    // Row 9 of 3 and animation type 5 lie outside the usual values; the batch pass has to treat
    // them just as SheetFrame does.
    const Case cases[] = {
        {4, 2, 1, A::WholeSheet, R::Custom, 0, ramp},
        {3, 3, 3, A::WholeSheet, R::Custom, 0, ramp},
        {0, -1, 0, A::WholeSheet, R::Custom, 0, ramp},  // read as 1 by 1, one cycle
        {4, 4, 2, A::WholeSheet, R::Custom, 0, MinMaxCurve(0.0f, 1.0f)},
        {4, 4, 1, A::WholeSheet, R::Custom, 0, MinMaxCurve(1.3f, OddCurve())},
        {4, 4, 1, A::WholeSheet, R::Custom, 0, MinMaxCurve(-0.5f)},
        {5, 3, 2, A::SingleRow, R::Custom, 1, ramp},
        {5, 3, 1, A::SingleRow, R::Custom, 9, ramp},
        {5, 3, 1, A::SingleRow, R::Random, 0, ramp},
        {4, 4, 1, ParticleSystemAnimationType(5), R::Custom, 0, ramp},
        // Frame curves past the int range or NaN: the last frame and frame 0, both defined.
        {4, 4, 1, A::WholeSheet, R::Custom, 0, MinMaxCurve(3e9f)},
        {5, 3, 1, A::SingleRow, R::Custom, 1, MinMaxCurve(-3e9f)},
        {4, 4, 1, A::WholeSheet, R::Custom, 0, MinMaxCurve(std::nanf(""))},
    };
    ParticleSystem* ps = MakeSystem();
    ps->textureSheetAnimation.enabled = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tilesX << "x" << c.tilesY << " anim "
                                        << int(c.animation) << " rows " << int(c.rowMode));
        auto& sheet = ps->textureSheetAnimation;
        sheet.numTilesX = c.tilesX, sheet.numTilesY = c.tilesY, sheet.cycleCount = c.cycles;
        sheet.animation = c.animation, sheet.rowMode = c.rowMode, sheet.rowIndex = c.rowIndex;
        sheet.frameOverTime = c.frames;
        ExpectSameAsPerParticle(*ps);
    }
}

// Regression: a frame value past the int range or NaN was converted to int unclamped (undefined).
TEST(SheetFrameIndex, ClampsBeforeConvertingSoHugeAndNaNFramesAreDefined) {
    const float inf = std::numeric_limits<float>::infinity();
    // The index is the whole part of x held within 0 to count - 1: 2.99 gives 2, 8.0 of 8 frames
    // gives 7, and -0.5 gives 0.
    const struct {
        float x;
        int count, want;
    } cases[] = {{0.0f, 8, 0},  {2.99f, 8, 2}, {7.0f, 8, 7},   {8.0f, 8, 7},        {-0.5f, 8, 0},
                 {3e9f, 8, 7},  {-3e9f, 8, 0}, {inf, 8, 7},    {-inf, 8, 0},        {0.5f, 1, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 8, 0}};
    for (const auto& c : cases) EXPECT_EQ(SheetFrameIndex(c.x, c.count), c.want) << c.x;
}

TEST(FloorFast, IsFloorForEveryClassOfFloat) {
    const float inf = std::numeric_limits<float>::infinity();
    // 8388608 is 2^23, from where on floats have no fraction; 8388607.5 is the last one below it
    // that does. 3e9 does not fit a 32-bit int, and -1e-30 must still go down to -1.
    const float values[] = {0.0f,   0.5f,       -0.5f,       1.0f,       -1.0f,    2.75f,
                            -2.75f, 8388607.5f, -8388607.5f, 8388608.0f, 3e9f,     -3e9f,
                            1e-30f, -1e-30f,    inf,         -inf,       41721.5f, -41721.5f};
    for (float v : values) EXPECT_TRUE(Same(FloorFast(v), std::floor(v))) << v;
    // NaN gets its own check, as only being NaN is asked for, not a certain bit pattern.
    EXPECT_TRUE(std::isnan(FloorFast(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace rk::engine::test
