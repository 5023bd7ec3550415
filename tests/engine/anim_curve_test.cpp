// Keyframed curves: Hermite values at and between keys against values worked out by hand, the
// wrap modes before and after the keys, steps, weighted handles, and the key list's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/anim/AnimationCurve.h"

namespace rk::engine {
namespace {

// Exercises AnimationCurve through its public calls only: curves are built from keys or from the
// Linear, EaseInOut and Constant factories, then evaluated or edited. The tests share no fixture
// or state, so their order does not matter. Interpolated values are compared within 1e-5, while
// indexes and the results of degenerate curves must match exactly. Infinity serves both as the
// tangent that marks a step and as a time that cannot be wrapped.
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(AnimationCurve, ValuesAtAndBetweenKeys) {
    // The four numbers of a Keyframe are time, value, in tangent and out tangent; the two-number
    // form has flat tangents. For the ease a quarter in, h01(0.25) = -2/64 + 3/16 = 0.15625, and
    // three quarters in gives the rest up to 1.
    struct Case {
        const char* what;
        AnimationCurve curve;
        float time;
        float expected;
    };
    // Hermite: h00 = 2s^3-3s^2+1, h10 = s^3-2s^2+s, h01 = -2s^3+3s^2, h11 = s^3-s^2, with the
    // tangents scaled by the segment's duration.
    const Case cases[] = {
        {"linear at its first key", AnimationCurve::Linear(0, 0, 2, 4), 0.0f, 0.0f},
        {"linear halfway", AnimationCurve::Linear(0, 0, 2, 4), 1.0f, 2.0f},
        {"linear a quarter in", AnimationCurve::Linear(0, 0, 2, 4), 0.5f, 1.0f},
        {"linear at its last key", AnimationCurve::Linear(0, 0, 2, 4), 2.0f, 4.0f},
        {"ease halfway", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
        {"ease a quarter in: h01(0.25)", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        {"ease three quarters in", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.75f, 0.84375f},
        {"out slope 2 over 2 s: 0.125*4 + 0.5*1",
         AnimationCurve({Keyframe(0, 0, 0, 2), Keyframe(2, 1, 0, 0)}), 1.0f, 1.0f},
        {"middle key of three", AnimationCurve({Keyframe(0, 0), Keyframe(1, 5), Keyframe(3, -1)}),
         1.0f, 5.0f},
        {"second segment halfway: (5 - 1) / 2",
         AnimationCurve({Keyframe(0, 0), Keyframe(1, 5), Keyframe(3, -1)}), 2.0f, 2.0f},
        {"constant", AnimationCurve::Constant(0, 1, 3), 0.4f, 3.0f},
        {"step: an infinite out tangent holds the earlier value",
         AnimationCurve({Keyframe(0, 1, 0, kInf), Keyframe(1, 9, 0, 0)}), 0.99f, 1.0f},
        {"step reaches the later value at its key",
         AnimationCurve({Keyframe(0, 1, 0, kInf), Keyframe(1, 9, 0, 0)}), 1.0f, 9.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f) << c.what;
}

TEST(AnimationCurve, WrapModesBeforeAndAfterTheKeys) {
    struct Case {
        AnimWrapMode pre, post;
        float time;
        float expected;
    };
    const auto C = AnimWrapMode::ClampForever;
    const auto L = AnimWrapMode::Loop;
    const auto P = AnimWrapMode::PingPong;
    const auto O = AnimWrapMode::Once;
    // On Linear(1, 0, 3, 2): value = time - 1 inside.
    const Case cases[] = {
        {C, C, 5.0f, 2.0f},   {C, C, -3.0f, 0.0f},
        {O, O, 9.0f, 2.0f},   {C, L, 3.5f, 0.5f},
        {C, L, 7.25f, 0.25f}, {C, L, 5.0f, 0.0f},  // loop: the end is the start
        {C, P, 3.5f, 1.5f},   {C, P, 5.5f, 0.5f},
        {C, P, 6.0f, 1.0f},   {L, C, 0.5f, 1.5f},
        {L, C, -1.0f, 0.0f},  {P, C, 0.5f, 0.5f},
        {P, C, -1.5f, 1.5f},  {L, C, 2.0f, 1.0f},  // inside: no wrap at all
    };
    // The keys span 2 s from time 1. Looping at 7.25 leaves 6.25 mod 2 = 0.25. Ping-pong repeats
    // every 4 s, so at 3.5 the offset 2.5 folds back to 4 - 2.5 = 1.5. Before the first key the
    // offset is negative: looping at 0.5 turns -0.5 into 1.5.
    for (const auto& c : cases) {
        AnimationCurve curve = AnimationCurve::Linear(1, 0, 3, 2);
        curve.preWrapMode = c.pre;
        curve.postWrapMode = c.post;
        EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5f)
            << "pre " << int(c.pre) << " post " << int(c.post) << " at " << c.time;
    }
}

TEST(AnimationCurve, WeightedHandlesOfOneThirdAreHermite) {
    Keyframe a(0, 0, 0, 1.5f);
    Keyframe b(2, 1, -0.5f, 0);
    const AnimationCurve plain({a, b});
    // Only the handles facing the segment matter, the out side of the first key and the in side of
    // the second. At one third of the 2 s they end at 2/3 and 4/3, evenly spaced, so time runs
    // linearly along the curve and the plain Hermite values must come out.
    a.weightedMode = WeightedMode::Out;
    b.weightedMode = WeightedMode::In;
    const AnimationCurve weighted({a, b});
    for (float t : {0.1f, 0.5f, 1.0f, 1.7f})
        EXPECT_NEAR(weighted.Evaluate(t), plain.Evaluate(t), 1e-5f) << t;
}

TEST(AnimationCurve, FullWeightsBendTheTiming) {
    // Flat tangents with full-length handles: x(u) = 3u - 6u^2 + 4u^3, y(u) = 3u^2 - 2u^3.
    // x(u) = 0.25 at u = 0.1031497, where y = 0.0297246 (against 0.15625 unweighted).
    Keyframe a(0, 0, 0, 0);
    Keyframe b(1, 1, 0, 0);
    a.weightedMode = WeightedMode::Out;
    a.outWeight = 1.0f;
    b.weightedMode = WeightedMode::In;
    b.inWeight = 1.0f;
    const AnimationCurve curve({a, b});
    // Time is not the curve's parameter here: u has to be found from x(u) = time before y(u) can
    // be read.
    EXPECT_NEAR(curve.Evaluate(0.25f), 0.0297246f, 1e-5f);
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.5f, 1e-5f);
    // The curve is symmetric about its middle, so the value at 0.75 is 1 minus the one at 0.25.
    EXPECT_NEAR(curve.Evaluate(0.75f), 1.0f - 0.0297246f, 1e-5f);
}

TEST(AnimationCurve, DegenerateCurvesGiveAValueNotAFault) {
    EXPECT_EQ(AnimationCurve().Evaluate(1.0f), 0.0f) << "no keys";
    EXPECT_EQ(AnimationCurve({Keyframe(2, 7)}).Evaluate(-5.0f), 7.0f) << "one key";
    AnimationCurve loop = AnimationCurve({Keyframe(2, 7)});
    loop.postWrapMode = AnimWrapMode::Loop;
    EXPECT_EQ(loop.Evaluate(100.0f), 7.0f) << "one key looping: no span to divide by";
    AnimationCurve line = AnimationCurve::Linear(0, 1, 1, 3);
    // Looping is set because the remainder of an infinite time is NaN; such a time has to be
    // clamped before it is wrapped.
    line.postWrapMode = AnimWrapMode::Loop;
    EXPECT_EQ(line.Evaluate(std::numeric_limits<float>::quiet_NaN()), 1.0f) << "NaN time";
    EXPECT_EQ(line.Evaluate(kInf), 3.0f) << "an infinite time clamps";
    EXPECT_EQ(line.Evaluate(-kInf), 1.0f);
    // Both ends share time 1, so only the first key survives.
    EXPECT_EQ(AnimationCurve::Linear(1, 4, 1, 9).Evaluate(1.0f), 4.0f) << "a zero-length line";
}

TEST(AnimationCurve, KeysStaySortedAndUniqueInTime) {
    AnimationCurve c;
    // AddKey returns the index where the key lands: 2 starts the list, 0 goes in front of it and 1
    // lands between them.
    EXPECT_EQ(c.AddKey(2, 20), 0);
    EXPECT_EQ(c.AddKey(0, 0), 0);
    EXPECT_EQ(c.AddKey(1, 10), 1);
    EXPECT_EQ(c.AddKey(1, 99), -1) << "a key already sits at time 1";
    // NaN has no place in an ordered list.
    EXPECT_EQ(c.AddKey(Keyframe(std::numeric_limits<float>::quiet_NaN(), 1)), -1);
    ASSERT_EQ(c.length(), 3);
    // The refused key at time 1 did not overwrite the value either.
    EXPECT_EQ(c.keys()[1].value, 10.0f);
    EXPECT_EQ(c.MoveKey(0, Keyframe(2, 5)), -1) << "time 2 is taken";
    EXPECT_EQ(c.keys()[0].value, 0.0f) << "a refused move changes nothing";
    // From times 0, 1, 2 the first key moves to 3, which leaves 1, 2, 3 and the moved key at index
    // 2.
    EXPECT_EQ(c.MoveKey(0, Keyframe(3, 30)), 2);
    EXPECT_EQ(c.keys()[0].time, 1.0f);
    EXPECT_EQ(c.MoveKey(7, Keyframe(4, 0)), -1);
    EXPECT_FALSE(c.RemoveKey(-1));
    EXPECT_TRUE(c.RemoveKey(0));
    EXPECT_EQ(c.length(), 2);

    AnimationCurve d({Keyframe(1, 1), Keyframe(0, 0), Keyframe(1, 5)});
    ASSERT_EQ(d.length(), 2) << "of equal times the first given stays";
    EXPECT_EQ(d.keys()[1].value, 1.0f);
}

TEST(AnimationCurve, SmoothTangentsTakeTheNeighboursSlope) {
    AnimationCurve c({Keyframe(0, 0), Keyframe(1, 4), Keyframe(2, 2)});
    c.SmoothTangents(1);
    // The slopes on the two sides are 4 and -2, with a mean of 1, the same as the line between the
    // neighbours, (2 - 0) / (2 - 0).
    EXPECT_FLOAT_EQ(c.keys()[1].inTangent, 1.0f);
    EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 1.0f);
    c.SmoothTangents(0);
    // The first key has one neighbour only, so it takes that slope: (4 - 0) / 1.
    EXPECT_FLOAT_EQ(c.keys()[0].outTangent, 4.0f);
    c.SmoothTangents(9);  // out of range: nothing
}

}  // namespace
}  // namespace rk::engine
