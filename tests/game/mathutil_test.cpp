// The geometric tests of MathUtil, one table per operation.
#include "game/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rk {
namespace {

using engine::Vector3;
using M = MathUtil;

TEST(MathUtil, FlootEqualComparesWithinOneHundredThousandth) {
    struct Case {
        float a, b;
        bool equal;
    };
    const Case cases[] = {
        {1.0f, 1.000005f, true},   {1.0f, 1.0001f, false},
        {1.0f, 1.00001f, false},  // the float is just above 1 + 0.00001
        {-1.0f, -1.000005f, true}, {0.0f, 0.0f, true},
        {0.0f, 0.00002f, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::FlootEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(M::FlootEqual(c.b, c.a), c.equal) << c.b << " vs " << c.a;
    }
}

// Regression: the difference was taken in double, so pairs whose float difference rounds to
// 0.00001 or just below (while the exact one is just above) compared unequal.
TEST(MathUtil, FlootEqualTakesTheDifferenceInSinglePrecision) {
    // In exact arithmetic the two literals differ by 0.00001, right at the tolerance, so the
    // result hangs on how the subtraction is rounded. Widening either operand to double can flip
    // it.
    EXPECT_TRUE(M::FlootEqual(0.000003f, -0.000007f));
    EXPECT_TRUE(M::FlootEqual(-0.000007f, 0.000003f));
}

// The ground offsets 3 and 4 give 5. If the height difference of 12 were counted as well, the
// result would be 13, so the first line fails as soon as y enters the sum. The second line has
// height as its only difference.
TEST(MathUtil, DistanceXZIgnoresHeight) {
    EXPECT_FLOAT_EQ(M::GetDistanceXZ({0, 5, 0}, {3, -7, 4}), 5.0f);
    EXPECT_FLOAT_EQ(M::GetDistanceXZ({1, 0, 1}, {1, 9, 1}), 0.0f);
}

// Two rectangles overlap when, on both x and z, the distance of their centres is less than half
// the sum of their sizes. For sizes 2 and 1 that limit is 1.5, so 1.4 overlaps and 1.5 does not.
// One axis out of range is enough to fail, as with z = 1.6. In the last row the limit on x is (2 +
// 4.2) / 2 = 3.1, just above the distance 3. A rectangle of size 0 inside the other still
// overlaps.
TEST(MathUtil, RectWithRectIntersectIsStrict) {
    struct Case {
        Vector3 p2;
        float w2, h2;
        bool overlap;
    };
    // The first rectangle: centred at the origin, 2 by 2.
    const Case cases[] = {
        {{1.4f, 0, 0}, 1, 1, true},  {{1.5f, 0, 0}, 1, 1, false},  // edges touching
        {{0, 0, 1.5f}, 1, 1, false}, {{1.4f, 0, 1.6f}, 1, 1, false},
        {{0, 9, 1.4f}, 1, 1, true},  // height y is not looked at
        {{0, 0, 0}, 0, 0, true},     {{-3, 0, 0}, 4.2f, 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::RectWithRectIntersect({0, 0, 0}, 2, 2, c.p2, c.w2, c.h2), c.overlap)
            << c.p2.x << "," << c.p2.z;
    }
}

// The value is the cross product on the ground plane of the line's direction and the vector to the
// point. For the line from the origin to (1, 0, 0) this comes down to the point's z, so the sign
// gives the side and 0 means on the line. The point (5, 3, 0) gives 0 although it lies past the
// second point and above the plane: the line is endless and height is ignored.
TEST(MathUtil, MulptisTellsTheSideOfTheLine) {
    struct Case {
        Vector3 p;
        float expected;
    };
    const Case cases[] = {{{0, 0, 1}, 1}, {{0, 0, -2}, -2}, {{5, 3, 0}, 0}, {{-1, 0, 3}, 3}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(M::mulptis({0, 0, 0}, {1, 0, 0}, c.p), c.expected);
    }
}

// Segments meet when they share at least one point on the ground plane, end points included.
// Comparing bounding boxes is not enough: in the row where the boxes overlap, both ends of the
// second segment have z below x and so lie on the same side of the first. Side tests alone are not
// enough either, since collinear segments give 0 for each side whether they overlap or lie apart.
// Segments of zero length count as points.
TEST(MathUtil, CrossPointMeetsTouchingAndRejectsDisjoint) {
    struct Case {
        const char* what;
        Vector3 a, b, c, d;
        bool meet;
    };
    const Case cases[] = {
        {"crossing", {0, 0, 0}, {2, 0, 2}, {0, 0, 2}, {2, 0, 0}, true},
        {"shared end point only", {0, 0, 0}, {1, 0, 1}, {1, 0, 1}, {2, 0, 0}, true},
        {"T touch", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 0, 5}, true},
        {"parallel, disjoint", {0, 0, 0}, {2, 0, 0}, {0, 0, 1}, {2, 0, 1}, false},
        {"collinear, overlapping", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, true},
        {"collinear, apart", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, false},
        {"boxes overlap, segments miss", {0, 0, 0}, {2, 0, 2}, {2, 0, 0}, {1.5f, 0, 0.4f}, false},
        {"height ignored", {0, 5, 0}, {2, -5, 2}, {0, 0, 2}, {2, 9, 0}, true},
        {"degenerate on the other", {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {2, 0, 0}, true},
        {"degenerate beside the other", {1, 0, 1}, {1, 0, 1}, {0, 0, 0}, {2, 0, 0}, false},
        {"degenerate on the line, past the end", {3, 0, 0}, {3, 0, 0}, {0, 0, 0}, {2, 0, 0}, false},
        {"two equal points", {4, 0, 4}, {4, 0, 4}, {4, 0, 4}, {4, 0, 4}, true},
        {"two different points", {4, 0, 4}, {4, 0, 4}, {4, 0, 5}, {4, 0, 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer does not depend on which segment comes first or on their directions.
        EXPECT_EQ(M::CrossPoint(c.a, c.b, c.c, c.d), c.meet);
        EXPECT_EQ(M::CrossPoint(c.c, c.d, c.a, c.b), c.meet);
        // Reversing both segments flips the signs of the side products, which must leave the
        // answer as it is.
        EXPECT_EQ(M::CrossPoint(c.b, c.a, c.d, c.c), c.meet);
    }
}

// The rectangle is given by two opposite corners: leftTop has the smaller x and the larger z,
// rightBottom the larger x and the smaller z. Here that spans 0 to 10 on both axes. The flag
// decides only points lying exactly on an edge or corner; inside and outside points answer the
// same with both settings.
TEST(MathUtil, PointInRectAngleEdgesDependOnCanInLine) {
    struct Case {
        Vector3 p;
        bool withEdges, withoutEdges;
    };
    const Vector3 leftTop{0, 0, 10}, rightBottom{10, 0, 0};
    const Case cases[] = {
        {{5, 0, 5}, true, true},   {{0, 0, 5}, true, false},   {{5, 0, 10}, true, false},
        {{10, 0, 0}, true, false}, {{11, 0, 5}, false, false}, {{5, 0, -0.1f}, false, false},
        {{5, 99, 5}, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::IsPointInRectAngle(c.p, leftTop, rightBottom, true), c.withEdges)
            << c.p.x << "," << c.p.z;
        EXPECT_EQ(M::IsPointInRectAngle(c.p, leftTop, rightBottom, false), c.withoutEdges)
            << c.p.x << "," << c.p.z;
    }
}

// Four corners listed in order round the outline, in either direction. Listing them crosswise
// would describe a different, self-crossing shape.
struct Quad {
    Vector3 v0, v1, v2, v3;
};

// Edges and corners count as inside, and height is ignored. The diamond rows place the point level
// with corners, where a ray towards +x meets two edges at once and a plain count of crossings can
// go wrong: from (-2, 0, 0) it leaves through one corner, from (-6, 0, 0) it passes through two.
// The point (4, 0, 4) is in the diamond's bounding box, but 4 + 4 exceeds 5, so it is outside.
TEST(MathUtil, PointInQuadrilateral) {
    const Quad square{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    const Quad squareClockwise{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
    const Quad longStrip{{0, 0, 0}, {200, 0, 0}, {200, 0, 2}, {0, 0, 2}};
    const Quad diamond{{0, 0, -5}, {5, 0, 0}, {0, 0, 5}, {-5, 0, 0}};
    const Quad point{{3, 0, 3}, {3, 0, 3}, {3, 0, 3}, {3, 0, 3}};
    struct Case {
        const char* what;
        // A reference, so the quads must be declared before the table and outlive it.
        const Quad& q;
        Vector3 p;
        bool inside;
    };
    const Case cases[] = {
        {"square centre", square, {5, 0, 5}, true},
        {"square centre, corners the other way round", squareClockwise, {5, 0, 5}, true},
        {"60 units left of the square", square, {-60, 0, 5}, false},
        {"height ignored", square, {5, 7, 5}, true},
        {"above the square", square, {5, 0, 10.5f}, false},
        {"on the left edge", square, {0, 0, 5}, true},
        {"on the right edge", square, {10, 0, 5}, true},
        {"on a corner", square, {10, 0, 10}, true},
        // Regressions of a fixed 50-unit probe towards +x:
        {"45 units left: the probe met the near edge only", square, {-45, 0, 5}, false},
        {"far edge 180 units to the right", longStrip, {20, 0, 1}, true},
        {"ray through a corner, inside", diamond, {-2, 0, 0}, true},
        {"ray through two corners, outside", diamond, {-6, 0, 0}, false},
        {"outside the diamond, inside its box", diamond, {4, 0, 4}, false},
        {"degenerate quad, its point", point, {3, 0, 3}, true},
        {"degenerate quad, elsewhere", point, {3, 0, 4}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::isPointInRect(c.p, c.q.v0, c.q.v1, c.q.v2, c.q.v3), c.inside) << c.what;
    }
}

// The circle touches when the nearest point of the segment is no farther from the centre than the
// radius, with equality counting. Beyond an end, the nearest point is that end: from (11, 0, 1) to
// (10, 0, 0) is about 1.414, so radius 1.5 reaches it and 1.4 does not. A negative radius never
// touches in this table, even with the centre on the segment.
TEST(MathUtil, CircleAgainstSegment) {
    struct Case {
        const char* what;
        Vector3 start, end, center;
        float radius;
        bool touches;
    };
    const Vector3 s{0, 0, 0}, e{10, 0, 0};
    const Vector3 p{3, 0, 3};
    // In the nearly degenerate rows the choice of end point decides the result. The centre at x =
    // 4.02 is 1.02 from p but only 0.99 from this point, so with radius 1 a true nearest-point
    // test would answer true, while the expected false shows that the segment is treated as its
    // start alone.
    const Vector3 nearlyP{3.03f, 0, 3};  // 0.03 from p: shorter than sqrt(0.001)
    const Case cases[] = {
        {"touching the side", s, e, {5, 0, 2}, 2, true},
        {"just off the side", s, e, {5, 0, 2.1f}, 2, false},
        {"past the start, out of reach", s, e, {-1.5f, 0, 0}, 1, false},
        {"past the start, reaching it", s, e, {-1.5f, 0, 0}, 1.5f, true},
        {"past the end, reaching it", s, e, {11, 0, 1}, 1.5f, true},
        {"past the end, out of reach", s, e, {11, 0, 1}, 1.4f, false},
        {"reversed segment", e, s, {5, 0, -1}, 1, true},
        {"height ignored", s, e, {5, 9, 1}, 1, true},
        {"negative radius", s, e, {5, 0, 0}, -1, false},
        {"start = end, within reach", p, p, {3, 0, 4}, 1, true},
        {"start = end, out of reach", p, p, {3, 0, 4.01f}, 1, false},
        {"nearly degenerate: only the start counts", p, nearlyP, {4.02f, 0, 3}, 1, false},
        {"nearly degenerate, start within reach", p, nearlyP, {3.99f, 0, 3}, 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::IsIntersectWithSegment(c.start, c.end, c.center, c.radius), c.touches)
            << c.what;
    }
}

// A point `dist` from the origin, `deg` degrees from +z towards +x.
Vector3 At(float deg, float dist) {
    float rad = deg * M::Deg2Rad;
    return {dist * std::sin(rad), 0, dist * std::cos(rad)};
}

TEST(MathUtil, CircleAgainstRingSector) {
    struct Case {
        const char* what;
        Vector3 center;
        float radius;
        bool touches;
    };
    // Facing +z, 90 degrees wide, between 2 and 10 from the origin.
    const Case cases[] = {
        {"inside", {0, 0, 5}, 0.5f, true},
        {"within reach of the outer arc", {0, 0, 10.4f}, 0.5f, true},
        {"beyond the outer arc", {0, 0, 11}, 0.5f, false},
        {"inside the inner hole", {0, 0, 1}, 0.5f, false},
        {"behind", {0, 0, -5}, 0.5f, false},
        {"centre outside, touching the right edge", {6, 0, 5}, 1, true},
        {"centre outside, clear of the right edge", {6, 0, 5}, 0.5f, false},
        {"centre outside, touching the left edge", {-6, 0, 5}, 1, true},
        {"centre just inside the angle", At(44, 5), 0.01f, true},
        {"centre just outside the angle", At(47, 5), 0.01f, false},
        {"height ignored", {0, 40, 5}, 0.5f, true},
        {"negative radius", {0, 0, 5}, -0.5f, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::IsCircleWithSector({0, 0, 0}, 2, 10, {0, 0, 1}, 90, c.center, c.radius),
                  c.touches)
            << c.what;
    }
    // At 360 degrees the half-angle is 180, so the circle straight behind, which the 90 degree
    // sector rejects, now counts.
    EXPECT_TRUE(M::IsCircleWithSector({0, 0, 0}, 2, 10, {0, 0, 1}, 360, {0, 0, -5}, 0.5f))
        << "a full circle";
}

// A circle centred on the sector's own centre has no direction to compare with dir, so only the
// distance may decide. The zero vector and the vertical one, which have no heading on the ground,
// must therefore not change the result. At distance 0 the circle reaches out as far as its radius:
// 0.5 meets an inner radius of 0.5 but not one of 0.6.
TEST(MathUtil, CircleOnTheSectorCentreIsInForAnyDirection) {
    const Vector3 dirs[] = {{0, 0, 1}, {1, 0, 0}, {-3, 0, -4}, {0, 1, 0}, {0, 0, 0}};
    for (Vector3 dir : dirs) {
        EXPECT_TRUE(M::IsCircleWithSector({2, 0, 2}, 0, 10, dir, 30, {2, 0, 2}, 0.1f))
            << dir.x << "," << dir.y << "," << dir.z;
        EXPECT_TRUE(M::IsCircleWithSector({2, 0, 2}, 0.5f, 10, dir, 30, {2, 0, 2}, 0.5f));
        EXPECT_FALSE(M::IsCircleWithSector({2, 0, 2}, 0.6f, 10, dir, 30, {2, 0, 2}, 0.5f))
            << "the ring's hole excludes it";
    }
}

TEST(MathUtil, CircleAgainstTurnedRectangle) {
    struct Case {
        const char* what;
        Vector3 rectCenter, dir, extends, center;
        float radius;
        bool touches;
    };
    // Half-width 1 across, half-length 3 along dir.
    const Vector3 o{0, 0, 0}, fwd{0, 0, 1}, right{1, 0, 0}, ext{1, 0, 3};
    // The negative rows need a check of their own. A half-width of -1 plus radius 1 is 0, which
    // equals the projected distance, so comparing sums alone would report a touch where false is
    // expected. The height row tilts dir upwards and still measures 2.9 along +z, so the y of dir
    // has to be dropped before it is normalised.
    const Case cases[] = {
        {"centre", o, fwd, ext, {0, 0, 0}, 0, true},
        {"touching the far end", o, fwd, ext, {0, 0, 3.5f}, 0.5f, true},
        {"past the far end", o, fwd, ext, {0, 0, 3.6f}, 0.5f, false},
        {"touching the side", o, fwd, ext, {1.5f, 0, 0}, 0.5f, true},
        {"past the side", o, fwd, ext, {1.6f, 0, 0}, 0.5f, false},
        // 0.85 from the corner, radius 0.65: the projections overlap, the circle does not.
        {"near a corner, by projections", o, fwd, ext, {1.6f, 0, 3.6f}, 0.65f, true},
        {"turned along x: along", o, right, ext, {3.4f, 0, 0}, 0.5f, true},
        {"turned along x: across", o, right, ext, {0, 0, 3.4f}, 0.5f, false},
        {"moved centre", {10, 0, 10}, fwd, ext, {10, 0, 12}, 0, true},
        {"moved centre, origin far", {10, 0, 10}, fwd, ext, {0, 0, 0}, 0.5f, false},
        {"height ignored", {0, 5, 0}, {0, 3, 1}, ext, {0, 50, 2.9f}, 0, true},
        {"negative half-length", o, fwd, {1, 0, -3}, {0, 0, 0}, 1, false},
        {"negative half-width", o, fwd, {-1, 0, 3}, {0, 0, 0}, 1, false},
        {"negative radius", o, fwd, ext, {0, 0, 0}, -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::IsCircleWithRectangle(c.rectCenter, c.dir, c.extends, c.center, c.radius),
                  c.touches)
            << c.what;
    }
}

// The area is half the length of the cross product of two edges, and height counts here. In the
// third row the edges (3, 4, 0) and (0, 0, 5) are perpendicular and both 5 long, which gives 12.5.
// Flat triangles must give 0 and not an undefined number.
TEST(MathUtil, TriangleAreaInThreeDimensions) {
    struct Case {
        Vector3 p0, p1, p2;
        float area;
    };
    const Case cases[] = {
        {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, 6},     {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.5f},
        {{1, 2, 3}, {4, 6, 3}, {1, 2, 8}, 12.5f}, {{0, 0, 0}, {2, 0, 0}, {1, 0, 1}, 1},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 0},  // collinear
        {{5, 5, 5}, {5, 5, 5}, {1, 2, 3}, 0},  // two corners equal
    };
    for (const auto& c : cases) {
        // The tolerance grows with the area, from 0.001 for a flat triangle to 0.0135 for 12.5.
        // The next line passes the corners in rotated order, which must not change the area.
        EXPECT_NEAR(M::TriangleArea(c.p0, c.p1, c.p2), c.area, 1e-3f * (1 + c.area));
        EXPECT_NEAR(M::TriangleArea(c.p2, c.p0, c.p1), c.area, 1e-3f * (1 + c.area));
    }
}

// The angle is unsigned, from 0 to 180, and the same in both orders; the length of the vectors
// does not matter, as (1, 0, 1) against (3, 0, 3) shows. The 0.1 degree row proves that small
// angles collapse to 0, because returning 0.1 would miss the expected 0 by more than the tolerance
// of 0.05.
TEST(MathUtil, AngleBetweenDirections) {
    struct Case {
        Vector3 a, b;
        float degrees;
    };
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, 90},   {{0, 0, 1}, {-1, 0, 0}, 90},  // unsigned
        {{0, 0, 1}, {0, 0, -1}, 180}, {{1, 0, 0}, {-1, 0, 0}, 180},
        {{1, 0, 0}, {1, 0, 1}, 45},   {{1, 0, 1}, {3, 0, 3}, 0},
        {{0, 0, 1}, At(170, 1), 170}, {{0, 0, 1}, At(0.1f, 1), 0},  // below the 0.16 floor
        {{0, 0, 1}, At(1, 1), 1},     {{0, 0, 1}, {0, 1, 1}, 45},  // tilted: angle of the rotations
        {{0, 0, 1}, {0, 1, 0}, 90},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(M::GetAngle(c.a, c.b), c.degrees, 0.05f)
            << c.a.x << "," << c.a.z << " to " << c.b.x << "," << c.b.z;
        EXPECT_NEAR(M::GetAngle(c.b, c.a), c.degrees, 0.05f);
    }
}

// Both functions move the angle by 360 once at most, so large inputs stay out of range: 800
// becomes 440, not 80. The outer one acts beyond 360 either way and the inner one beyond 180, with
// the limits themselves left alone, so 180 stays 180 and -181 becomes 179. The inner one works on
// the raw input: 600 gives 240, whereas taking the outer step first would lead on to -120.
TEST(MathUtil, RestrictAngleTakesOneStepEachWay) {
    struct Case {
        float in, outer, inner;
    };
    const Case cases[] = {
        {-400, -40, -40}, {800, 440, 440},   {-800, -440, -440}, {370, 10, 10},
        {360, 360, 0},    {-360, -360, 0},   {200, 200, -160},   {-200, -200, 160},
        {540, 180, 180},  {600, 240, 240},   {-600, -240, -240}, {180, 180, 180},
        {0, 0, 0},        {-181, -181, 179},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(M::RestrictAngle(c.in), c.outer) << c.in;
        EXPECT_FLOAT_EQ(M::RestrictInnerAngle(c.in), c.inner) << c.in;
    }
}

// The sector and angle rows above build their points with Deg2Rad, so a wrong value there would
// shift them along with the code under test. This comparison with literals catches that.
TEST(MathUtil, Constants) {
    EXPECT_FLOAT_EQ(M::PI, 3.1415927f);
    EXPECT_FLOAT_EQ(M::Deg2Rad, 0.017453292f);
    EXPECT_FLOAT_EQ(M::EPSILON, 0.001f);
}

}  // namespace
}  // namespace rk
