// The renderer: materials and the shader registry, render textures, sprites, blits, region
// copies, immediate quads, and the rasteriser's coverage, sampling and blending rules.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Rasterizer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Sprite.h"
#include "support/TestSupport.h"

namespace rk::engine {
namespace {

// Red ends up in the top byte and alpha in the lowest, so opaque red is 0xff0000ff. Widening
// before the shift matters: a uint8_t promotes to int, and 255 << 24 does not fit in one.
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a;
}

// Pixel at (x, y) counted from the bottom left, as drawing calls count.
uint32_t At(const Texture& t, int x, int y) {
    // GetPixel counts rows from the top, so in a texture 16 high the bottom row y = 0 is its row
    // 15.
    return t.GetPixel(x, t.height() - 1 - y);
}

std::shared_ptr<Texture> Solid(int w, int h, uint32_t rgba) {
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, rgba);
    // Rows are not flipped here, since a uniform image looks the same either way up.
    return t;
}

// A texture whose bottom-up pixel (x, y) is (x * 16, y * 16, 7, 255).
std::shared_ptr<Texture> Ramp(int w, int h) {
    // Up to 16 x 16 the colour tells which texel a pixel came from. Beyond that x * 16 wraps in
    // its byte, and column 16 looks like column 0.
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel(x, h - 1 - y, Rgba(uint8_t(x * 16), uint8_t(y * 16), 7, 255));
    return t;
}

// Corners run anticlockwise from the bottom left, with texture coordinates from 0 to 1 in the same
// directions. The two triangles share the diagonal from corner 0 to corner 2, so a fault in edge
// rules would show there.
void Quad(Texture& target, Rect r, const DrawState& s, Color c = Color::White()) {
    const Vertex v[4] = {{{r.xMin(), r.yMin()}, c, {0, 0}},
                         {{r.xMax(), r.yMin()}, c, {1, 0}},
                         {{r.xMax(), r.yMax()}, c, {1, 1}},
                         {{r.xMin(), r.yMax()}, c, {0, 1}}};
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    RasterizeTriangles(target, v, idx, s);
}

// ---- materials and shaders

TEST(Material, PropertyIdsAreStablePerName) {
    const int a = Material::PropertyToID("_DrawRect");
    EXPECT_EQ(Material::PropertyToID("_DrawRect"), a);
    EXPECT_NE(Material::PropertyToID("_MainTex"), a);
    EXPECT_EQ(Material::PropertyName(a), "_DrawRect");
    // A number that is no property's id gives an empty name, not a failure.
    EXPECT_EQ(Material::PropertyName(-1), "");
}

TEST(Material, ValuesOfEveryKindRoundTrip) {
    Material m("UI/Default");
    m.SetFloat("_Amount", 0.25f);
    m.SetInt("_Count", 7);
    m.SetVector("_DrawRect", {0.1f, 0.2f, 0.3f, 0.4f});
    m.SetColor("_Tint", {0.5f, 0.6f, 0.7f, 0.8f});
    // The material hands back the same shared texture, not a copy, which the pointer comparison
    // below relies on.
    auto tex = Solid(2, 2, Rgba(1, 2, 3, 4));
    m.SetTexture("_Mask", tex);
    EXPECT_FLOAT_EQ(m.GetFloat("_Amount"), 0.25f);
    EXPECT_EQ(m.GetInt("_Count"), 7);
    EXPECT_EQ(m.GetVector("_DrawRect"), Vector4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(m.GetColor("_Tint"), Color(0.5f, 0.6f, 0.7f, 0.8f));
    EXPECT_EQ(m.GetTexture("_Mask"), tex);
    EXPECT_EQ(m.GetTexture("_Unset"), nullptr);
    // Nothing was set under this name, so the read falls back to zero, as the texture read above
    // falls back to null.
    EXPECT_FLOAT_EQ(m.GetFloat("_Unset"), 0.0f);
}

TEST(Material, UnsetPropertiesReadTheShaderDefault) {
    Material ui("UI/Default");
    EXPECT_EQ(ui.color(), Color::White());
    // The default rectangle (0, 0, 1, 1) is the whole target, so a blit with an untouched material
    // fills it all.
    Material blit{kShaderDynamicAtlasBlit};
    EXPECT_EQ(blit.GetVector("_DrawRect"), Vector4(0, 0, 1, 1));
}

TEST(Material, HasPropertyAnswersWhatTheShaderDeclares) {
    // No value is set on either material in this test, so a yes can only come from the shader's
    // declarations. Lookup by name and by id must agree.
    Material blit("DynamicAtlas/GraphicBlit");
    EXPECT_TRUE(blit.HasProperty("_DrawRect"));
    EXPECT_TRUE(blit.HasProperty("_MainTex"));
    EXPECT_FALSE(blit.HasProperty("_Color"));
    Material ui("UI/Default");
    EXPECT_TRUE(ui.HasProperty(Material::PropertyToID("_Color")));
    EXPECT_FALSE(ui.HasProperty("_DrawRect"));
}

TEST(Material, CopyKeepsNameShaderValuesAndKeywords) {
    Material m("UI/Default");
    m.name = "page material";
    m.SetFloat("_X", 3.0f);
    m.EnableKeyword("GRAY");
    Material copy(m);
    EXPECT_EQ(copy.name, "page material");
    EXPECT_EQ(copy.shader(), m.shader());
    EXPECT_FLOAT_EQ(copy.GetFloat("_X"), 3.0f);
    EXPECT_TRUE(copy.IsKeywordEnabled("GRAY"));
    // Writing to the copy after the comparison shows that the values were copied and are not
    // shared.
    copy.SetFloat("_X", 4.0f);
    EXPECT_FLOAT_EQ(m.GetFloat("_X"), 3.0f) << "the copy is independent";
}

TEST(Material, KeywordsAreASetOfNames) {
    Material m("UI/Default");
    m.EnableKeyword("A");
    // Enabling twice counts once, so the size below is 2, and a single DisableKeyword is enough to
    // remove "A".
    m.EnableKeyword("A");
    m.EnableKeyword("B");
    EXPECT_EQ(m.shaderKeywords().size(), 2u);
    m.DisableKeyword("A");
    EXPECT_FALSE(m.IsKeywordEnabled("A"));
    EXPECT_TRUE(m.IsKeywordEnabled("B"));
    m.DisableKeyword("never");
    EXPECT_EQ(m.shaderKeywords().size(), 1u);
}

TEST(Material, UnknownShaderNameIsRefused) {
    EXPECT_EQ(Shader::Find("No/Such"), nullptr);
    EXPECT_THROW(Material("No/Such"), std::invalid_argument);
    // The typed null pointer selects the constructor that takes a shader, which must refuse null
    // just as the other refuses an unknown name.
    EXPECT_THROW(Material(std::shared_ptr<const Shader>()), std::invalid_argument);
}

TEST(Shader, RegistryFindsBuiltInsAndTakesNewPrograms) {
    for (std::string_view name :
         {kShaderUIDefault, kShaderDynamicAtlasBlit, kShaderPackingAtlasBlit})
        EXPECT_NE(Shader::Find(name), nullptr) << name;
    // A minimal program: the base constructor takes its name, its properties with their defaults,
    // and its number of passes. SetUpPass copies the material's colour into the draw state.
    struct Flat final : Shader {
        Flat() : Shader("Test/Flat", {{"_Color", {1, 0, 0, 1}}}, 2) {}
        void SetUpPass(const Material& m, int, DrawState& s) const override {
            s.tint = m.GetColor("_Color");
        }
    };
    Shader::Register(std::make_shared<Flat>());
    Material m("Test/Flat");
    EXPECT_EQ(m.passCount(), 2);
    // Two passes are numbered 0 and 1, so 2 is the first number out of range and 1 the last one
    // accepted.
    EXPECT_FALSE(m.SetPass(2));
    EXPECT_TRUE(m.SetPass(1));
}

// ---- render textures and sprites

TEST(RenderTexture, StartsTransparentAndReadsBackACopy) {
    RenderTexture rt(4, 3, 0, RenderTextureFormat::ARGB32, "page");
    EXPECT_EQ(rt.width(), 4);
    EXPECT_EQ(rt.height(), 3);
    EXPECT_EQ(rt.name(), "page");
    EXPECT_TRUE(rt.Create());
    EXPECT_TRUE(rt.IsCreated());
    EXPECT_EQ(At(rt, 3, 2), 0u);
    rt.SetPixel(1, 1, Rgba(9, 8, 7, 6));
    auto copy = rt.ReadPixels();
    // Overwriting the pixel after reading back tells a real copy from a view of the same memory.
    rt.SetPixel(1, 1, 0);
    EXPECT_EQ(copy->GetPixel(1, 1), Rgba(9, 8, 7, 6));
}

TEST(Sprite, CoversItsRectangleWithPivotAndBorder) {
    auto tex = Solid(64, 32, Rgba(1, 1, 1, 1));
    // The pivot is given as a fraction and read back in pixels: 0.5 * 32 = 16 and 0.25 * 16 = 4.
    // The outer edges are 16/64 and 48/64 across, 8/32 and 24/32 up. The borders move the inner
    // ones to 20, 44, 10 and 22 pixels. At 100 pixels per unit the size is 0.32 x 0.16.
    auto s = Sprite::Create(tex, {16, 8, 32, 16}, {0.5f, 0.25f}, 100.0f, {4, 2, 4, 2});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pivot(), Vector2(16, 4));
    EXPECT_EQ(s->outerUV(), Vector4(0.25f, 0.25f, 0.75f, 0.75f));
    EXPECT_EQ(s->innerUV(), Vector4(20.0f / 64, 10.0f / 32, 44.0f / 64, 22.0f / 32));
    EXPECT_EQ(s->boundsSize(), Vector2(0.32f, 0.16f));
    // Starting at 40, a width of 32 would end at 72 in a texture only 64 wide.
    EXPECT_EQ(Sprite::Create(tex, {40, 0, 32, 16}, {}), nullptr) << "outside the texture";
    EXPECT_EQ(Sprite::Create(nullptr, {0, 0, 1, 1}, {}), nullptr);
}

