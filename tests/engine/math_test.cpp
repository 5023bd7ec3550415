/*
 * Checks the vector, rect, color and quaternion helpers against values worked out by hand. Results
 * that are exact in float are compared directly; rotations go through trigonometry and are
 * compared with a tolerance. The quaternion tests look at where a rotation sends the axes, or at
 * the angle between two rotations, and not at raw components, because q and -q stand for the same
 * rotation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Math.h"
#include "vector_expect.h"

namespace rk::engine {
namespace {

TEST(Math, VectorBasics) {
    Vector3 a{1, 2, 3}, b{4, 5, 6};
    EXPECT_EQ(a + b, Vector3(5, 7, 9));
    EXPECT_FLOAT_EQ(Vector3::Dot(a, b), 32.0f);
    EXPECT_EQ(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).Magnitude(), 5.0f);
    ExpectNear(Vector3(0, 0, 9).Normalized(), Vector3::Forward());
    // A zero vector has no direction and stays zero instead of turning into NaN through a division
    // by zero.
    EXPECT_EQ(Vector3::Zero().Normalized(), Vector3::Zero());
    EXPECT_FLOAT_EQ(Vector2::Distance({0, 0}, {3, 4}), 5.0f);
    EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);  // clamped
    EXPECT_EQ(Vector3::LerpUnclamped({0, 0, 0}, {1, 1, 1}, 2.0f), Vector3(2, 2, 2));
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
}

TEST(Math, RectEdgesAndContains) {
    Rect r{10, 20, 30, 40};
    EXPECT_FLOAT_EQ(r.xMax(), 40);
    EXPECT_FLOAT_EQ(r.yMax(), 60);
    // Half the size added to the corner: 10 + 15 and 20 + 20.
    EXPECT_EQ(r.center(), Vector2(25, 40));
    EXPECT_TRUE(r.Contains({10, 20}));
    EXPECT_FALSE(r.Contains({40, 30}));  // max edge exclusive
    EXPECT_FALSE(r.Contains({9.9f, 30}));
}

// Left-handed, Y up: +90 about Y turns forward into right; +90 about X turns up into forward.
TEST(Math, QuaternionRotatesByLeftHandedConvention) {
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right());
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Up(), Vector3::Forward());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up());
    // Z first, then X, then Y.
    Quaternion q = Quaternion::Euler(30, 40, 50);
    // The rightmost factor of a quaternion product acts first, so the factors are written in the
    // reverse of the order in which they turn.
    Quaternion composed = Quaternion::AngleAxis(40, Vector3::Up()) *
                          Quaternion::AngleAxis(30, Vector3::Right()) *
                          Quaternion::AngleAxis(50, Vector3::Forward());
    EXPECT_NEAR(Quaternion::Angle(q, composed), 0.0f, 0.01f);
    ExpectNear(Quaternion::Inverse(q) * (q * Vector3(1, 2, 3)), Vector3(1, 2, 3));
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::Euler(0, 90, 0)), 90.0f,
                0.01f);
}

struct EulerCase {
    Vector3 in;
    Vector3 expected;  // as read back, in [0, 360)
};

TEST(Math, EulerRoundTrip) {
    const EulerCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{45, 0, 0}, {45, 0, 0}},
        {{0, 270, 0}, {0, 270, 0}},
        {{0, 0, 359}, {0, 0, 359}},
        {{80, 170, 260}, {80, 170, 260}},
        {{370, 0, 0}, {10, 0, 0}},
        {{100, 0, 0}, {80, 180, 180}},  // same rotation, X folded into [-90, 90]
        {{90, 30, 0}, {90, 30, 0}},     // gimbal lock: Y keeps the angle, Z is 0
    };
    // Angles come back wrapped, -10 as 350 and 370 as 10. An X of 100 lies past 90 and reads as
    // 180 - 100 = 80, with Y and Z both turned by 180.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        Quaternion q = Quaternion::Euler(c.in);
        Vector3 back = q.EulerAngles();
        ExpectNear(back, c.expected, 0.02f);
        // Different angles can describe one rotation, so the angles read back must also rebuild
        // the original.
        EXPECT_NEAR(Quaternion::Angle(q, Quaternion::Euler(back)), 0.0f, 0.05f);
        // The tolerance above would accept -0.01 for 0; this loop holds the range strictly.
        for (float v : {back.x, back.y, back.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
    }
}

struct LookCase {
    Vector3 forward;
    Vector3 up;
    Vector3 expectedForward;  // where +Z lands
    Vector3 expectedUp;       // where +Y lands
};

TEST(Math, LookRotationFacesForwardAndKeepsUp) {
    // About 0.7071, the size of each component of a unit vector halfway between two axes.
    const float h = std::sqrt(0.5f);
    const LookCase cases[] = {
        {{0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}},
        {{3, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -2}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-1, 0, -1}, {0, 1, 0}, {-h, 0, -h}, {0, 1, 0}},
        {{0, 1, 1}, {0, 1, 0}, {0, h, h}, {0, h, -h}},  // tilted up: +Y leans back
        {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}},   // another up axis
        {{0, 5, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, -1}},  // along up: shortest turn from +Z
        {{0, -1, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}},  // zero: identity
    };
    // The forward vectors need not have unit length. For (0, 1, 1) forward becomes (0, h, h);
    // taking that part out of the up vector leaves (0, 0.5, -0.5), which normalizes to (0, h, -h).
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forward.x << "," << c.forward.y << "," << c.forward.z);
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        ExpectNear(q * Vector3::Forward(), c.expectedForward);
        ExpectNear(q * Vector3::Up(), c.expectedUp);
        // The dot product with itself is the squared length, so this checks for a unit quaternion.
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    }
    EXPECT_NEAR(Quaternion::Angle(Quaternion::LookRotation({1, 0, 0}), Quaternion::Euler(0, 90, 0)),
                0.0f, 0.05f);
}

}  // namespace
}  // namespace rk::engine
