// The cut-out mesh builders: vertex and triangle orders, positions and texture coordinates of
// the rounded rectangle, the polygon and the moved-corner quads, and their edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/VertexHelper.h"
#include "ui/UGUIExTools.h"

namespace rk::test {
namespace {

using engine::Color;
using engine::Rect;
using engine::Vector2;
using engine::Vector4;
using engine::VertexHelper;

// Calls the mesh builders directly on a VertexHelper, with no canvas, and compares the stored
// vertices and indices with values worked out by hand. The rounded rectangle is checked as twelve
// base vertices followed by four arcs, the polygon as a fan around its vertex 0, and the
// moved-corner shapes as quads of two triangles. Triangle order matters as much as position, since
// the index lists are compared exactly. The rounded-rectangle builder also leaves its size and
// pivot in static fields of UGUIExTools, which describe the latest call and are therefore read
// right after it.
constexpr float kEps = 1e-4f;
// Pi / 180, which turns degrees into radians for std::sin and std::cos.
constexpr float kDeg = 0.017453292f;

void ExpectNear(Vector2 actual, Vector2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
}

// An empty mesh passes this check, so the tests that use it compare the vertex count as well.
void ExpectAllFinite(const VertexHelper& vh) {
    for (const auto& v : vh.vertices()) {
        EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
        EXPECT_TRUE(std::isfinite(v.uv.x) && std::isfinite(v.uv.y));
    }
}

// Returns the indices in stored order, so a comparison also fixes the winding and the starting
// vertex: {0, 1, 9} does not equal {1, 9, 0}. Nothing checks t here; it must lie below
// currentIndexCount() / 3.
std::vector<uint32_t> Triangle(const VertexHelper& vh, int t) {
    const auto& ix = vh.indices();
    return {ix[size_t(t * 3)], ix[size_t(t * 3 + 1)], ix[size_t(t * 3 + 2)]};
}

// Expected sizes for a requested segment count. With n segments in use there are 12 base vertices
// plus n - 1 per corner, and 10 triangles for the cross plus n per corner. For n = 9 that gives 12
// + 32 = 44 vertices and 10 + 36 = 46 triangles.
struct SegmentCase {
    int segments;
    int vertices;
    int triangles;
};

class RoundCornerCounts : public ::testing::TestWithParam<SegmentCase> {};

// Below 2 segments the corner fans would name vertices that were never added: 2 is used.
TEST_P(RoundCornerCounts, VertexAndTriangleCountsAndEveryIndexExists) {
    const SegmentCase c = GetParam();
    VertexHelper vh;
    UGUIExTools::RoundCornerTextureHelper(vh, Rect(-50, -25, 100, 50), Vector4(10, 10, 10, 10),
                                          c.segments, Color::White(), Rect(0, 0, 1, 1));
    EXPECT_EQ(vh.currentVertCount(), c.vertices);
    EXPECT_EQ(vh.currentIndexCount(), c.triangles * 3) << "no triangle refused";
    for (uint32_t i : vh.indices()) EXPECT_LT(int(i), vh.currentVertCount());
}

// The requests 1, 0 and -7 give the same mesh as 2. At the other end 1 << 30 is cut to 1024
// segments, hence 1023 inner vertices and 1024 triangles per corner.
INSTANTIATE_TEST_SUITE_P(Segments, RoundCornerCounts,
                         ::testing::Values(SegmentCase{9, 44, 46}, SegmentCase{2, 16, 18},
                                           SegmentCase{3, 20, 22}, SegmentCase{1, 16, 18},
                                           SegmentCase{0, 16, 18}, SegmentCase{-7, 16, 18},
                                           SegmentCase{1 << 30, 12 + 4 * 1023, 10 + 4 * 1024}));

TEST(RoundCorner, BaseVerticesFollowTheTableAndMapIntoTheUvRect) {
    VertexHelper vh;
    // Four different radii make a mix-up of corners visible. The Vector4 holds them as top-left,
    // top-right, bottom-left, bottom-right.
    const float r0 = 10, r1 = 20, r2 = 5, r3 = 8;
    const Rect uvRect(0.1f, 0.2f, 0.5f, 0.4f);
    UGUIExTools::RoundCornerTextureHelper(vh, Rect(-50, -25, 100, 50), Vector4(r0, r1, r2, r3), 9,
                                          Color::White(), uvRect);
    const float L = -50, R = 50, B = -25, T = 25, w = 100, h = 50;
    // Vertices 0 to 7 go clockwise round the outline, starting on the top edge, and 8 to 11 are
    // the arc centres, also clockwise. So 10 is the bottom-right centre and 11 the bottom-left
    // one, unlike the order of the radii.
    const Vector2 pos[12] = {{L + r0, T},      {R - r1, T},      {R, T - r1},
                             {R, B + r3},      {R - r3, B},      {L + r2, B},
                             {L, B + r2},      {L, T - r0},      {L + r0, T - r0},
                             {R - r1, T - r1}, {R - r3, B + r3}, {L + r2, B + r2}};
    for (int i = 0; i < 12; ++i) {
        const auto& v = vh.vertices()[size_t(i)];
        ExpectNear(v.position, pos[i], "position of base vertex " + std::to_string(i));
        // The position is first scaled to 0..1 within the rect and then placed in uvRect. Vertex 0
        // at (-40, 25) becomes (0.1, 1), and its uv is (0.1 + 0.5 * 0.1, 0.2 + 0.4 * 1) = (0.15,
        // 0.6).
        const Vector2 norm{(pos[i].x - L) / w, (pos[i].y - B) / h};
        ExpectNear(v.uv, {uvRect.x + uvRect.width * norm.x, uvRect.y + uvRect.height * norm.y},
                   "uv of base vertex " + std::to_string(i));
    }
    // The rect is centred on the origin, so both pivot fields are 0.5 here. The lower-left pivot
    // test below tells the two apart.
    EXPECT_FLOAT_EQ(UGUIExTools::_oneMinusPy, 0.5f);
    EXPECT_FLOAT_EQ(UGUIExTools::_oneMinusPx, 0.5f);
    EXPECT_FLOAT_EQ(UGUIExTools::width, 100);
    EXPECT_FLOAT_EQ(UGUIExTools::height, 50);
}

TEST(RoundCorner, ArcsRunCornerByCornerFromTheirStartingEnds) {
    VertexHelper vh;
    const int n = 9;
    const float r0 = 10, r1 = 20, r2 = 5, r3 = 8;
    UGUIExTools::RoundCornerTextureHelper(vh, Rect(-50, -25, 100, 50), Vector4(r0, r1, r2, r3), n,
                                          Color::White(), Rect(0, 0, 1, 1));
    // Nine segments split the 90 degree corner into steps of 10 degrees. The arc's two ends are
    // base vertices already, so just the inner points k = 1 to 8 are added. The first one at the
    // top-left is (-40 - 10 cos 10°, 15 + 10 sin 10°), about (-49.85, 16.74).
    const float a = 10 * kDeg, s = std::sin(a), c = std::cos(a);
    struct Arc {
        Vector2 centre;
        float r;
        Vector2 first;  // the point at k = 1
    };
    const Arc arcs[4] = {
        {{-40, 15}, r0, {-40 - c * r0, 15 + s * r0}},    // top-left, from the left end up
        {{30, 5}, r1, {30 + s * r1, 5 + c * r1}},        // top-right, from the top rightwards
        {{-45, -20}, r2, {-45 - s * r2, -20 - c * r2}},  // bottom-left, from the bottom left
        {{42, -17}, r3, {42 + c * r3, -17 - s * r3}},    // bottom-right, from the right down
    };
    for (int corner = 0; corner < 4; ++corner) {
        // Arc vertices follow the 12 base ones in blocks of n - 1, so the corners start at 12, 20,
        // 28 and 36. The blocks keep the order of the radii, with bottom-left before bottom-right.
        const int first = 12 + corner * (n - 1);
        ExpectNear(vh.vertices()[size_t(first)].position, arcs[corner].first,
                   "first arc vertex of corner " + std::to_string(corner));
        // Every arc vertex lies on its circle, the last one at 80 degrees.
        for (int k = 0; k < n - 1; ++k) {
            const Vector2 p = vh.vertices()[size_t(first + k)].position;
            EXPECT_NEAR(std::hypot(p.x - arcs[corner].centre.x, p.y - arcs[corner].centre.y),
                        arcs[corner].r, kEps);
        }
    }
}

TEST(RoundCorner, TrianglesAreTheCrossThenTheFourCornerFans) {
    VertexHelper vh;
    const int n = 4;
    UGUIExTools::RoundCornerTextureHelper(vh, Rect(-50, -25, 100, 50), Vector4(10, 10, 10, 10), n,
                                          Color::White(), Rect(0, 0, 1, 1));
    using T = std::vector<uint32_t>;
    // The first ten triangles are pairs for the top, right, bottom and left strips and then the
    // centre. Each corner fan lists its two end triangles first, joining the arc to the base
    // vertices, and then the inner ones. With n = 4 each arc has three vertices, 12 to 14 for the
    // top-left. The triangles wind clockwise with y up.
    const std::vector<T> expected = {
        {0, 1, 9},
        {9, 8, 0},
        {9, 2, 3},
        {3, 10, 9},
        {11, 10, 4},
        {4, 5, 11},
        {7, 8, 11},
        {11, 6, 7},
        {8, 9, 10},
        {10, 11, 8},
        // top-left (12, n + 10, 7, 0, 8)
        {7, 12, 8},
        {14, 0, 8},
        {12, 13, 8},
        {13, 14, 8},
        // top-right (n + 11, 2n + 9, 1, 2, 9)
        {1, 15, 9},
        {17, 2, 9},
        {15, 16, 9},
        {16, 17, 9},
        // bottom-left (2n + 10, 3n + 8, 5, 6, 11)
        {5, 18, 11},
        {20, 6, 11},
        {18, 19, 11},
        {19, 20, 11},
        // bottom-right (3n + 9, 4n + 7, 3, 4, 10)
        {3, 21, 10},
        {23, 4, 10},
        {21, 22, 10},
        {22, 23, 10},
    };
    // Has to stop the test on a mismatch, because Triangle() below reads the indices unchecked.
    ASSERT_EQ(vh.currentIndexCount(), int(expected.size() * 3));
    for (size_t t = 0; t < expected.size(); ++t)
        EXPECT_EQ(Triangle(vh, int(t)), expected[t]) << "triangle " << t;
}

// With the pivot at the lower-left corner, u runs 0..1 from the left edge to the right one on
// the arcs exactly as on the straight edges.
TEST(RoundCorner, PivotAtLowerLeftMapsUvFromEdgeToEdge) {
    VertexHelper vh;
    UGUIExTools::RoundCornerTextureHelper(vh, Rect(0, 0, 100, 50), Vector4(12, 7, 9, 15), 9,
                                          Color::White(), Rect(0, 0, 1, 1));
    ASSERT_EQ(vh.currentVertCount(), 44);
    // The rect starts at (0, 0), so the expected uv is simply position / size: vertex 0 at (12,
    // 50) must give (0.12, 1).
    for (const auto& v : vh.vertices()) {
        EXPECT_NEAR(v.uv.x, v.position.x / 100, kEps);
        EXPECT_NEAR(v.uv.y, v.position.y / 50, kEps);
    }
    EXPECT_FLOAT_EQ(UGUIExTools::_oneMinusPy, 0.0f) << "holds the pivot's y";
    EXPECT_FLOAT_EQ(UGUIExTools::_oneMinusPx, 1.0f) << "holds 1 - the pivot's x";
    EXPECT_NEAR(vh.vertices()[6].uv.x, 0, kEps) << "left edge";
    EXPECT_NEAR(vh.vertices()[2].uv.x, 1, kEps) << "right edge";
}

TEST(RoundCorner, ColourIsStoredAtEightBitsPerChannel) {
    VertexHelper vh;
    UGUIExTools::RoundCornerTextureHelper(vh, Rect(-5, -5, 10, 10), Vector4(1, 1, 1, 1), 2,
                                          Color(0.5f, 1.2f, -1, 0.25f), Rect(0, 0, 1, 1));
    // Channels are clamped to 0..1 and rounded to a byte: 0.5 * 255 = 127.5 is stored as 128, 0.25
    // * 255 = 63.75 as 64, while 1.2 becomes 1 and -1 becomes 0.
    const Color c = vh.vertices()[0].color;
    EXPECT_FLOAT_EQ(c.r, 128 / 255.0f);
    EXPECT_FLOAT_EQ(c.g, 1);
    EXPECT_FLOAT_EQ(c.b, 0);
    EXPECT_FLOAT_EQ(c.a, 64 / 255.0f);
}

struct ZeroCase {
    const char* name;
    Rect rect;
};

class ZeroSize : public ::testing::TestWithParam<ZeroCase> {};

// A zero width or height divides every texture coordinate by zero: no vertex may carry NaN.
TEST_P(ZeroSize, ZeroSizeRectsGiveNoNaN) {
    const Rect r = GetParam().rect;
    VertexHelper round, poly, quad, sprite;
    UGUIExTools::RoundCornerTextureHelper(round, r, Vector4(10, 10, 10, 10), 9, Color::White(),
                                          Rect(0, 0, 1, 1));
    EXPECT_EQ(round.currentVertCount(), 0) << "the rounded rectangle is left empty";
    // These fields keep their values after the call, so a NaN left here would outlast the empty
    // mesh.
    EXPECT_TRUE(std::isfinite(UGUIExTools::_oneMinusPx) && std::isfinite(UGUIExTools::_oneMinusPy));
    UGUIExTools::PolygonVertexHelper(poly, r, 6, 0, Color::White());
    EXPECT_EQ(poly.currentVertCount(), 0) << "the polygon is left empty";

    // The quads leave the mesh as it was.
    const engine::Vertex marker{{1, 2}, Color::White(), {3, 4}};
    quad.AddVert(marker);
    sprite.AddVert(marker);
    UGUIExTools::CustomizeVertexTextureHelper(quad, r, Color::White(), 1, 2, 3, 4);
    // The sprite is a valid one, so it is the rect's size that makes the builder leave the mesh
    // alone, not a missing sprite.
    auto tex = std::make_shared<engine::Texture>(8, 8);
    auto s = engine::Sprite::Create(tex, Rect(0, 0, 8, 8), {0.5f, 0.5f});
    UGUIExTools::CustomizeVertexSpriteHelper(sprite, r, s.get(), Color::White(), 1, 2, 3, 4);
    EXPECT_EQ(quad.currentVertCount(), 1);
    EXPECT_EQ(sprite.currentVertCount(), 1);
    for (const VertexHelper* vh : {&round, &poly, &quad, &sprite}) ExpectAllFinite(*vh);
}

// The last argument builds the test names from the name field, which therefore has to be unique in
// the list and made of characters that gtest accepts.
INSTANTIATE_TEST_SUITE_P(Rects, ZeroSize,
                         ::testing::Values(ZeroCase{"zero_width", Rect(0, -5, 0, 10)},
                                           ZeroCase{"zero_height", Rect(-5, 0, 10, 0)},
                                           ZeroCase{"both", Rect(0, 0, 0, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PolygonCase {
    const char* name;
    Rect rect;
    int edges;
    float rotation;
    Vector2 first;    // vertex 0
    Vector2 firstUv;  // its texture coordinate
};

class Polygon : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(Polygon, StartsWhereTheRuleSaysAndFansFromVertexZero) {
    const PolygonCase c = GetParam();
    VertexHelper vh;
    UGUIExTools::PolygonVertexHelper(vh, c.rect, c.edges, c.rotation, Color::White());
    ASSERT_EQ(vh.currentVertCount(), c.edges);
    ExpectNear(vh.vertices()[0].position, c.first, "first vertex");
    ExpectNear(vh.vertices()[0].uv, c.firstUv, "its uv");
    ASSERT_EQ(vh.currentIndexCount(), (c.edges - 2) * 3);
    // n vertices give n - 2 triangles that share vertex 0. For the hexagon they run from {0, 1, 2}
    // to {0, 4, 5}.
    for (int j = 2; j < c.edges; ++j)
        EXPECT_EQ(Triangle(vh, j - 2), (std::vector<uint32_t>{0, uint32_t(j - 1), uint32_t(j)}));
    // Every vertex lies on the ellipse inscribed in the rect, its uv inside the rect's 0..1.
    const Vector2 centre = c.rect.center();
    for (const auto& v : vh.vertices()) {
        // Dividing by half the width and half the height turns the ellipse into a unit circle, so
        // the same test serves rects that are not square. In the 60 x 40 rect the top vertex (0,
        // 20) becomes (0, 1).
        const float ex = (v.position.x - centre.x) / (c.rect.width / 2);
        const float ey = (v.position.y - centre.y) / (c.rect.height / 2);
        EXPECT_NEAR(ex * ex + ey * ey, 1, 1e-3f);
        EXPECT_NEAR(v.uv.x, (v.position.x - c.rect.x) / c.rect.width, kEps);
    }
}

// In these cases the unrotated hexagons start at the middle right and the odd shapes at the middle
// top. Rotation is in degrees and counterclockwise, which brings the square's first vertex to (0,
// 50).
INSTANTIATE_TEST_SUITE_P(
    Shapes, Polygon,
    ::testing::Values(
        PolygonCase{
            "hexagon_starts_middle_right", Rect(-50, -50, 100, 100), 6, 0, {50, 0}, {1, 0.5f}},
        PolygonCase{
            "pentagon_starts_middle_top", Rect(-50, -50, 100, 100), 5, 0, {0, 50}, {0.5f, 1}},
        PolygonCase{"triangle_starts_middle_top", Rect(-30, -20, 60, 40), 3, 0, {0, 20}, {0.5f, 1}},
        PolygonCase{"square_turned_90", Rect(-50, -50, 100, 100), 4, 90, {0, 50}, {0.5f, 1}},
        PolygonCase{"hexagon_pivot_lower_left", Rect(0, 0, 100, 60), 6, 0, {100, 30}, {1, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

// A side count from a script in the billions would exhaust memory: it is cut to kMaxSegments.
TEST(Polygon, HugeSideCountsAreCut) {
    VertexHelper vh;
    UGUIExTools::PolygonVertexHelper(vh, Rect(-5, -5, 10, 10), 1 << 30, 0, Color::White());
    EXPECT_EQ(vh.currentVertCount(), UGUIExTools::kMaxSegments);
    ExpectAllFinite(vh);
}

TEST(Polygon, FewerThanThreeEdgesClearTheMesh) {
    for (int edges : {2, 0, -3}) {
        VertexHelper vh;
        // The vertex added beforehand shows that the builder empties the mesh, rather than merely
        // adding nothing to it.
        vh.AddVert({1, 1}, Color::White(), {0, 0});
        UGUIExTools::PolygonVertexHelper(vh, Rect(-5, -5, 10, 10), edges, 0, Color::White());
        EXPECT_EQ(vh.currentVertCount(), 0) << edges;
    }
}

// The offsets move corners horizontally and inwards: left corners to the right, right corners to
// the left. They are listed as left-top, left-bottom, right-top, right-bottom, while the corners
// start at the bottom left. With 1, 2, 3, 4 the bottom-left x is -50 + 2 = -48 and the top-right x
// is 50 - 3 = 47.
struct QuadCase {
    const char* name;
    float lt, lb, rt, rb;
    Vector2 corners[4];  // bottom-left, top-left, top-right, bottom-right
};

class CustomizeQuad : public ::testing::TestWithParam<QuadCase> {};

TEST_P(CustomizeQuad, TextureVariantMovesCornersAlongTheTopAndBottom) {
    const QuadCase c = GetParam();
    VertexHelper vh;
    UGUIExTools::CustomizeVertexTextureHelper(vh, Rect(-50, -25, 100, 50), Color::White(), c.lt,
                                              c.lb, c.rt, c.rb);
    ASSERT_EQ(vh.currentVertCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto& v = vh.vertices()[size_t(i)];
        ExpectNear(v.position, c.corners[i], std::string(c.name) + " corner " + std::to_string(i));
        // The uv is taken from the moved position, so the texture is cut off at the slanted side
        // and not squeezed. A top-left corner moved to x = -30 gets u = 0.5 - 0.3 = 0.2.
        ExpectNear(v.uv, {0.5f + v.position.x / 100, 0.5f + v.position.y / 50}, "uv");
    }
    // The two triangles share the diagonal from the bottom left (0) to the top right (2).
    EXPECT_EQ(Triangle(vh, 0), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Triangle(vh, 1), (std::vector<uint32_t>{0, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, CustomizeQuad,
    ::testing::Values(
        QuadCase{
            "zero_offsets_draw_the_rect", 0, 0, 0, 0, {{-50, -25}, {-50, 25}, {50, 25}, {50, -25}}},
        QuadCase{"top_40_shorter", 20, 0, 20, 0, {{-50, -25}, {-30, 25}, {30, 25}, {50, -25}}},
        QuadCase{"each_corner_its_own", 1, 2, 3, 4, {{-48, -25}, {-49, 25}, {47, 25}, {46, -25}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CustomizeQuad, ZeroOffsetsGiveUvZeroToOneForACentredPivot) {
    VertexHelper vh;
    UGUIExTools::CustomizeVertexTextureHelper(vh, Rect(-50, -25, 100, 50), Color::White(), 0, 0, 0,
                                              0);
    const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) ExpectNear(vh.vertices()[size_t(i)].uv, uv[i], "uv");
}

TEST(CustomizeQuad, SpriteVariantMapsIntoTheSpritesPartOfTheTexture) {
    auto tex = std::make_shared<engine::Texture>(64, 64);
    // The sprite covers pixels 16 to 48 of 64, so its uv range is 0.25 to 0.75 on both axes.
    // Moving the top-left corner by 20 of 100 gives u = 0.25 + 0.5 * 0.2 = 0.35.
    auto sprite = engine::Sprite::Create(tex, Rect(16, 16, 32, 32), {0.5f, 0.5f});
    ASSERT_NE(sprite, nullptr);
    VertexHelper vh;
    UGUIExTools::CustomizeVertexSpriteHelper(vh, Rect(-50, -50, 100, 100), sprite.get(),
                                             Color::White(), 20, 0, 0, 0);
    ASSERT_EQ(vh.currentVertCount(), 4);
    ExpectNear(vh.vertices()[0].uv, {0.25f, 0.25f}, "bottom left");
    ExpectNear(vh.vertices()[1].position, {-30, 50}, "top left moved in by 20");
    ExpectNear(vh.vertices()[1].uv, {0.35f, 0.75f}, "its uv follows the position");
    ExpectNear(vh.vertices()[2].uv, {0.75f, 0.75f}, "top right");

    // A null sprite is accepted and leaves earlier vertices in place, unlike a polygon with too
    // few edges, which clears them.
    VertexHelper untouched;
    untouched.AddVert({7, 7}, Color::White(), {0, 0});
    UGUIExTools::CustomizeVertexSpriteHelper(untouched, Rect(-5, -5, 10, 10), nullptr,
                                             Color::White(), 0, 0, 0, 0);
    EXPECT_EQ(untouched.currentVertCount(), 1) << "no sprite: the mesh stays";
}

}  // namespace
}  // namespace rk::test