// ---- blits, copies, immediate quads

TEST(Blit, AtlasShaderDrawsIntoDrawRectAndLeavesTheRest) {
    auto page = std::make_shared<RenderTexture>(16, 16);
    Graphics::Clear(page.get(), {0, 0, 1, 1});
    Material blit{kShaderDynamicAtlasBlit};
    auto img = Ramp(4, 2);
    // The rectangle holds minimum x, minimum y, maximum x and maximum y as fractions of the
    // target. Here it covers pixels 3 to 6 across and 5 to 6 up, which is the image's own 4 x 2,
    // so each texel lands on one pixel and can be compared exactly.
    blit.SetVector("_DrawRect", {3.0f / 16, 5.0f / 16, 7.0f / 16, 7.0f / 16});
    Graphics::Blit(img.get(), page.get(), blit);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 5 && y < 7;
            const uint32_t want = inside
                                      ? Rgba(uint8_t((x - 3) * 16), uint8_t((y - 5) * 16), 7, 255)
                                      : Rgba(0, 0, 255, 255);
            ASSERT_EQ(At(*page, x, y), want) << x << "," << y;
        }
}

TEST(Blit, NeverWrittenTextureClearsTheRectToTransparent) {
    auto page = std::make_shared<RenderTexture>(8, 8);
    Graphics::Clear(page.get(), {1, 0, 0, 1});
    Material blit{kShaderPackingAtlasBlit};
    // On the 8 x 8 page this is x from 4 to 7 and y from 0 to 3. The four checks take two corners
    // inside and two pixels just outside.
    blit.SetVector("_DrawRect", {0.5f, 0.0f, 1.0f, 0.5f});
    Texture never(2, 2);
    Graphics::Blit(&never, page.get(), blit);
    // Zero means the blit replaced what was there. Blending a transparent source over the page
    // would have left it red.
    EXPECT_EQ(At(*page, 4, 0), 0u);
    EXPECT_EQ(At(*page, 7, 3), 0u);
    EXPECT_EQ(At(*page, 3, 0), Rgba(255, 0, 0, 255));
    EXPECT_EQ(At(*page, 4, 4), Rgba(255, 0, 0, 255));
    blit.SetVector("_DrawRect", {0, 0, 1, 1});
    Graphics::Blit(nullptr, page.get(), blit);
    EXPECT_EQ(At(*page, 0, 7), 0u) << "a null source clears too";
}

TEST(Blit, PlainBlitStretchesOverTheWholeTarget) {
    auto target = std::make_shared<RenderTexture>(4, 4);
    auto src = Ramp(2, 2);
    // Point filtering makes each texel a plain 2 x 2 block of pixels; bilinear would mix colours
    // between them.
    src->filterMode = FilterMode::Point;
    Graphics::Blit(src.get(), target.get());
    EXPECT_EQ(At(*target, 0, 0), Rgba(0, 0, 7, 255));
    EXPECT_EQ(At(*target, 3, 0), Rgba(16, 0, 7, 255));
    EXPECT_EQ(At(*target, 3, 3), Rgba(16, 16, 7, 255));
}

