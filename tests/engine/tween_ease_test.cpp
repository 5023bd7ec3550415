// The easing curves at chosen points, their ends, and the in / out mirror relation.
#include <gtest/gtest.h>

#include <vector>

#include "engine/tween/Ease.h"

namespace rk::engine {
namespace {

// Checks EaseValue, which turns an ease and a time from 0 to 1 into progress, in four independent
// tests. A table pins chosen points by number, and the other tests check relations between values:
// the two ends, the halfway point of the in-out curves and the mirror between in and out. The
// tests share no state, so a changed curve may fail one and pass the rest.
struct Point {
    Ease ease;
    float t;
    float expect;
};

TEST(TweenEase, ValuesAtChosenPoints) {
    // At 0.25 an in-out curve often has half the value of its in curve at 0.5: InQuad's 0.25
    // becomes 0.125. Back and elastic break this pattern and need their own numbers. The OutBounce
    // points fall on different arcs; at 0.2 the first arc gives 7.5625 * 0.04 = 0.3025.
    const std::vector<Point> points = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InSine, 0.5f, 0.2928932f},
        {Ease::OutSine, 0.5f, 0.7071068f},
        {Ease::InOutSine, 0.25f, 0.1464466f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InOutQuart, 0.25f, 0.03125f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutQuint, 0.25f, 0.015625f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.25f, 0.015625f},
        {Ease::InCirc, 0.5f, 0.1339746f},
        {Ease::OutCirc, 0.5f, 0.8660254f},
        {Ease::InOutCirc, 0.25f, 0.0669873f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InOutBack, 0.25f, -0.0996818f},
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InOutElastic, 0.25f, 0.0119694f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 0.2f, 0.3025f},
        {Ease::OutBounce, 0.95f, 0.9845313f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
    };
    for (const Point& p : points)
        EXPECT_NEAR(EaseValue(p.ease, p.t), p.expect, 2e-6)
            << "ease " << int(p.ease) << " at " << p.t;
}

TEST(TweenEase, EveryCurveStartsAtZeroAndEndsAtOne) {
    // The cast relies on the eases being numbered from 0 without gaps up to kEaseCount.
    for (int e = 0; e < kEaseCount; ++e) {
        // The tolerance is tight on purpose: 2^(10(t - 1)) matches InExpo at 0.5 but leaves about
        // 0.001 at 0, which would fail here.
        EXPECT_NEAR(EaseValue(Ease(e), 0.0f), 0.0f, 1e-6) << e;
        EXPECT_NEAR(EaseValue(Ease(e), 1.0f), 1.0f, 1e-6) << e;
    }
}

TEST(TweenEase, InOutCurvesPassHalfwayAtHalfTime) {
    for (Ease e :
         {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutQuint,
          Ease::InOutExpo, Ease::InOutCirc, Ease::InOutBack, Ease::InOutElastic, Ease::InOutBounce})
        EXPECT_NEAR(EaseValue(e, 0.5f), 0.5f, 1e-5) << int(e);
}

TEST(TweenEase, OutIsInMirrored) {
    // Out(t) = 1 - In(1 - t) for each family.
    const std::vector<std::pair<Ease, Ease>> pairs = {
        {Ease::InSine, Ease::OutSine},       {Ease::InQuad, Ease::OutQuad},
        {Ease::InCubic, Ease::OutCubic},     {Ease::InQuart, Ease::OutQuart},
        {Ease::InQuint, Ease::OutQuint},     {Ease::InExpo, Ease::OutExpo},
        {Ease::InCirc, Ease::OutCirc},       {Ease::InBack, Ease::OutBack},
        {Ease::InElastic, Ease::OutElastic}, {Ease::InBounce, Ease::OutBounce},
    };
    // For quad at 0.3, Out is 0.51 and In(0.7) is 0.49, which add up to 1.
    for (const auto& [in, out] : pairs)
        for (float t : {0.1f, 0.3f, 0.6f, 0.9f})
            EXPECT_NEAR(EaseValue(out, t), 1.0f - EaseValue(in, 1.0f - t), 1e-5)
                << int(out) << " at " << t;
}

}  // namespace
}  // namespace rk::engine
