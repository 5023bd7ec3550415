// The entity queries of MathUtil: which ids they keep, their order, and the outline drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "engine/Engine.h"
#include "game/MathUtil.h"

namespace rk {
namespace {

using engine::Vector3;
using M = MathUtil;
using Ids = M::IdList;

// A point `dist` from the origin, `deg` degrees from +z towards +x.
Vector3 At(float deg, float dist) {
    float rad = deg * M::Deg2Rad;
    return {dist * std::sin(rad), 0, dist * std::cos(rad)};
}

class MathUtilQueries : public ::testing::Test {
protected:
    engine::Engine engine{engine::Engine::Options{}};
};

TEST_F(MathUtilQueries, InRangeUsesThreeDimensionalDistance) {
    const M::EntityMap target = {
        {1, {3, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 2, 0}}, {4, {0, 0, 0}}, {5, {10, 0, 0}},
    };
    struct Case {
        float radius;
        Ids expected;
    };
    const Case cases[] = {
        {3, {4, 2, 3, 1}},
        {2.999f, {4, 2, 3}},
        {0, {4}},  // radius 0 keeps what stands exactly at pos
        {-1, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::GetEntitiesInRange(target, {0, 0, 0}, {0, 0, 1}, c.radius), c.expected)
            << c.radius;
        EXPECT_EQ(M::GetEntitiesInRange(target, {0, 0, 0}, {0, 0, -1}, c.radius), c.expected)
            << "dir is not used";
    }
    EXPECT_TRUE(M::GetEntitiesInRange({}, {0, 0, 0}, {0, 0, 1}, 100).empty());
}

TEST_F(MathUtilQueries, EqualDistancesAreAllKeptInIdOrder) {
    const M::EntityMap target = {{7, {1, 0, 0}}, {3, {0, 0, 1}}, {5, {-1, 0, 0}}, {9, {0, 0, 2}}};
    EXPECT_EQ(M::GetEntitiesInRange(target, {0, 0, 0}, {}, 5), (Ids{3, 5, 7, 9}));
    EXPECT_EQ(M::GetEntitiesInSector(target, {0, 0, 0}, {0, 0, 1}, 5, 360, 0), (Ids{3, 5, 7, 9}));
}

TEST_F(MathUtilQueries, InSectorKeepsTheRingAndTheAngleWithBodyAllowance) {
    // Facing +z, 90 degrees wide, between 1 and 10. A body of radius 0.5 seen from 6 units
    // spans asin(0.5 / 6) = 4.78 degrees.
    const M::EntityMap target = {
        {1, {0, 0, 5}},     // straight ahead
        {2, {0, 0, 0.5f}},  // inside the inner radius
        {3, {0, 0, 11}},    // beyond the radius
        {4, {0, 0, -5}},    // behind
        {5, At(49, 6)},     // 49 - 4.78 <= 45: in by its allowance
        {6, At(50.5f, 6)},  // 50.5 - 4.78 > 45: out
        {8, {0, 3, 4}},     // 36.9 degrees up: the angle is three-dimensional
        {9, {0, 0, 10}},    // on the radius
        {10, {0, 0, 1}},    // on the inner radius
        {11, At(-49, 6)},   // the other side
    };
    EXPECT_EQ(M::GetEntitiesInSector(target, {0, 0, 0}, {0, 0, 1}, 10, 90, 1),
              (Ids{10, 1, 8, 5, 11, 9}));
    // Moved and turned: the same layout round (100, 0, 100) facing +x.
    M::EntityMap turned;
    for (const auto& [id, p] : target) turned[id] = Vector3(100 + p.z, p.y, 100 - p.x);
    EXPECT_EQ(M::GetEntitiesInSector(turned, {100, 0, 100}, {2, 0, 0}, 10, 90, 1),
              (Ids{10, 1, 8, 5, 11, 9}));
}

TEST_F(MathUtilQueries, InSectorPassesWhatIsCloserThanTheBodyRadius) {
    const M::EntityMap target = {{1, {0, 0, -0.3f}}, {2, {0, 0, 0}}, {3, {0, 0, -0.6f}}};
    EXPECT_EQ(M::GetEntitiesInSector(target, {0, 0, 0}, {0, 0, 1}, 10, 10, 0), (Ids{2, 1}));
    EXPECT_EQ(M::GetEntitiesInSector(target, {0, 0, 0}, {0, 0, 0}, 10, 10, 0), (Ids{2, 1, 3}))
        << "without a direction every angle reads 0";
}

// The strip: 2 wide, 10 long, in front of the origin along +z, i.e. x in [-1, 1], z in [0, 10].
TEST_F(MathUtilQueries, FrontLineKeepsTheStripInFront) {
    const M::EntityMap target = {
        {1, {0, 0, 5}},  {2, {0.5f, 0, 9}}, {3, {1.5f, 0, 5}}, {4, {0, 0, -1}},
        {5, {0, 0, 11}}, {6, {-45, 0, 5}},  {7, {0, 30, 2}},  // height is not looked at
    };
    struct Case {
        float offsetX, offsetY;
        Ids expected;
    };
    const Case cases[] = {
        {0, 0, {1, 2, 7}},
        {2, 0, {1, 3, 2, 7}},  // 4 wide
        {0, 2, {1, 2, 5, 7}},  // 12 long
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            M::GetEntitiesFrontLine_Rect(target, {0, 0, 0}, {0, 0, 1}, 10, 2, c.offsetX, c.offsetY),
            c.expected)
            << c.offsetX << "," << c.offsetY;
    }
}

TEST_F(MathUtilQueries, FrontLineAlongXReachesBeyondFiftyUnits) {
    // Regression: with a 50-unit probe, points deep inside a long strip along +x were missed and
    // points just behind it were kept.
    const M::EntityMap target = {{1, {30, 0, 0}},
                                 {2, {60, 0, 0.5f}},
                                 {3, {-10, 0, 0}},
                                 {4, {99, 0, -0.9f}},
                                 {5, {101, 0, 0}}};
    EXPECT_EQ(M::GetEntitiesFrontLine_Rect(target, {0, 0, 0}, {1, 0, 0}, 100, 2, 0, 0),
              (Ids{1, 2, 4}));
}

TEST_F(MathUtilQueries, FrontLineDrawsItsOutline) {
    M::GetEntitiesFrontLine_Rect({}, {0, 0, 0}, {0, 0, 1}, 10, 2, 0, 0);
    const auto& lines = engine.GetDebugDraw().Lines();
    ASSERT_EQ(lines.size(), 5u);
    const Vector3 a{-1, 0, 0}, b{1, 0, 0}, c{-1, 0, 10}, d{1, 0, 10};
    const std::pair<Vector3, Vector3> expected[] = {
        {{0, 0, 0}, a}, {{0, 0, 0}, b}, {a, c}, {b, d}, {c, d}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i].start, expected[i].first) << i;
        EXPECT_EQ(lines[i].end, expected[i].second) << i;
        EXPECT_EQ(lines[i].color, engine::Color::Red());
        EXPECT_FLOAT_EQ(lines[i].duration, 2.0f);
    }
}