TEST(Blit, WithoutTargetGoesToTheActiveOneThenTheScreen) {
    test::LogCapture log;
    auto src = Solid(1, 1, Rgba(5, 5, 5, 255));
    // The screen target is shared state that an earlier test may have left set, so the case
    // without one has to be arranged.
    Graphics::SetScreenTarget(nullptr);
    Graphics::Blit(src.get(), nullptr);
    EXPECT_TRUE(log.Contains("no target"));
    auto screen = std::make_shared<RenderTexture>(2, 2);
    Graphics::SetScreenTarget(screen);
    Graphics::Blit(src.get(), nullptr);
    EXPECT_EQ(At(*screen, 1, 1), Rgba(5, 5, 5, 255));
    auto active = std::make_shared<RenderTexture>(2, 2);
    // With both set, the active target wins. The last check confirms this from the other side: the
    // screen still holds the 5s from before.
    RenderTexture::SetActive(active);
    Graphics::Blit(Solid(1, 1, Rgba(6, 6, 6, 255)).get(), nullptr);
    // Both are put back to null so that later tests do not draw into these textures.
    RenderTexture::SetActive(nullptr);
    Graphics::SetScreenTarget(nullptr);
    EXPECT_EQ(At(*active, 0, 0), Rgba(6, 6, 6, 255));
    EXPECT_EQ(At(*screen, 0, 0), Rgba(5, 5, 5, 255));
}

TEST(Graphics, ANewEngineStartsWithoutScreenOrActiveTarget) {
    Graphics::SetScreenTarget(std::make_shared<RenderTexture>(2, 2));
    RenderTexture::SetActive(std::make_shared<RenderTexture>(2, 2));
    // Begin is left open on purpose, as leftover drawing state for the new engine to deal with.
    GL::Begin(GL::QUADS);
    {
        Engine engine;
        EXPECT_EQ(Graphics::ScreenTarget(), nullptr);
        EXPECT_EQ(RenderTexture::active(), nullptr);
        test::LogCapture log;
        // Another test in the process may have selected a pass with SetPass. The message shows
        // that End finds none once an engine has been constructed.
        GL::End();
        EXPECT_TRUE(log.Contains("no material pass was selected"));
    }
}

TEST(Blit, ATextureDrawnIntoItselfReadsTheOldPixels) {
    // Each pixel takes its left neighbour: reading pixels already written would smear the first.
    auto rt = std::make_shared<RenderTexture>(4, 1);
    for (int x = 0; x < 4; ++x) rt->SetPixel(x, 0, Rgba(uint8_t(10 * (x + 1)), 0, 0, 255));
    rt->filterMode = FilterMode::Point;
    Material mat{kShaderPackingAtlasBlit};
    mat.SetMainTexture(rt);
    // Pixels 1 to 3 map to u from 0 to 0.75. The centre of pixel 1 lies a sixth of the way along,
    // at u = 0.125, which is the middle of texel 0, and the others follow one texel apart.
    const Vertex v[4] = {{{1, 0}, Color::White(), {0, 0}},
                         {{4, 0}, Color::White(), {0.75f, 0}},
                         {{4, 1}, Color::White(), {0.75f, 1}},
                         {{1, 1}, Color::White(), {0, 1}}};
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    Graphics::DrawTriangles(*rt, v, idx, mat);
    // Reading in place from left to right would give 10 everywhere, since each pixel would copy
    // the value just written beside it. Pixel 0 is outside the quad and keeps its 10.
    for (int x = 1; x < 4; ++x) EXPECT_EQ(At(*rt, x, 0), Rgba(uint8_t(10 * x), 0, 0, 255)) << x;

    Material blit{kShaderDynamicAtlasBlit};
    // The right half is two pixels wide, with centres at u = 0.25 and 0.75. Times four texels that
    // is exactly 1.0 and 3.0, and a position on a texel's lower edge belongs to that texel.
    blit.SetVector("_DrawRect", {0.5f, 0, 1, 1});
    Graphics::Blit(rt.get(), rt.get(), blit);
    // Now 10, 10, 20, 30: four texels into two pixels take texels 1 and 3.
    EXPECT_EQ(At(*rt, 2, 0), Rgba(10, 0, 0, 255));
    EXPECT_EQ(At(*rt, 3, 0), Rgba(30, 0, 0, 255));
}

TEST(CopyTexture, RegionLandsAtBottomUpCoordinatesAsABlitDoes) {
    auto img = Ramp(3, 2);
    Texture copied(8, 8);
    // The region is given by its corner and size, while the blit below needs the two corners: 2 +
    // 3 = 5 and 5 + 2 = 7, each divided by 8.
    Graphics::CopyTexture(*img, 0, 0, 3, 2, copied, 2, 5);
    auto blitted = std::make_shared<RenderTexture>(8, 8);
    Material blit{kShaderDynamicAtlasBlit};
    blit.SetVector("_DrawRect", {2.0f / 8, 5.0f / 8, 5.0f / 8, 7.0f / 8});
    Graphics::Blit(img.get(), blitted.get(), blit);
    EXPECT_EQ(At(copied, 2, 5), Rgba(0, 0, 7, 255));
    // Target (4, 6) is two right and one up from the corner, so it holds source texel (2, 1): red
    // 32, green 16.
    EXPECT_EQ(At(copied, 4, 6), Rgba(32, 16, 7, 255));
    // Comparing whole targets also shows that neither way of copying touches anything around the
    // region.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(At(copied, x, y), At(*blitted, x, y)) << x << "," << y;
}

TEST(CopyTexture, PartsOutsideEitherTextureAreSkipped) {
    auto img = Ramp(4, 4);
    Texture dst(4, 4);
    Graphics::CopyTexture(*img, 2, 2, 4, 4, dst, -1, 1);
    // Source (2..3, 2..3) to target x from -1: only source column 3 lands, at target column 0.
    EXPECT_EQ(At(dst, 0, 1), At(*img, 3, 2));
    // Source row 3 lands on target row 2. Row 3 and column 1 of the target would need source row 4
    // and column 4, which do not exist, so they stay zero as checked next.
    EXPECT_EQ(At(dst, 0, 2), At(*img, 3, 3));
    EXPECT_EQ(At(dst, 1, 1), 0u);
    EXPECT_EQ(At(dst, 0, 3), 0u);
    test::LogCapture log;
    Texture small(2, 2);
    // The form without a region needs textures of equal size, so 4 x 4 into 2 x 2 is reported.
    Graphics::CopyTexture(*img, small);
    EXPECT_TRUE(log.Contains("differ in size"));
}

