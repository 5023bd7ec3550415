// The UI toolkit's first pieces: the mesh builder, Image (simple, sliced) and RawImage meshes,
// RectTransform offsets and corners, dirty-driven rebuilds on the virtual clock, and a canvas
// drawn into the frame (one golden picture).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtil.h"
#include "engine/ui/VertexHelper.h"
#include "engine_fixture.h"
#include "support/Golden.h"

namespace rk::engine::test {
namespace {

// Absolute tolerance for positions and UVs that went through float arithmetic. The area checks
// further down use wider ones because they sum products of coordinates.
constexpr float kEps = 1e-4f;

// Fixture for the tests that need a scene. The 64 x 64 screen puts a canvas's centre at pixel 32,
// which the pixel coordinates in the drawing tests are worked out from.
class UiTest : public EngineTest {
protected:
    void SetUp() override { engine.GetScreen().SetResolution(64, 64); }
    // The screen target is set through a static call and is not tied to this fixture, so it is
    // reset here rather than carried into the next test.
    void TearDown() override { Graphics::SetScreenTarget(nullptr); }

    // Creates an object that carries a RectTransform; the third argument to Create is what makes
    // the cast succeed. Anchors and pivot stay at their defaults, so the size delta acts as the
    // element's size. A test that stretches the anchors has to set the size delta again, because
    // it is then relative to the parent.
    RectTransform* Element(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
        SceneObject* o = SceneObject::Create(name, parent, true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
};

// A 16x16 texture: a 4-pixel frame of one colour around a centre of another.
std::shared_ptr<Texture> FrameTexture(uint32_t edge, uint32_t centre) {
    auto t = std::make_shared<Texture>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Columns and rows 4 to 11 are the centre, leaving 4 texels of edge on every side. The
            // pattern is symmetric, so it looks the same whichever way the rows are counted.
            const bool inner = x >= 4 && x < 12 && y >= 4 && y < 12;
            t->SetPixel(x, y, inner ? centre : edge);
        }
    return t;
}

TEST(VertexHelper, QuadsStreamsAndRefusedTriangles) {
    VertexHelper vh;
    const Color w = Color::White();
    // Corners run bottom-left, top-left, top-right, bottom-right. Later tests rely on the same
    // order when they read vertex 0 as the low corner and vertex 2 as the high one.
    const Vertex q[4] = {{{0, 0}, w, {}}, {{0, 1}, w, {}}, {{1, 1}, w, {}}, {{1, 0}, w, {}}};
    vh.AddUIVertexQuad(q);
    EXPECT_EQ(vh.currentVertCount(), 4);
    // Two triangles share the diagonal between vertices 0 and 2, so four vertices are enough for
    // six indices.
    EXPECT_EQ(vh.indices(), (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_FALSE(vh.AddTriangle(0, 1, 4)) << "a vertex that does not exist";
    EXPECT_FALSE(vh.AddTriangle(-1, 1, 2));
    // A refused triangle must leave no indices behind: the count is still that of the one quad.
    EXPECT_EQ(vh.currentIndexCount(), 6);

    // The stream has one vertex per index, in the order 0, 1, 2, 2, 3, 0, so shared corners appear
    // twice.
    const std::vector<Vertex> stream = vh.GetUIVertexStream();
    ASSERT_EQ(stream.size(), 6u) << "six per quad";
    EXPECT_FLOAT_EQ(stream[3].position.x, 1.0f);  // vertex 2 again
    VertexHelper copy;
    std::vector<Vertex> partial = stream;
    partial.push_back({{5, 5}, w, {}});  // a trailing partial triangle is dropped
    copy.AddUIVertexTriangleStream(partial);
    // Seven vertices went in and six came out. Reading a stream does not merge equal corners back
    // into four vertices; each one stays separate.
    EXPECT_EQ(copy.currentVertCount(), 6);
    EXPECT_EQ(copy.currentIndexCount(), 6);
    Vertex v;
    // With six vertices the last valid index is 5, so 6 is the first one past the end.
    EXPECT_FALSE(copy.GetVertex(6, v));
    EXPECT_FALSE(copy.SetVertex(-1, v));
}

// A mesh modifier that sits on the same object as a graphic and is applied during its Rebuild. It
// negates x and leaves the UVs alone, so the picture is mirrored about the pivot and the triangles
// wind the other way.
struct Flip : Component, MeshModifier {
    RK_COMPONENT(Flip)
    void ModifyMesh(VertexHelper& mesh) override {
        for (int i = 0; i < mesh.currentVertCount(); ++i) {
            Vertex v;
            mesh.GetVertex(i, v);
            v.position.x = -v.position.x;
            // GetVertex fills a local copy, so the change only reaches the mesh when it is written
            // back.
            mesh.SetVertex(i, v);
        }
    }
};

TEST_F(UiTest, SimpleImageAndRawImageMeshes) {
    auto tex = FrameTexture(0xff0000ff, 0x00ff00ff);
    // The sprite is the texture's top-right quarter.
    auto sprite = Sprite::Create(tex, {8, 8, 8, 8}, {0.5f, 0.5f});
    ASSERT_NE(sprite, nullptr);
    RectTransform* rt = Element("img", nullptr, {0, 0}, {40, 20});
    // An off-centre pivot shows that vertices are relative to it: a quarter of 40 lies to the
    // left, giving x from -10 to 30, while y stays even at -10 to 10.
    rt->SetPivot({0.25f, 0.5f});
    auto* img = rt->sceneObject()->AddComponent<Image>();
    img->SetSprite(sprite);
    img->SetColor({1, 0.5f, 0, 1});
    // Rebuild is called directly, so the mesh can be checked without a canvas or a running frame.
    img->Rebuild();
    const auto& v = img->mesh().vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(img->mesh().currentIndexCount(), 6);
    struct Corner { float x, y, u, vv; };
    // The sprite starts at pixel 8 of 16 and is 8 wide, so its UVs run from 0.5 to 1 on both axes.
    // Sprite rects count y from the bottom, which is why this is the top half.
    const Corner want[4] = {{-10, -10, 0.5f, 0.5f}, {-10, 10, 0.5f, 1}, {30, 10, 1, 1},
                            {30, -10, 1, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].position.x, want[i].x, kEps);
        EXPECT_NEAR(v[i].position.y, want[i].y, kEps);
        EXPECT_NEAR(v[i].uv.x, want[i].u, kEps);
        EXPECT_NEAR(v[i].uv.y, want[i].vv, kEps);
        EXPECT_FLOAT_EQ(v[i].color.g, 0.5f);
    }
    EXPECT_EQ(img->mainTexture(), tex);

    RectTransform* rrt = Element("raw", nullptr, {0, 0}, {10, 10});
    auto* raw = rrt->sceneObject()->AddComponent<RawImage>();
    raw->SetTexture(tex);
    // The rect is x, y, width, height, so the far corner is 0.25 + 0.5 = 0.75 across and 0.5 +
    // 0.25 = 0.75 up.
    raw->SetUvRect({0.25f, 0.5f, 0.5f, 0.25f});
    rrt->sceneObject()->AddComponent<Flip>();
    raw->Rebuild();
    const auto& r = raw->mesh().vertices();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_NEAR(r[0].uv.x, 0.25f, kEps);
    EXPECT_NEAR(r[0].uv.y, 0.5f, kEps);
    EXPECT_NEAR(r[2].uv.x, 0.75f, kEps);
    EXPECT_NEAR(r[2].uv.y, 0.75f, kEps);
    // The left edge of a 10-wide rect with a centred pivot is -5, which the modifier turns into 5.
    // The UVs checked above did not move with it.
    EXPECT_NEAR(r[0].position.x, 5.0f, kEps) << "the modifier mirrored the mesh";
    EXPECT_NEAR(r[2].position.x, -5.0f, kEps);
}

TEST_F(UiTest, SlicedImageMeshes) {
    auto tex = FrameTexture(0xff0000ff, 0x00ff00ff);
    struct Case {
        const char* name;
        Vector2 size;
        Vector4 border;  // left, bottom, right, top
        bool fillCenter;
        int quads;
        float xs[4], ys[4];  // cell edges, rect-local with the pivot at the centre
    };
    // Cells with no width or height emit no quad. In the uneven case the top border is 0, so the
    // top row vanishes and 3 x 2 = 6 quads remain. In the shrinking case the borders want 4 + 4
    // units of a 4-wide rect, so each is halved to 2; the middle column closes up at x = 0,
    // leaving 2 x 3 = 6. The hollow case drops only the centre from nine.
    const Case cases[] = {
        {"nine cells", {40, 20}, {4, 4, 4, 4}, true, 9, {-20, -16, 16, 20}, {-10, -6, 6, 10}},
        {"hollow", {40, 20}, {4, 4, 4, 4}, false, 8, {-20, -16, 16, 20}, {-10, -6, 6, 10}},
        {"uneven border", {40, 20}, {2, 4, 6, 0}, true, 6, {-20, -18, 14, 20}, {-10, -6, 10, 10}},
        {"borders shrink to fit", {4, 20}, {4, 4, 4, 4}, true, 6, {-2, 0, 0, 2}, {-10, -6, 6, 10}},
        {"no border is simple", {40, 20}, {0, 0, 0, 0}, true, 1, {-20, -20, 20, 20},
         {-10, -10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sprite = Sprite::Create(tex, {0, 0, 16, 16}, {0.5f, 0.5f}, 100, c.border);
        RectTransform* rt = Element(c.name, nullptr, {0, 0}, c.size);
        auto* img = rt->sceneObject()->AddComponent<Image>();
        img->SetSprite(sprite);
        img->SetType(Image::Type::Sliced);
        img->SetFillCenter(c.fillCenter);
        img->Rebuild();
        const auto& v = img->mesh().vertices();
        ASSERT_EQ(v.size(), size_t(c.quads) * 4);
        EXPECT_EQ(img->mesh().currentIndexCount(), c.quads * 6);
        // Every vertex sits on a cell edge, and its UV is the matching sprite edge.
        const Vector4 outer = sprite->outerUV(), inner = sprite->innerUV();
        // The UV vectors hold left, bottom, right, top. With borders of 4 on a 16-pixel sprite the
        // columns are 0, 0.25, 0.75 and 1.
        const float us[4] = {outer.x, inner.x, inner.z, outer.z};
        const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
        // Position and UV must match at the same index, so a vertex in the right place with a
        // neighbouring edge's UV fails. Where two edges coincide, as at x = 0 in the shrinking
        // case, either of their UVs is accepted.
        auto onEdge = [&](float pos, float uv, const float* edges, const float* uvs) {
            for (int k = 0; k < 4; ++k)
                if (std::abs(pos - edges[k]) < kEps && std::abs(uv - uvs[k]) < kEps) return true;
            return false;
        };
        for (const Vertex& p : v) {
            EXPECT_TRUE(onEdge(p.position.x, p.uv.x, c.xs, us)) << p.position.x << " " << p.uv.x;
            EXPECT_TRUE(onEdge(p.position.y, p.uv.y, c.ys, vs)) << p.position.y << " " << p.uv.y;
        }
        // The first cell is the bottom-left corner.
        EXPECT_NEAR(v[0].position.x, c.xs[0], kEps);
        EXPECT_NEAR(v[0].position.y, c.ys[0], kEps);
        // Vertex 2 is the first quad's top-right corner. With several cells it ends at the left
        // border; a lone quad reaches the far side of the rect.
        EXPECT_NEAR(v[2].position.x, c.quads > 1 ? c.xs[1] : c.xs[3], kEps);
    }
}

TEST_F(UiTest, OffsetsCornersAndRectLocalPoints) {
    RectTransform* parent = Element("parent", nullptr, {100, 50}, {200, 100});
    RectTransform* rt = Element("child", parent, {0, 0}, {20, 10});
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    // With stretched anchors the size delta is added to the parent's size: 200 - 20 = 180 wide and
    // 100 - 10 = 90 high.
    rt->SetSizeDelta({-20, -10});  // inset 10 / 5 on each side
    EXPECT_NEAR(OffsetMin(*rt).x, 10, kEps);
    EXPECT_NEAR(OffsetMin(*rt).y, 5, kEps);
    EXPECT_NEAR(OffsetMax(*rt).x, -10, kEps);
    EXPECT_NEAR(OffsetMax(*rt).y, -5, kEps);
    // Moving the left inset from 10 to 30 takes 20 off the width, 180 to 160. Size and position
    // both have to change for the right edge to stay put.
    SetOffsetMin(*rt, {30, 5});
    EXPECT_NEAR(OffsetMax(*rt).x, -10, kEps) << "the other corner stays";
    EXPECT_NEAR(rt->rect().width, 160, kEps);

    // Corners come in the same order as a quad's vertices: bottom-left, top-left, top-right,
    // bottom-right.
    const auto corners = GetWorldCorners(*rt);
    // Parent spans 0..200 x 0..100 in world space; the child 30..190 x 5..95.
    EXPECT_NEAR(corners[0].x, 30, kEps);
    EXPECT_NEAR(corners[0].y, 5, kEps);
    EXPECT_NEAR(corners[1].y, 95, kEps);
    EXPECT_NEAR(corners[2].x, 190, kEps);
    EXPECT_NEAR(corners[3].y, 5, kEps);
    // A zero max offset puts the top-right corner on the parent's own, at x = 200; the bottom-left
    // stays at 30, 5 for the checks below.
    SetOffsetMax(*rt, {0, 0});
    EXPECT_NEAR(GetWorldCorners(*rt)[2].x, 200, kEps);

    // World point 30, 5 is the child's bottom-left corner, so in local space it must land on the
    // rect's minimum.
    const Vector2 local = WorldToRectLocal(*rt, {30, 5, 0});
    EXPECT_NEAR(local.x, rt->rect().xMin(), kEps);
    EXPECT_NEAR(local.y, rt->rect().yMin(), kEps);
    const Vector3 back = RectLocalToWorld(*rt, local);
    EXPECT_NEAR(back.x, 30, kEps);
    // The left and bottom edges count as inside; one unit further left does not.
    EXPECT_TRUE(RectContainsWorldPoint(*rt, {30, 5, 0}));
    EXPECT_FALSE(RectContainsWorldPoint(*rt, {29, 5, 0}));
}

TEST_F(UiTest, DirtyGraphicsRebuildOnceAtTheUiStep) {
    SceneObject* root = SceneObject::Create("Canvas", nullptr, true);
    root->AddComponent<Canvas>();
    RectTransform* rt = Element("img", root->transform(), {0, 0}, {10, 10});
    auto* img = rt->sceneObject()->AddComponent<Image>();
    // Adding the component does not build the mesh; that waits for the next frame.
    EXPECT_EQ(img->rebuildCount(), 0);
    Frames(1);
    EXPECT_EQ(img->rebuildCount(), 1);
    EXPECT_FALSE(img->IsDirty());
    Frames(3);
    EXPECT_EQ(img->rebuildCount(), 1) << "a clean graphic is not rebuilt";

    img->SetColor({0, 0, 1, 1});
    EXPECT_TRUE(img->IsDirty());
    Frames(1);
    EXPECT_EQ(img->rebuildCount(), 2);
    EXPECT_FLOAT_EQ(img->mesh().vertices()[0].color.b, 1.0f);

    // The size is changed on the RectTransform, not on the image, so the graphic has to notice a
    // change it was not told about through its own setters.
    rt->SetSizeDelta({20, 10});
    Frames(1);
    EXPECT_EQ(img->rebuildCount(), 3) << "a new size rebuilds";
    // Vertex 0 is the left edge, half of the new width of 20 from the centred pivot.
    EXPECT_NEAR(img->mesh().vertices()[0].position.x, -10, kEps);

    rt->sceneObject()->SetActive(false);
    // This change is made while the object is inactive. It must survive until reactivation, and
    // the change and the reactivation together cost one rebuild, not two.
    img->SetColor({1, 1, 1, 1});
    Frames(2);
    EXPECT_EQ(img->rebuildCount(), 3) << "inactive graphics wait";
    rt->sceneObject()->SetActive(true);
    Frames(1);
    EXPECT_EQ(img->rebuildCount(), 4);
}

// Regression: the cameras' clear used to cover a canvas enabled before the frame renderer was
// made, because hooks of one phase ran in the order they were added.
TEST_F(UiTest, ACanvasMadeBeforeTheFrameRendererStillDrawsOverTheCameras) {
    SceneObject* root = SceneObject::Create("Canvas", nullptr, true);
    root->AddComponent<Canvas>();
    RectTransform* rt = Element("img", root->transform(), {0, 0}, {64, 64});
    rt->sceneObject()->AddComponent<Image>()->SetColor({0, 1, 0, 1});
    // Created after the canvas on purpose: the creation order is what this test is about.
    FrameRenderer renderer(engine);
    auto* cam = SceneObject::Create("Camera")->AddComponent<Camera>();
    // The camera clears to red and the green image fills the whole 64 x 64 screen, so the centre
    // pixel tells which of the two was drawn last.
    cam->backgroundColor = {1, 0, 0, 1};
    engine.RequestRender();
    Frames(1);
    ASSERT_NE(Graphics::ScreenTarget(), nullptr);
    EXPECT_EQ(Graphics::ScreenTarget()->GetPixel(32, 32), 0x00ff00ffu) << "the image, not the clear";
}

// A 56 x 40 sliced red frame with a green centre in the middle of the screen, and a raw image of
// the same texture's lower-left quarter (red corner) stretched over its middle, drawn after it.
TEST_F(UiTest, CanvasDrawsSlicedFrameAndRawImage) {
    FrameRenderer renderer(engine);
    auto tex = FrameTexture(0xc02020ff, 0x20a040ff);
    tex->SetPixel(0, 15, 0xffff00ff);  // bottom-left texel: yellow
    // Point sampling keeps texel colours unblended, which the exact pixel comparisons below depend
    // on.
    tex->filterMode = FilterMode::Point;
    SceneObject* root = SceneObject::Create("Canvas", nullptr, true);
    root->AddComponent<Canvas>();
    RectTransform* frame = Element("frame", root->transform(), {0, 0}, {56, 40});
    auto* img = frame->sceneObject()->AddComponent<Image>();
    img->SetSprite(Sprite::Create(tex, {0, 0, 16, 16}, {0.5f, 0.5f}, 100, {4, 4, 4, 4}));
    img->SetType(Image::Type::Sliced);
    // Added to the canvas after the frame, so it is drawn on top of it.
    RectTransform* pic = Element("raw", root->transform(), {0, 0}, {16, 16});
    auto* raw = pic->sceneObject()->AddComponent<RawImage>();
    raw->SetTexture(tex);
    // Half of each axis is 8 x 8 texels over 16 x 16 units, so each texel covers two pixels each
    // way.
    raw->SetUvRect({0, 0, 0.5f, 0.5f});

    engine.RequestRender();
    Frames(1);
    auto shot = renderer.Compose();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetPixel(0, 0), 0u) << "outside the frame stays clear";
    // The frame spans 4 to 60 across and 12 to 52 up. GetPixel counts rows from the top, hence 63
    // minus the height. Borders are drawn one texel per pixel, so pixel 4, 12 is the yellow texel
    // and 5, 13 is already red.
    EXPECT_EQ(shot->GetPixel(5, 63 - 13), 0xc02020ffu) << "the frame's border";
    // Column 14 is past the frame's border, which ends at 8, and left of the raw image, which
    // starts at 24.
    EXPECT_EQ(shot->GetPixel(14, 63 - 32), 0x20a040ffu) << "the frame's centre";
    EXPECT_EQ(shot->GetPixel(4, 63 - 12), 0xffff00ffu) << "the frame's bottom-left texel";
    EXPECT_EQ(shot->GetPixel(25, 63 - 25), 0xffff00ffu) << "the raw image's bottom-left texel";
    EXPECT_EQ(shot->GetPixel(26, 63 - 26), 0xc02020ffu) << "the raw image's red corner";
    // The raw image starts at 24, so pixel 36 shows texel (36 - 24) / 2 = 6, beyond the 4-texel
    // edge. Pixels 24 and 25 share the yellow texel, and 26 is the first red one.
    EXPECT_EQ(shot->GetPixel(36, 63 - 36), 0x20a040ffu) << "the raw image's green part";
    EXPECT_TRUE(rk::test::MatchesGolden(*shot, "ui_sliced_frame"));
}


// Covered area and whether a rect-local point falls inside the mesh's triangles.
float MeshArea(const VertexHelper& m) {
    float area = 0;
    const auto& v = m.vertices();
    const auto& ix = m.indices();
    // Written as i + 2 < size rather than i < size - 2, which would wrap around for an empty mesh.
    for (size_t i = 0; i + 2 < ix.size(); i += 3) {
        const Vector2 a = v[ix[i]].position, b = v[ix[i + 1]].position, c = v[ix[i + 2]].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

// Tests the point against the three edges of each triangle. Either all signs non-negative or all
// non-positive means inside, so both windings work. A point exactly on an edge counts as covered,
// so sample points should stay clear of the fill's boundary.
bool MeshCovers(const VertexHelper& m, Vector2 p) {
    const auto& v = m.vertices();
    const auto& ix = m.indices();
    auto side = [](Vector2 a, Vector2 b, Vector2 q) {
        return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
    };
    for (size_t i = 0; i + 2 < ix.size(); i += 3) {
        const Vector2 a = v[ix[i]].position, b = v[ix[i + 1]].position, c = v[ix[i + 2]].position;
        const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
        if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
    }
    return false;
}

TEST_F(UiTest, FilledImageMeshes) {
    using M = Image::FillMethod;
    struct Case {
        const char* what;
        M method;
        // The meaning depends on the method. In the cases below 0 is the left for horizontal but
        // the bottom for vertical and for the 180 and 360 radials, while for radial90 it is the
        // bottom-left corner.
        int origin;
        bool clockwise;
        float amount;
        float area;  // of the 20x20 rect (pivot centre: local -10..10)
        Vector2 inside, outside;
    };
    // A quarter from the left fills x from -10 to -5, an area of 5 x 20 = 100, so -8 is covered
    // and -3 is not. An eighth of a full turn clockwise from the bottom is 45 degrees and ends at
    // the lower-left corner: the triangle from the centre has area 10 x 10 / 2 = 50, with -2, -9
    // inside it and -9, -2 beyond the sweep.
    const Case cases[] = {
        {"horizontal from the left", M::Horizontal, 0, true, 0.25f, 100, {-8, 0}, {-3, 0}},
        {"horizontal from the right", M::Horizontal, 1, true, 0.25f, 100, {8, 0}, {3, 0}},
        {"vertical from the bottom", M::Vertical, 0, true, 0.5f, 200, {0, -2}, {0, 2}},
        {"vertical from the top", M::Vertical, 1, true, 0.5f, 200, {0, 2}, {0, -2}},
        {"radial90 bottom left clockwise, half: the upper-left triangle", M::Radial90, 0, true,
         0.5f, 200, {-8, 8}, {8, -8}},
        {"radial90 bottom left counter-clockwise, half: the lower-right triangle", M::Radial90, 0,
         false, 0.5f, 200, {8, -8}, {-8, 8}},
        {"radial90 top right clockwise, half", M::Radial90, 2, true, 0.5f, 200, {8, -8},
         {-8, 8}},
        {"radial180 bottom clockwise, half: the left half", M::Radial180, 0, true, 0.5f, 200,
         {-5, 5}, {5, 5}},
        {"radial180 bottom counter-clockwise, half: the right half", M::Radial180, 0, false, 0.5f,
         200, {5, 5}, {-5, 5}},
        {"radial180 left clockwise, half: the top half", M::Radial180, 1, true, 0.5f, 200,
         {0, 5}, {0, -5}},
        {"radial360 bottom clockwise, quarter: the lower-left quarter", M::Radial360, 0, true,
         0.25f, 100, {-5, -5}, {5, -5}},
        {"radial360 bottom counter-clockwise, quarter: the lower-right quarter", M::Radial360, 0,
         false, 0.25f, 100, {5, -5}, {-5, -5}},
        {"radial360 right clockwise, quarter: the lower-right quarter", M::Radial360, 1, true,
         0.25f, 100, {5, -5}, {5, 5}},
        {"radial360 top clockwise, three quarters", M::Radial360, 2, true, 0.75f, 300, {-5, -5},
         {-5, 5}},
        {"radial360 an eighth reaches the corner", M::Radial360, 0, true, 0.125f, 50, {-2, -9},
         {-9, -2}},
        {"nothing filled", M::Radial360, 0, true, 0.0f, 0, {99, 99}, {0, 0}},
        {"all filled", M::Radial180, 3, false, 1.0f, 400, {9, 9}, {11, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform* rt = Element("img", nullptr, {0, 0}, {20, 20});
        auto* img = rt->sceneObject()->AddComponent<Image>();
        // No sprite is assigned: filling shapes the mesh from the rect alone.
        img->SetType(Image::Type::Filled);
        img->SetFillMethod(c.method);
        img->SetFillOrigin(c.origin);
        img->SetFillClockwise(c.clockwise);
        img->SetFillAmount(c.amount);
        img->Rebuild();
        EXPECT_NEAR(MeshArea(img->mesh()), c.area, 0.05f);
        // The empty case has no point that could be inside, so its first sample is only a
        // placeholder.
        if (c.area > 0) {
            EXPECT_TRUE(MeshCovers(img->mesh(), c.inside));
        }
        EXPECT_FALSE(MeshCovers(img->mesh(), c.outside));
        DestroyImmediate(rt->sceneObject());
    }
}

TEST_F(UiTest, FillAmountAndOriginAreKeptInRange) {
    RectTransform* rt = Element("img", nullptr, {0, 0}, {20, 20});
    auto* img = rt->sceneObject()->AddComponent<Image>();
    img->SetFillAmount(2);
    EXPECT_EQ(img->fillAmount(), 1.0f);
    img->SetFillAmount(-1);
    EXPECT_EQ(img->fillAmount(), 0.0f);
    // NaN compares false with everything, so a plain two-sided clamp can let it through. The
    // amount has to end up as a usable number.
    img->SetFillAmount(std::nanf(""));
    EXPECT_EQ(img->fillAmount(), 0.0f);
    // Origins run from 0 to 3, so 9 is pulled back to the last one.
    img->SetFillOrigin(9);
    EXPECT_EQ(img->fillOrigin(), 3);
}

TEST_F(UiTest, TiledImagesNativeSizeAndPreservedAspect) {
    auto tex = FrameTexture(0xff0000ffu, 0x00ff00ffu);
    // 8x4 pixels at 100 per unit: an 8x4 native size.
    auto sprite = Sprite::Create(tex, {0, 0, 8, 4}, {0.5f, 0.5f});
    RectTransform* rt = Element("img", nullptr, {0, 0}, {20, 10});
    auto* img = rt->sceneObject()->AddComponent<Image>();
    img->SetSprite(sprite);
    img->SetType(Image::Type::Tiled);
    img->Rebuild();
    // 20 across is two whole tiles and a half; 10 up is two and a half.
    EXPECT_EQ(img->mesh().currentVertCount(), 9 * 4);
    // 20 x 10 = 200: the cut tiles end at the rect's edge and leave no gaps.
    EXPECT_NEAR(MeshArea(img->mesh()), 200, 1e-3f);
    Vertex last;
    // Index 34 is vertex 2 of the ninth quad, the top-right corner of the last tile.
    ASSERT_TRUE(img->mesh().GetVertex(9 * 4 - 2, last));
    EXPECT_NEAR(last.position.x, 10, kEps);
    EXPECT_NEAR(last.position.y, 5, kEps);
    const Vector4 outer = sprite->outerUV();
    // The third tile across has 4 of its 8 units left, so its UV stops halfway through the sprite
    // instead of squeezing the whole picture in.
    EXPECT_NEAR(last.uv.x, outer.x + (outer.z - outer.x) * 0.5f, kEps) << "the cut tile's uv";

    img->SetType(Image::Type::Simple);
    img->SetPreserveAspect(true);
    // An 8 x 4 sprite in a 20 x 20 square is limited by the width: 20 across gives 10 up, from -5
    // to 5.
    rt->SetSizeDelta({20, 20});
    img->Rebuild();
    Vertex bl, tr;
    ASSERT_TRUE(img->mesh().GetVertex(0, bl));
    ASSERT_TRUE(img->mesh().GetVertex(2, tr));
    EXPECT_NEAR(tr.position.x - bl.position.x, 20, kEps);
    EXPECT_NEAR(tr.position.y - bl.position.y, 10, kEps) << "2:1 kept inside a square";
    EXPECT_NEAR(bl.position.y, -5, kEps) << "centred on the pivot";

    img->SetNativeSize();
    EXPECT_EQ(rt->SizeDelta(), (Vector2{8, 4}));
    img->SetSprite(nullptr);
    img->SetNativeSize();
    EXPECT_EQ(rt->SizeDelta(), (Vector2{8, 4})) << "no sprite leaves the size";
}


TEST_F(UiTest, TiledImageKeepsBordersAndTilesEdgesAndCentre) {
    auto tex = FrameTexture(0xff0000ffu, 0x00ff00ffu);
    // 12x12 with 4-pixel borders: a 4x4 inner tile.
    auto sprite = Sprite::Create(tex, {0, 0, 12, 12}, {0.5f, 0.5f}, 100, {4, 4, 4, 4});
    RectTransform* rt = Element("img", nullptr, {0, 0}, {20, 12});
    auto* img = rt->sceneObject()->AddComponent<Image>();
    img->SetSprite(sprite);
    img->SetType(Image::Type::Tiled);
    img->Rebuild();
    // Four corners, three tiles along each long edge, one along each short edge, three inside.
    EXPECT_EQ(img->mesh().currentVertCount(), 15 * 4);
    // The full 20 x 12 rect: borders, edges and centre meet without overlap.
    EXPECT_NEAR(MeshArea(img->mesh()), 240, 1e-3f);
    const Vector4 inner = sprite->innerUV();
    int centreTiles = 0;
    const auto& v = img->mesh().vertices();
    // Walks the mesh quad by quad, taking vertex 0 as the low corner and vertex 2 as the high one.
    for (size_t q = 0; q + 3 < v.size(); q += 4) {
        const Vector2 lo = v[q].position, hi = v[q + 2].position;
        EXPECT_LE(hi.x - lo.x, 4 + kEps) << "no tile wider than the inner part";
        // Taking 4 off each side of 20 x 12 leaves x from -6 to 6 and y from -2 to 2; a quad
        // entirely within that is a centre tile.
        if (lo.y > -2 - kEps && hi.y < 2 + kEps && lo.x > -6 - kEps && hi.x < 6 + kEps) {
            ++centreTiles;
            EXPECT_NEAR(v[q].uv.x, inner.x, kEps);
            EXPECT_NEAR(v[q + 2].uv.x, inner.z, kEps) << "a whole centre tile shows the inner uv";
        }
    }
    EXPECT_EQ(centreTiles, 3);

    img->SetFillCenter(false);
    img->Rebuild();
    // Only the three centre tiles go, 15 - 3 = 12; the tiled edges stay.
    EXPECT_EQ(img->mesh().currentVertCount(), 12 * 4) << "the centre left out";
}

TEST_F(UiTest, CanvasGroupAlphaMultipliesDownTheTree) {
    SceneObject* root = SceneObject::Create("canvas", nullptr, true);
    auto* canvas = root->AddComponent<Canvas>();
    RectTransform* panel = Element("panel", root->transform(), {0, 0}, {64, 64});
    RectTransform* box = Element("box", panel, {0, 0}, {8, 8});
    auto* img = box->sceneObject()->AddComponent<Image>();
    img->SetColor({1, 0, 0, 1});
    auto* outer = panel->sceneObject()->AddComponent<CanvasGroup>();
    auto* inner = box->sceneObject()->AddComponent<CanvasGroup>();
    outer->SetAlpha(0.5f);
    inner->SetAlpha(0.5f);
    // Both groups are on the path up from the box: 0.5 x 0.5 = 0.25.
    EXPECT_NEAR(CanvasGroup::GroupAlpha(box), 0.25f, kEps);
    inner->ignoreParentGroups = true;
    EXPECT_NEAR(CanvasGroup::GroupAlpha(box), 0.5f, kEps) << "the parent group is ignored";
    // The result is 0.5 again, but by another route. The disabled group contributes 1 and its
    // ignoreParentGroups no longer applies, so the value now comes from the panel's group.
    inner->SetEnabled(false);
    EXPECT_NEAR(CanvasGroup::GroupAlpha(box), 0.5f, kEps) << "a disabled group counts as 1";
    inner->SetEnabled(true);
    // Alpha is held to at most 1, so a group can fade its contents but not boost them.
    inner->SetAlpha(7);
    EXPECT_EQ(inner->alpha(), 1.0f);

    struct Case {
        float alpha;
        bool drawn;
    };
    // The inner group still ignores its parent, so the box's alpha is exactly the value set here,
    // without the panel's 0.5.
    for (const Case c : {Case{0.0f, false}, Case{1.0f, true}}) {
        inner->SetAlpha(c.alpha);
        // No frame runs in this test, so the rebuild has to be asked for before drawing.
        canvas->RebuildGraphics();
        // A fresh target starts at zero, so a non-zero pixel can only come from this draw.
        Texture target(64, 64);
        canvas->Draw(target);
        EXPECT_EQ(target.GetPixel(32, 31) != 0u, c.drawn) << "alpha " << c.alpha;
    }
    inner->SetAlpha(0.5f);
    canvas->RebuildGraphics();
    Texture target(64, 64);
    canvas->Draw(target);
    const uint32_t half = target.GetPixel(32, 31);
    EXPECT_NE(half, 0u);
    EXPECT_NE(half, 0xff0000ffu) << "half alpha does not draw at full strength";
    // Group alpha is applied on the way to the screen and is not written back into the image, so
    // raising it later restores full strength.
    EXPECT_EQ(img->color().a, 1.0f) << "the graphic's own colour is untouched";
    DestroyImmediate(root);
}

}  // namespace
}  // namespace rk::engine::test