// Results large enough for the radix sort come out as a comparison sort would order them.
TEST_F(MathUtilQueries, LargeResultsAreOrderedByDistanceThenMapOrder) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> grid(-20, 20);  // whole numbers: many equal distances
    std::uniform_real_distribution<float> spread(-30.0f, 30.0f);
    M::EntityMap target;
    for (int32_t id = -500; id < 1500; ++id) {
        Vector3 p = id % 2
                        ? Vector3(static_cast<float>(grid(rng)), 0, static_cast<float>(grid(rng)))
                        : Vector3(spread(rng), spread(rng) * 0.1f, spread(rng));
        target.emplace(id, p);
    }
    const Vector3 pos{1, 0, -2};
    std::vector<std::pair<float, int32_t>> expected;
    for (const auto& [id, p] : target) {
        float d = Vector3::Distance(pos, p);
        if (d <= 25.0f) expected.push_back({d, id});
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Ids expectedIds;
    for (const auto& e : expected) expectedIds.push_back(e.second);
    ASSERT_GT(expectedIds.size(), 1000u);
    EXPECT_EQ(M::GetEntitiesInRange(target, pos, {}, 25.0f), expectedIds);
    EXPECT_EQ(M::GetEntitiesInSector(target, pos, {0, 0, 1}, 25.0f, 360.0f, 0.0f), expectedIds);
}

TEST_F(MathUtilQueries, SortByDistanceOrdersInPlace) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const M::EntityMap target = {{10, {3, 0, 0}},   {20, {1, 0, 0}},  {30, {2, 0, 0}},
                                 {40, {nan, 0, 0}}, {50, {0, -1, 0}}, {60, {0, 0, 2}}};
    struct Case {
        const char* what;
        Ids in, out;
    };
    const Case cases[] = {
        {"distances 3, 1, 2", {10, 20, 30}, {20, 30, 10}},
        {"three-dimensional distance", {10, 50}, {50, 10}},
        {"equal distances keep their order", {60, 30}, {60, 30}},
        {"equal distances keep their order, reversed", {30, 60}, {30, 60}},
        {"ids not in the map go last", {99, 10, 20, 98}, {20, 10, 99, 98}},
        {"an undefined distance goes last", {40, 10, 20}, {20, 10, 40}},
        {"empty", {}, {}},
        {"repeated id", {10, 20, 10}, {20, 10, 10}},
    };
    for (const auto& c : cases) {
        Ids ids = c.in;
        M::SortByDistance({0, 0, 0}, ids, target);
        EXPECT_EQ(ids, c.out) << c.what;
    }
}

}  // namespace
}  // namespace rk