TEST(GL, OrthoQuadThroughPassZeroDrawsMainTexIntoTheActiveTarget) {
    auto page = std::make_shared<RenderTexture>(16, 16);
    Graphics::Clear(page.get(), {0, 1, 0, 1});
    Material mat{kShaderPackingAtlasBlit};
    auto img = Ramp(4, 4);
    mat.SetTexture("_MainTex", img);
    // The order counts: the target is made active, LoadOrtho maps 0 to 1 onto it, and the pass is
    // selected before the vertices are drawn.
    RenderTexture::SetActive(page);
    GL::PushMatrix();
    GL::LoadOrtho();
    ASSERT_TRUE(mat.SetPass(0));
    GL::Begin(GL::QUADS);
    const float x0 = 8.0f / 16, y0 = 2.0f / 16, x1 = 12.0f / 16, y1 = 6.0f / 16;
    // A texture coordinate applies to the vertex that follows it, so it has to be set before
    // Vertex3.
    GL::TexCoord2(0, 0);
    GL::Vertex3(x0, y0, 0.1f);
    GL::TexCoord2(1, 0);
    GL::Vertex3(x1, y0, 0.1f);
    GL::TexCoord2(1, 1);
    GL::Vertex3(x1, y1, 0.1f);
    GL::TexCoord2(0, 1);
    GL::Vertex3(x0, y1, 0.1f);
    GL::End();
    // The matrix and the active target are shared state, so both are restored before the checks,
    // where a failed ASSERT would leave the test.
    GL::PopMatrix();
    RenderTexture::SetActive(nullptr);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The quad runs from 8/16 to 12/16 across and from 2/16 to 6/16 up, so the 4 x 4 image
            // lands one texel per pixel.
            const bool inside = x >= 8 && x < 12 && y >= 2 && y < 6;
            ASSERT_EQ(At(*page, x, y), inside ? At(*img, x - 8, y - 2) : Rgba(0, 255, 0, 255))
                << x << "," << y;
        }
}

// ---- the rasteriser

Vertex P(float x, float y) {
    return {{x, y}, Color::White(), {}};
}

// Counts how many triangles cover each pixel: additive red of 1 per triangle.
std::vector<int> Coverage(int w, int h, const std::vector<Vertex>& v,
                          const std::vector<uint32_t>& idx) {
    // The target starts at zero, so the red byte is a counter: 0 for an uncovered pixel, 2 for one
    // drawn twice. It is one byte, which is ample for the few overlaps looked for here.
    Texture t(w, h);
    DrawState s;
    s.blend = BlendMode::Additive;
    s.filter = FilterMode::Point;
    // Additive blending scales the source by its alpha, so alpha must be 1 for a triangle to add
    // exactly one step of red.
    const Color one(1.0f / 255.0f, 0, 0, 1);
    // Triangles are drawn one call at a time from their own three vertices. Neighbours then have
    // to agree on a shared edge from its coordinates alone, with no help from common indices.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        std::vector<Vertex> tri = {v[idx[i]], v[idx[i + 1]], v[idx[i + 2]]};
        for (Vertex& p : tri) p.color = one;
        const uint32_t ti[3] = {0, 1, 2};
        RasterizeTriangles(t, tri, ti, s);
    }
    std::vector<int> count;
    // Rows are listed from the bottom, so the count for (x, y) is at y * w + x, which the callers
    // rely on.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) count.push_back(int(At(t, x, y) >> 24));
    return count;
}

TEST(Rasterizer, PixelCentresDecideCoverageWithTheTopLeftRule) {
    struct Case {
        Rect rect;
        int x0, y0, x1, y1;  // covered pixels, inclusive; x1 < x0 for none
    } cases[] = {
        {{0.5f, 0.5f, 1.0f, 1.0f}, 0, 1, 0, 1},  // centres on left and top edges are in,
                                                 // on right and bottom ones out
        {{0.0f, 0.0f, 2.0f, 2.0f}, 0, 0, 1, 1},
        {{0.6f, 0.6f, 0.8f, 0.8f}, 0, 0, -1, -1},  // no centre inside
        {{0.2f, 0.2f, 0.6f, 0.6f}, 0, 0, 0, 0},
        {{1.5f, 1.5f, 2.0f, 1.0f}, 1, 2, 2, 2},
        {{-3.0f, -3.0f, 4.0f, 4.0f}, 0, 0, 0, 0},  // clipped at the target's corner
    };
    // For the rectangle from (1.5, 1.5) to (3.5, 2.5), the centres 1.5 and 2.5 are in across and
    // 3.5 is out. Upwards 1.5 lies on the bottom edge and is out, while 2.5 lies on the top edge
    // and is in. That leaves pixels 1 to 2 in row 2.
    for (const Case& c : cases) {
        const Rect r = c.rect;
        std::vector<Vertex> v = {P(r.xMin(), r.yMin()), P(r.xMax(), r.yMin()),
                                 P(r.xMax(), r.yMax()), P(r.xMin(), r.yMax())};
        const auto count = Coverage(4, 4, v, {0, 1, 2, 0, 2, 3});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool in = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                // Expecting exactly 1 also checks the diagonal, where a pixel drawn by both
                // triangles would count 2.
                ASSERT_EQ(count[size_t(y * 4 + x)], in ? 1 : 0)
                    << "rect " << r.x << "," << r.y << " " << r.width << "x" << r.height
                    << " pixel " << x << "," << y;
            }
    }
}

TEST(Rasterizer, AdjacentTrianglesNeitherOverlapNorLeaveGaps) {
    // A 12 x 9 grid of cells at fractional positions, each split into two triangles with
    // alternating diagonals, and a fan around an inner point: every pixel of the covered area
    // exactly once.
    const int w = 40, h = 30;
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    const int gx = 12, gy = 9;
    // Only inner points are moved, so the outline stays an exact rectangle the test can predict.
    // The shift is at most 2 * 0.37 = 0.74 across and 0.58 up, against cells of 3.1 x 3.2, so
    // neighbouring points cannot change places.
    auto px = [&](int i, int j) {
        const float jitterX = (i > 0 && i < gx) ? 0.37f * float((i * 7 + j * 3) % 5 - 2) : 0.0f;
        const float jitterY = (j > 0 && j < gy) ? 0.29f * float((i * 5 + j * 11) % 5 - 2) : 0.0f;
        return Vector2{1.25f + i * 3.1f + jitterX, 0.75f + j * 3.2f + jitterY};
    };
    // Points are stored row by row with gx + 1 = 13 to a row, and the index arithmetic below
    // depends on that.
    for (int j = 0; j <= gy; ++j)
        for (int i = 0; i <= gx; ++i) v.push_back(P(px(i, j).x, px(i, j).y));
    for (int j = 0; j < gy; ++j)
        for (int i = 0; i < gx; ++i) {
            // Bottom left, bottom right, top left and top right of the cell. For cell (0, 1) these
            // are 13, 14, 26 and 27.
            const uint32_t a = uint32_t(j * (gx + 1) + i), b = a + 1, c = a + gx + 1, d = c + 1;
            // Odd cells are cut from a to d and even ones from b to c, so the diagonal changes
            // direction between neighbours.
            if ((i + j) % 2)
                idx.insert(idx.end(), {a, b, d, a, d, c});
            else
                idx.insert(idx.end(), {a, b, c, b, d, c});  // the other winding too
        }
    const auto count = Coverage(w, h, v, idx);
    // The corners are unmoved points, (1.25, 0.75) and about (38.45, 29.55), so no pixel centre
    // lies on the outline and the expected area is clear-cut.
    const Vector2 lo = px(0, 0), hi = px(gx, gy);
    int covered = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            const bool inside = cx >= lo.x && cx < hi.x && cy >= lo.y && cy < hi.y;
            ASSERT_EQ(count[size_t(y * w + x)], inside ? 1 : 0) << x << "," << y;
            covered += inside;
        }
    // Guards against an empty expectation. Columns 1 to 37 and rows 1 to 29 give 37 * 29 = 1073
    // pixels.
    EXPECT_GT(covered, 1000);
}

TEST(Rasterizer, CoverageOfEveryRowMatchesTheEdgeFunctionsAtItsPixelCentres) {
    // Rows are bounded by edges stepped from row to row; each pixel is checked here against the
    // edge functions evaluated at its own centre, with the top-left rule, for thin, steep, large
    // and clipped triangles in both windings.
    uint32_t seed = 4242;
    // A fixed seed makes the same triangles on each run, so the number in a failure message can be
    // reproduced. Unsigned arithmetic wraps by definition, which this generator depends on.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const int w = 64, h = 48;
    for (int t = 0; t < 400; ++t) {
        // Positions on a 1/4 pixel grid (often exactly on pixel centres) or at any 1/256.
        const bool grid = t % 2 == 0;
        // Positions run from -20 to almost range + 20, so triangles stick out past all four sides
        // and clipping is exercised as well.
        auto coord = [&](int range) {
            const float span = float(range + 40);
            return grid ? float(next() % uint32_t(span * 4)) / 4.0f - 20.0f
                        : float(next() % uint32_t(span * 256)) / 256.0f - 20.0f;
        };
        Vector2 p[3];
        for (Vector2& q : p) q = {coord(w), coord(h)};
        // Moves corner 1 to 0, 0.25 or 0.5 pixels beside corner 0, which gives an exactly vertical
        // or a very steep edge.
        if (t % 5 == 0) p[1].x = p[0].x + 0.25f * float(next() % 3);  // near vertical
        const std::vector<Vertex> v = {P(p[0].x, p[0].y), P(p[1].x, p[1].y), P(p[2].x, p[2].y)};
        const auto count = Coverage(w, h, v, {0, 1, 2});
        // Positions are multiples of 1/256, so in these units they are whole numbers and the
        // reference has no rounding at all. A pixel's centre becomes x * 256 + 128.
        int64_t X[3], Y[3];
        for (int k = 0; k < 3; ++k) {
            X[k] = std::llround(double(p[k].x) * 256);
            Y[k] = std::llround(double(p[k].y) * 256);
        }
        // Twice the signed area. A negative value means clockwise corners, and swapping two of
        // them makes the inside positive for all three edges. The triangle was drawn in its
        // original order, so both windings are still tested.
        const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
        if (area < 0) {
            std::swap(X[1], X[2]);
            std::swap(Y[1], Y[2]);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A triangle without area must cover nothing, even where a centre lies exactly on
                // its line.
                bool in = area != 0;
                for (int k = 0; k < 3 && in; ++k) {
                    // Edge k is the one opposite corner k, running from a to b.
                    const int a = (k + 1) % 3, b = (k + 2) % 3;
                    const int64_t ex = X[b] - X[a], ey = Y[b] - Y[a];
                    const int64_t e = ex * (y * 256 + 128 - Y[a]) - ey * (x * 256 + 128 - X[a]);
                    // With y upwards and anticlockwise corners, a left edge runs down and a top
                    // edge runs left. A centre exactly on such an edge belongs to the triangle; on
                    // any other edge it belongs to the neighbour.
                    const bool topLeft = ey < 0 || (ey == 0 && ex < 0);
                    in = e > 0 || (e == 0 && topLeft);
                }
                ASSERT_EQ(count[size_t(y * w + x)], in ? 1 : 0)
                    << "triangle " << t << " pixel " << x << "," << y;
            }
    }
}

TEST(Rasterizer, PointSamplingShowsNoSeamAlongAQuadsDiagonal) {
    // Texel edges fall exactly on pixel centres (3.75 pixels per texel, starting at x = 1): the
    // two triangles of the quad must pick the same texel there, so every row reads alike.
    auto tex = std::make_shared<Texture>(8, 1);
    // Eight different reds, from 0 to 210, so picking the wrong texel always changes the colour.
    for (int x = 0; x < 8; ++x) tex->SetPixel(x, 0, Rgba(uint8_t(x * 30), 0, 0, 255));
    Texture t(32, 32);
    DrawState s;
    s.texture = tex.get();
    s.filter = FilterMode::Point;
    s.blend = BlendMode::Replace;
    Quad(t, {1, 1, 30, 30}, s);
    // The second texel edge, for instance, is at 1 + 2 * 3.75 = 8.5, the centre of pixel 8. Row by
    // row that pixel passes from one triangle to the other, and rounding that differed between
    // them would show as a change from row 1.
    for (int y = 2; y < 31; ++y)
        for (int x = 1; x < 31; ++x) ASSERT_EQ(At(t, x, y), At(t, x, 1)) << x << "," << y;
}

TEST(Rasterizer, EitherWindingDrawsTheSamePixels) {
    std::vector<Vertex> v = {P(0.3f, 0.2f), P(7.7f, 1.9f), P(2.2f, 6.6f)};
    EXPECT_EQ(Coverage(8, 8, v, {0, 1, 2}), Coverage(8, 8, v, {0, 2, 1}));
}

TEST(Rasterizer, BrokenTrianglesAreSkipped) {
    const float nan = std::nanf("");
    std::vector<Vertex> v = {P(0, 0), P(4, 0), P(0, 4), P(nan, 1), P(2, 2), P(4, 4)};
    // An index past the end, a NaN corner, a zero-area triangle: nothing drawn, no crash.
    Texture t(4, 4);
    // There are six vertices, so index 9 is out of range. Vertex 3 has the NaN, and vertices 0, 4
    // and 5 lie on one line. The vertices are white, so anything drawn would leave bytes other
    // than zero.
    const uint32_t idx[9] = {0, 1, 9, 0, 1, 3, 0, 4, 5};
    RasterizeTriangles(t, v, idx, DrawState{});
    for (uint8_t b : t.Pixels()) ASSERT_EQ(b, 0);
}

TEST(Rasterizer, ScissorKeepsDrawingInsideItsRectangle) {
    Texture t(8, 8);
    DrawState s;
    s.scissor = true;
    // Unlike a draw rectangle, this is a corner and a size in pixels, counted from the bottom
    // left: columns 2 to 4 and rows 3 to 4.
    s.scissorRect = {2, 3, 3, 2};
    Quad(t, {0, 0, 8, 8}, s, Color::Red());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= 2 && x < 5 && y >= 3 && y < 5;
            ASSERT_EQ(At(t, x, y), in ? Rgba(255, 0, 0, 255) : 0u) << x << "," << y;
        }
}

TEST(Rasterizer, VertexColoursInterpolateAcrossTheTriangle) {
    Texture t(8, 1);
    DrawState s;
    s.blend = BlendMode::Replace;
    // Both left corners are black and both right ones white, so the two triangles describe one
    // even ramp and the diagonal must not show.
    const Vertex v[4] = {{{0, 0}, Color::Black(), {}},
                         {{8, 0}, Color::White(), {}},
                         {{8, 1}, Color::White(), {}},
                         {{0, 1}, Color::Black(), {}}};
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    RasterizeTriangles(t, v, idx, s);
    // Centres at x + 0.5 of 8: 1/16, 3/16, ... 15/16 of white.
    for (int x = 0; x < 8; ++x) {
        // Gives 16 for the first pixel and 239 for the last. Neither end reaches pure black or
        // white, because the centres lie half a pixel inside. A difference of one step is allowed
        // for rounding.
        const int want = int(std::lround((2 * x + 1) / 16.0 * 255.0));
        EXPECT_NEAR(int(At(t, x, 0) >> 24), want, 1) << x;
    }
}

TEST(Rasterizer, VectorAndPortablePathsGiveTheSamePixels) {
    // Overlapping blended quads at odd positions, every blend mode, both filters and wraps.
    auto tex = std::make_shared<Texture>(7, 5);
    uint32_t seed = 99;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    // Random texels have random alpha too, so the blend modes that use it get varied input.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) tex->SetPixel(x, y, next());
    for (BlendMode mode :
         {BlendMode::Replace, BlendMode::Alpha, BlendMode::Premultiplied, BlendMode::Additive})
        for (FilterMode filter : {FilterMode::Point, FilterMode::Bilinear})
            for (WrapMode wrap : {WrapMode::Clamp, WrapMode::Repeat}) {
                Texture fast(40, 30), portable(40, 30);
                // Both targets start with the same uneven background, since a difference in how
                // the old pixel is blended could hide on a uniform one.
                for (Texture* t : {&fast, &portable})
                    for (size_t i = 0; i < t->Pixels().size(); ++i)
                        t->Pixels()[i] = uint8_t(i * 37 % 251);
                DrawState s;
                s.texture = tex.get();
                s.blend = mode;
                s.filter = filter;
                s.wrap = wrap;
                s.tint = {0.9f, 0.8f, 1.0f, 0.7f};
                std::vector<Vertex> v;
                std::vector<uint32_t> idx;
                // Texture coordinates run from below 0 to beyond 1, so clamp and repeat give
                // different pixels. On odd quads one corner has another colour, which makes the
                // colour vary along a span.
                for (int q = 0; q < 12; ++q) {
                    const float x = float(next() % 300) / 10.0f, y = float(next() % 200) / 10.0f;
                    const Color c0(1, 1, 1, 1), c1(float(q % 3) / 2, 1, 0.5f, 0.6f);
                    const uint32_t b = uint32_t(v.size());
                    v.push_back({{x, y}, c0, {-0.3f, -0.2f}});
                    v.push_back({{x + 11.3f, y}, q % 2 ? c1 : c0, {1.4f, -0.2f}});
                    v.push_back({{x + 11.3f, y + 9.1f}, c0, {1.4f, 1.7f}});
                    v.push_back({{x, y + 9.1f}, c0, {-0.3f, 1.7f}});
                    idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
                }
                // Axis-aligned at one texel per pixel, at quarter-pixel offsets: the sprite case.
                for (int q = 0; q < 6; ++q) {
                    const float x = float(next() % 120) / 4.0f, y = float(next() % 80) / 4.0f;
                    // The quad is w pixels wide and shows w of the 7 texels, so the scale stays at
                    // one texel per pixel for both widths.
                    const float w = q % 2 ? 7.0f : 5.0f;  // the whole texture, or most of it
                    const uint32_t b = uint32_t(v.size());
                    const Color c(1, 1, 1, q % 3 ? 1.0f : 0.5f);
                    v.push_back({{x, y}, c, {0, 0}});
                    v.push_back({{x + w, y}, c, {w / 7.0f, 0}});
                    v.push_back({{x + w, y + 5}, c, {w / 7.0f, 1}});
                    v.push_back({{x, y + 5}, c, {0, 1}});
                    idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
                }
                RasterizeTriangles(fast, v, idx, s);
                // The switch affects later draws in the whole process. It is turned off again
                // before the ASSERT, which would otherwise leave the test with it still on.
                SetPortableRasterizerForTests(true);
                RasterizeTriangles(portable, v, idx, s);
                SetPortableRasterizerForTests(false);
                // Exact equality without tolerance: the paths must round alike, not merely look
                // alike.
                ASSERT_TRUE(std::equal(fast.Pixels().begin(), fast.Pixels().end(),
                                       portable.Pixels().begin()))
                    << "mode " << int(mode) << " filter " << int(filter) << " wrap " << int(wrap);
            }
}

TEST(Rasterizer, FastSpansGiveTheGeneralPathsPixels) {
    // Axis-aligned draws of one colour take span shortcuts (a 1x1 texture, texels one per pixel,
    // one texel row, opaque texels stored as they are); the portable path has none of them.
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    // Mixed alpha makes every third column transparent and the next one opaque on odd rows,
    // leaving the rest random. Runs of equal alpha are therefore short, and a shortcut for opaque
    // or transparent texels has to switch within a span.
    auto noise = [&](int w, int h, bool opaque, bool mixedAlpha) {
        auto t = std::make_shared<Texture>(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t c = next();
                if (opaque) c |= 0xffu;
                if (mixedAlpha && x % 3 == 0) c &= ~0xffu;          // transparent
                if (mixedAlpha && x % 3 == 1 && y % 2) c |= 0xffu;  // opaque among them
                t->SetPixel(x, y, c);
            }
        return t;
    };
    const std::shared_ptr<Texture> textures[] = {
        nullptr,  // untextured: opaque white
        Solid(1, 1, Rgba(200, 100, 50, 128)),
        Solid(1, 1, Rgba(20, 140, 250, 255)),
        noise(9, 7, true, false),    // opaque
        noise(9, 7, false, true),    // transparent, opaque and partly transparent texels
        noise(48, 5, false, false),  // as wide as the target
    };
    // The negative mark is tested on x1 and y1 separately, so a quad can be stretched across while
    // it stays 1:1 upwards.
    struct Case {
        float x0, y0, x1, y1;  // target pixels; negative x1 means x0 + texture width (1:1)
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    };
    const Case cases[] = {
        {3, 4, -1, -1},                // texel centres on pixel centres
        {3.5f, 4, -1, -1},             // half a pixel across: horizontal blend
        {3, 4.5f, -1, -1},             // half a pixel up: vertical blend only
        {3.25f, 4.75f, -1, -1},        // both
        {2, 3, 40, -1},                // stretched across only
        {1.3f, 2.1f, 40.7f, 37.9f},    // stretched both ways
        {-2, -2, -1, -1},              // 1:1 past the bottom-left corner
        {30, 25, 60, 50},              // stretched past the top-right corner
        {0, 0, -1, -1, -1, -1, 2, 2},  // 1:1 over three copies: clamp or repeat
        {10, 10, 13, 13, 2 / 9.f, 1 / 7.f, 5 / 9.f, 4 / 7.f},  // part of the texture, 1:1
        {0, 0, 48, 40},                                        // the whole target
    };
    // White leaves texels unchanged, the second changes colour alone, the third makes opaque
    // texels translucent, and the last has no alpha at all.
    const Color tints[] = {Color::White(), {0.5f, 0.8f, 1, 1}, {1, 1, 1, 0.6f}, {1, 1, 1, 0}};
    // All combinations are drawn: 6 textures, 4 blend modes, 2 filters, 2 wraps, 11 quads, 4
    // tints, and scissor off and on make 8448 pairs of images.
    for (const auto& tex : textures)
        for (BlendMode mode :
             {BlendMode::Replace, BlendMode::Alpha, BlendMode::Premultiplied, BlendMode::Additive})
            for (FilterMode filter : {FilterMode::Point, FilterMode::Bilinear})
                for (WrapMode wrap : {WrapMode::Clamp, WrapMode::Repeat})
                    for (const Case& c : cases)
                        for (const Color& tint : tints)
                            for (bool scissor : {false, true}) {
                                const float tw = tex ? float(tex->width()) : 1.0f;
                                const float th = tex ? float(tex->height()) : 1.0f;
                                // For u from -1 to 2 and a texture 9 wide, starting at 0, this
                                // gives 9 * 3 = 27 pixels: three copies at one texel per pixel.
                                // Without a texture the unit size is one pixel.
                                const float x1 = c.x1 < 0 ? c.x0 + tw * (c.u1 - c.u0) : c.x1;
                                const float y1 = c.y1 < 0 ? c.y0 + th * (c.v1 - c.v0) : c.y1;
                                const Vertex v[4] = {{{c.x0, c.y0}, tint, {c.u0, c.v0}},
                                                     {{x1, c.y0}, tint, {c.u1, c.v0}},
                                                     {{x1, y1}, tint, {c.u1, c.v1}},
                                                     {{c.x0, y1}, tint, {c.u0, c.v1}}};
                                const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
                                DrawState s;
                                s.texture = tex.get();
                                s.blend = mode;
                                s.filter = filter;
                                s.wrap = wrap;
                                s.scissor = scissor;
                                s.scissorRect = {5, 6, 20, 15};
                                Texture fast(48, 40), general(48, 40);
                                // Both targets get the same random byte in one assignment, and a
                                // new background for each combination. It uses the generator's top
                                // bits.
                                for (size_t i = 0; i < fast.Pixels().size(); ++i)
                                    fast.Pixels()[i] = general.Pixels()[i] = uint8_t(next() >> 24);
                                RasterizeTriangles(fast, v, idx, s);
                                SetPortableRasterizerForTests(true);
                                RasterizeTriangles(general, v, idx, s);
                                SetPortableRasterizerForTests(false);
                                ASSERT_TRUE(std::equal(fast.Pixels().begin(), fast.Pixels().end(),
                                                       general.Pixels().begin()))
                                    << "texture " << (tex ? tex->width() : 0) << "x"
                                    << (tex ? tex->height() : 0) << " mode " << int(mode)
                                    << " filter " << int(filter) << " wrap " << int(wrap)
                                    << " quad at " << c.x0 << "," << c.y0 << " tint a " << tint.a
                                    << " scissor " << scissor;
                            }
}

TEST(Sampling, UvOriginIsTheBottomLeftTexel) {
    // Texel centres are at 0.25 and 0.75 in both directions.
    auto tex = Ramp(2, 2);  // bottom-up (x, y) -> red x*16, green y*16
    struct Case {
        float u, v;
        FilterMode filter;
        WrapMode wrap;
        Color want;
    } cases[] = {
        {0.25f, 0.25f, FilterMode::Point, WrapMode::Clamp, {0, 0, 7 / 255.f, 1}},
        {0.75f, 0.25f, FilterMode::Point, WrapMode::Clamp, {16 / 255.f, 0, 7 / 255.f, 1}},
        {0.25f, 0.75f, FilterMode::Point, WrapMode::Clamp, {0, 16 / 255.f, 7 / 255.f, 1}},
        {0.5f, 0.5f, FilterMode::Bilinear, WrapMode::Clamp, {8 / 255.f, 8 / 255.f, 7 / 255.f, 1}},
        {1.25f, 0.25f, FilterMode::Point, WrapMode::Repeat, {0, 0, 7 / 255.f, 1}},
        {1.25f, 0.25f, FilterMode::Point, WrapMode::Clamp, {16 / 255.f, 0, 7 / 255.f, 1}},
        {-0.25f, 0.25f, FilterMode::Point, WrapMode::Repeat, {16 / 255.f, 0, 7 / 255.f, 1}},
        // Half-way past the last texel: clamp holds the edge texel, repeat blends with the first.
        {1.0f, 0.25f, FilterMode::Bilinear, WrapMode::Clamp, {16 / 255.f, 0, 7 / 255.f, 1}},
        {1.0f, 0.25f, FilterMode::Bilinear, WrapMode::Repeat, {8 / 255.f, 0, 7 / 255.f, 1}},
    };
    // Some of the cases worked out: (0.5, 0.5) is equally far from all four texels, so red is (0 +
    // 16 + 0 + 16) / 4 = 8. With repeat, 1.25 becomes 0.25 and reads texel 0, while -0.25 becomes
    // 0.75 and reads texel 1.
    for (const Case& c : cases) {
        const Color got = SampleTexture(tex.get(), c.u, c.v, c.filter, c.wrap);
        // The tolerance is half of one 8-bit step, so a result must round to the expected byte.
        EXPECT_NEAR(got.r, c.want.r, 0.5f / 255) << c.u << "," << c.v;
        EXPECT_NEAR(got.g, c.want.g, 0.5f / 255) << c.u << "," << c.v;
        EXPECT_NEAR(got.b, c.want.b, 0.5f / 255) << c.u << "," << c.v;
        EXPECT_NEAR(got.a, c.want.a, 0.5f / 255) << c.u << "," << c.v;
    }
    // No texture reads as white, which leaves the vertex colour and tint unchanged when they are
    // multiplied in.
    EXPECT_EQ(SampleTexture(nullptr, 0.3f, 0.3f, FilterMode::Bilinear, WrapMode::Clamp),
              Color::White());
}

TEST(Blending, EachModeFollowsItsFormula) {
    // Target (100, 50, 200, 128); source colour (200, 100, 0) with alpha 64.
    struct Case {
        BlendMode mode;
        uint32_t want;
    } cases[] = {
        {BlendMode::Replace, Rgba(200, 100, 0, 64)},
        // straight: c = s * a + d * (1 - a); a = sa + da * (1 - sa)
        {BlendMode::Alpha, Rgba(125, 62, 150, 160)},
        // premultiplied: d = s + d * (1 - sa)
        {BlendMode::Premultiplied, Rgba(255, 137, 150, 160)},
        // additive: c = d + s * a, alpha kept
        {BlendMode::Additive, Rgba(150, 75, 200, 128)},
    };
    // With a = 64/255, about 0.251, straight alpha gives red 200 * 0.251 + 100 * 0.749 = 125 and
    // alpha 64 + 128 * 0.749 = 160. Premultiplied red would be 200 + 75 = 275 and is held at 255.
    // Additive red is 100 + 50 = 150.
    for (const Case& c : cases) {
        Texture t(1, 1);
        t.SetPixel(0, 0, Rgba(100, 50, 200, 128));
        DrawState s;
        s.blend = c.mode;
        Quad(t, {0, 0, 1, 1}, s, Color(200 / 255.f, 100 / 255.f, 0, 64 / 255.f));
        const uint32_t got = t.GetPixel(0, 0);
        // Goes through alpha, blue, green and red in turn. Channels are compared one by one
        // because a difference of one in the packed value could mean anything from one step of
        // alpha to a borrow across channels.
        for (int sh = 0; sh < 32; sh += 8)
            EXPECT_NEAR(int((got >> sh) & 255), int((c.want >> sh) & 255), 1)
                << "mode " << int(c.mode) << " channel shift " << sh;
    }
}

TEST(Blending, TextureTimesVertexColourTimesTint) {
    Texture t(1, 1);
    DrawState s;
    s.blend = BlendMode::Replace;
    auto tex = Solid(1, 1, Rgba(200, 200, 200, 200));
    s.texture = tex.get();
    // Tint halves red and the vertex colour halves green, so 200 becomes 100 in each by a
    // different factor. Blue and alpha stay at 200, which shows the factors act per channel.
    s.tint = {0.5f, 1, 1, 1};
    Quad(t, {0, 0, 1, 1}, s, Color(1, 0.5f, 1, 1));
    EXPECT_NEAR(int(t.GetPixel(0, 0) >> 24), 100, 1);
    EXPECT_NEAR(int((t.GetPixel(0, 0) >> 16) & 255), 100, 1);
    EXPECT_NEAR(int((t.GetPixel(0, 0) >> 8) & 255), 200, 1);
    EXPECT_NEAR(int(t.GetPixel(0, 0) & 255), 200, 1);
}

TEST(Material, UiDefaultDrawsTextureTimesVertexColourTimesColour) {
    Texture target(2, 2);
    Material ui("UI/Default");
    ui.SetMainTexture(Solid(1, 1, Rgba(255, 255, 255, 255)));
    ui.SetMainColor({1, 0, 0, 1});
    // The triangle reaches 4 along both axes, so it covers the whole 2 x 2 target. The farthest
    // centre, (1.5, 1.5), still lies inside the slanted edge.
    const Vertex v[3] = {{{0, 0}, Color(1, 1, 1, 0.5f), {}},
                         {{4, 0}, Color(1, 1, 1, 0.5f), {}},
                         {{0, 4}, Color(1, 1, 1, 0.5f), {}}};
    const uint32_t idx[3] = {0, 1, 2};
    Graphics::DrawTriangles(target, v, idx, ui);
    // Straight alpha over transparent black: half the red, half the alpha.
    EXPECT_NEAR(int(At(target, 0, 0) >> 24), 128, 1);
    EXPECT_NEAR(int(At(target, 0, 0) & 255), 128, 1);
    // Masks green and blue together; the red material colour must remove both from the white
    // texture.
    EXPECT_EQ((At(target, 0, 0) >> 8) & 0xffff, 0u);
}

}  // namespace
}  // namespace rk::engine
