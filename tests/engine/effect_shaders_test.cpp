// The effect programs of the shader registry, pixel by pixel: grey, straight and premultiplied
// alpha, the hole overlay, the shine band and the two UV remaps; and that a program passing the
// sample through draws exactly what the plain path draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/EffectShaders.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Rasterizer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace rk::engine {
namespace {

// Pixel (x, y) counted from the bottom left, as r, g, b, a bytes.
struct Px {
    int r, g, b, a;
    bool operator==(const Px&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}
Px At(const Texture& t, int x, int y) {
    const uint32_t c = t.GetPixel(x, t.height() - 1 - y);
    return {int(c >> 24), int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255)};
}
void Fill(Texture& t, uint32_t rgba) {
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) t.SetPixel(x, y, rgba);
}

// A quad over the whole w x h target: uv 0..1, uv1 the corner numbers of a simple quad.
void DrawQuad(Texture& target, const Material& m, Color color = Color::White(),
              Vector2 uv1Scale = {1, 1}) {
    const float w = float(target.width()), h = float(target.height());
    const Vertex v[4] = {{{0, 0}, color, {0, 0}, {0, 0}},
                         {{0, h}, color, {0, 1}, {0, uv1Scale.y}},
                         {{w, h}, color, {1, 1}, {uv1Scale.x, uv1Scale.y}},
                         {{w, 0}, color, {1, 0}, {uv1Scale.x, 0}}};
    const uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
    Graphics::DrawTriangles(target, v, idx, m);
}

std::shared_ptr<Texture> Solid(uint32_t rgba, int w = 1, int h = 1) {
    auto t = std::make_shared<Texture>(w, h);
    Fill(*t, rgba);
    t->filterMode = FilterMode::Point;
    return t;
}

TEST(EffectShaders, AreRegisteredUnderTheirNames) {
    for (std::string_view name :
         {kShaderUIGrey, kShaderUIHoleMask, kShaderUIShine, kShaderUIScreenUVRemap,
          kShaderUISpriteUVRemap, kShaderUISkeleton})
        EXPECT_NE(Shader::Find(name), nullptr) << name;
    Material shine(kShaderUIShine);
    EXPECT_FLOAT_EQ(shine.GetFloat("_width"), 2.0f) << "the band's default width";
    EXPECT_TRUE(Material(kShaderUISkeleton).HasProperty("_StraightAlphaInput"));
}

TEST(EffectShaders, GreyKeepsAlphaAndWeighsTheChannels) {
    Texture target(2, 2);
    Fill(target, 0x000000ffu);  // opaque black
    Material grey(kShaderUIGrey);
    grey.SetMainTexture(Solid(0xff0000ffu));  // opaque red: r 255
    DrawQuad(target, grey);
    // 0.299 * 255 = 76.2
    EXPECT_EQ(At(target, 0, 0), (Px{76, 76, 76, 255}));
    grey.SetMainTexture(Solid(0x00ff00ffu));  // opaque green
    DrawQuad(target, grey);
    EXPECT_EQ(At(target, 1, 1), (Px{150, 150, 150, 255}));  // 0.587 * 255 = 149.7
}

// The same half-transparent red over white, handed to the skeleton shader as straight or as
// premultiplied texels, and the default shader with the premultiply keyword.
TEST(EffectShaders, StraightAndPremultipliedAlphaPerPixel) {
    struct Case {
        const char* what;
        std::string_view shader;
        float straight;  // -1: do not set
        bool keyword;
        uint32_t texel;  // 0xRRGGBBAA
        Color vertex;
        Px expected;
    };
    const Case cases[] = {
        // Straight: 255 * 0.5 + 255 * 0.5 on red, 255 * 0.5 on green and blue.
        {"straight input",
         kShaderUISkeleton,
         1,
         false,
         0xff000080u,
         Color::White(),
         {255, 127, 127, 255}},
        // The same texel read as premultiplied: red 255 + 255 * (1 - 0.5).
        {"premultiplied input",
         kShaderUISkeleton,
         0,
         false,
         0xff000080u,
         Color::White(),
         {255, 127, 127, 255}},
        // A premultiplied texel that carries its alpha: red 128 + 127.
        {"premultiplied, proper texel",
         kShaderUISkeleton,
         -1,
         false,
         0x80000080u,
         Color::White(),
         {255, 127, 127, 255}},
        // Fading a premultiplied texel by vertex alpha 0.5 scales its colour too:
        // red 64 + 255 * 0.75, green 255 * 0.75.
        {"premultiplied, faded",
         kShaderUISkeleton,
         0,
         false,
         0x80000080u,
         Color(1, 1, 1, 0.5f),
         {255, 191, 191, 255}},
        {"keyword on the default shader",
         kShaderUIDefault,
         -1,
         true,
         0x80000080u,
         Color::White(),
         {255, 127, 127, 255}},
        // Without the keyword the same texel is straight: 128 * 0.5 + 255 * 0.5.
        {"no keyword",
         kShaderUIDefault,
         -1,
         false,
         0x80000080u,
         Color::White(),
         {191, 127, 127, 255}},
    };
    for (const Case& c : cases) {
        Texture target(2, 2);
        Fill(target, 0xffffffffu);
        Material m(c.shader);
        if (c.straight >= 0) m.SetFloat("_StraightAlphaInput", c.straight);
        if (c.keyword) m.EnableKeyword(kKeywordAlphaPremultiplyOn);
        m.SetMainTexture(Solid(c.texel));
        DrawQuad(target, m, c.vertex);
        const Px got = At(target, 1, 0);
        EXPECT_NEAR(got.r, c.expected.r, 1) << c.what;
        EXPECT_NEAR(got.g, c.expected.g, 1) << c.what;
        EXPECT_NEAR(got.b, c.expected.b, 1) << c.what;
        EXPECT_EQ(got.a, c.expected.a) << c.what;
    }
}

TEST(EffectShaders, PassThroughProgramGivesThePixelsOfThePlainPath) {
    // A 7 x 5 gradient texture stretched over 19 x 13 pixels, bilinear, half transparent.
    auto tex = std::make_shared<Texture>(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            tex->SetPixel(x, y,
                          uint32_t(x * 36) | uint32_t(y * 60) << 8 | 0x40u << 16 | 0xa0u << 24);
    Texture plain(19, 13), program(19, 13);
    Fill(plain, 0x336699ffu);
    Fill(program, 0x336699ffu);
    const Vertex v[3] = {{{0.3f, 0.2f}, Color(1, 0.5f, 1, 1), {0, 0}},
                         {{18.7f, 1.1f}, Color(1, 1, 0.25f, 1), {1, 0.1f}},
                         {{5.2f, 12.9f}, Color::White(), {0.2f, 1}}};
    const uint32_t idx[3] = {0, 1, 2};
    DrawState s;
    s.texture = tex.get();
    s.blend = BlendMode::Alpha;
    RasterizeTriangles(plain, v, idx, s);
    s.program = [](const PixelInput& in, const PixelParams&) { return in.texel * in.color; };
    RasterizeTriangles(program, v, idx, s);
    int off = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 19; ++x) {
            const Px a = At(plain, x, y), b = At(program, x, y);
            // Coverage and sampling are the same; only the colour rounding may differ by one.
            if (std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1 ||
                std::abs(a.a - b.a) > 1)
                ++off;
        }
    EXPECT_EQ(off, 0);
}

// A span program that skips work must still give each pixel the program's own colour: every
// shader's span against its per-pixel program, with one colour and with a gradient, over a
// slanted quad whose hole edge and shine band cross it.
TEST(EffectShaders, SpanProgramsGiveThePixelsOfTheirPrograms) {
    struct Case {
        std::string_view shader;
        int holeType;
        bool textured;
        Vector2 uv1Min{-20, -12}, uv1Max{20, 12};  // the hole's centre moves with uv1Min
        bool pixelAligned = false;  // the whole target, uv1 one unit per pixel
    };
    const Case cases[] = {
        {kShaderUIHoleMask, 1, false},
        {kShaderUIHoleMask, 1, false, {980.3f, 988.1f}, {1020.3f, 1012.1f}},
        {kShaderUIHoleMask, 1, false, {-24, -16}, {24, 16}, true},
        {kShaderUIHoleMask, 2, false},
        {kShaderUIHoleMask, 3, false},
        {kShaderUIHoleMask, 1, true},
        {kShaderUIShine, 0, false, {0, 0}, {1, 1}},
        {kShaderUIShine, 0, false, {2000, 2000}, {2001, 2001}},
        {kShaderUIShine, 0, false},
        {kShaderUIShine, 0, true, {0, 0}, {1, 1}},
        {kShaderUIGrey, 0, true},
        {kShaderUISkeleton, 0, true},
        {kShaderUIScreenUVRemap, 0, true}};
    auto tex = std::make_shared<Texture>(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            tex->SetPixel(x, y, uint32_t(x * 50) | uint32_t(y * 90) << 8 | 0x60u << 16 |
                                    uint32_t(120 + x * 20) << 24);
    for (const Case& c : cases)
        for (bool gradient : {false, true}) {
            Material m(c.shader);
            if (c.textured) m.SetTexture("_MainTex", tex);
            m.SetInt("_HoleType", c.holeType);
            m.SetFloat("_Radius", 9.3f);
            m.SetFloat("_Width", 17.5f);
            m.SetFloat("_Height", 8.25f);
            m.SetVector("_CenterPoint", {c.uv1Min.x + 21.7f, c.uv1Min.y + 11.4f, 0, 0});
            m.SetFloat("_percent", 0.45f);
            m.SetFloat("_angle", 23);
            m.SetFloat("_width", 3);
            DrawState s;
            Shader::Find(c.shader)->SetUpPass(m, 0, s);
            ASSERT_NE(s.span, nullptr) << c.shader;
            const Color one(0.9f, 0.7f, 0.5f, 0.8f);
            const Color tip = gradient ? Color(0.2f, 1, 0.6f, 0.3f) : one;
            const Vector2 lo = c.uv1Min, hi = c.uv1Max;
            const bool a = c.pixelAligned;
            const Vertex v[4] = {{{a ? 0 : 0.4f, a ? 0 : 1.3f}, one, {0, 0}, lo},
                                 {{a ? 0 : 2.2f, a ? 32 : 30.6f}, one, {0, 1}, {lo.x, hi.y}},
                                 {{a ? 48 : 47.5f, a ? 32 : 28.1f}, tip, {1, 1}, hi},
                                 {{a ? 48 : 45.1f, a ? 0 : 0.2f}, one, {1, 0}, {hi.x, lo.y}}};
            const uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
            Texture bySpan(48, 32), byPixel(48, 32);
            Fill(bySpan, 0x336699ffu);
            Fill(byPixel, 0x336699ffu);
            RasterizeTriangles(bySpan, v, idx, s);
            s.span = nullptr;
            RasterizeTriangles(byPixel, v, idx, s);
            int off = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 48; ++x) off += At(bySpan, x, y) == At(byPixel, x, y) ? 0 : 1;
            EXPECT_EQ(off, 0) << c.shader << " hole " << c.holeType << " from " << lo.x
                              << " gradient " << gradient;
        }
}

TEST(EffectShaders, ProgramNaNReadsAsZero) {
    Texture target(4, 4);
    Fill(target, 0x336699ffu);
    const Vertex v[3] = {
        {{0, 0}, Color::White(), {}}, {{4, 0}, Color::White(), {}}, {{0, 4}, Color::White(), {}}};
    const uint32_t idx[3] = {0, 1, 2};
    DrawState s;
    s.blend = BlendMode::Replace;
    s.program = [](const PixelInput&, const PixelParams&) {
        return Color(std::nanf(""), 1, std::nanf(""), 1);
    };
    RasterizeTriangles(target, v, idx, s);
    EXPECT_EQ(At(target, 0, 0), (Px{0, 255, 0, 255}));
    EXPECT_EQ(At(target, 3, 3), (Px{0x33, 0x66, 0x99, 255})) << "outside the triangle";
}

TEST(EffectShaders, HoleOverlayClearsTheHoleOnly) {
    // A 40 x 20 overlay whose uv1 holds rect-local positions centred on the target.
    struct Case {
        const char* what;
        int type;
        float radius, width, height;
        Vector2 center;
        Vector2 probeIn, probeOut;  // pixels
    };
    const Case cases[] = {
        {"circle", 1, 5, 0, 0, {0, 0}, {22, 12}, {26, 10}},
        {"rectangle", 2, 0, 16, 6, {4, 0}, {31, 12}, {24, 14}},
        {"ellipse", 3, 0, 20, 10, {-5, 0}, {22, 10}, {15, 17}},
    };
    for (const Case& c : cases) {
        Texture target(40, 20);
        Fill(target, 0xffffffffu);
        Material m(kShaderUIHoleMask);
        m.SetVector("_CenterPoint", {c.center.x, c.center.y, 0, 0});
        m.SetInt("_HoleType", c.type);
        m.SetFloat("_Radius", c.radius);
        m.SetFloat("_Width", c.width);
        m.SetFloat("_Height", c.height);
        const Color dim(0, 0, 0, 0.5f);
        const Vertex v[4] = {{{0, 0}, dim, {0, 0}, {-20, -10}},
                             {{0, 20}, dim, {0, 1}, {-20, 10}},
                             {{40, 20}, dim, {1, 1}, {20, 10}},
                             {{40, 0}, dim, {1, 0}, {20, -10}}};
        const uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
        Graphics::DrawTriangles(target, v, idx, m);
        const int cx = int(20 + c.center.x), cy = int(10 + c.center.y);
        EXPECT_EQ(At(target, cx, cy), (Px{255, 255, 255, 255})) << c.what << ": centre";
        EXPECT_EQ(At(target, int(c.probeIn.x), int(c.probeIn.y)), (Px{255, 255, 255, 255}))
            << c.what << ": inside";
        EXPECT_EQ(At(target, int(c.probeOut.x), int(c.probeOut.y)), (Px{127, 127, 127, 255}))
            << c.what << ": outside";
        EXPECT_EQ(At(target, 0, 0), (Px{127, 127, 127, 255})) << c.what << ": corner";
    }
    // A closed hole (type 1, radius 0) dims everything.
    Texture target(40, 20);
    Fill(target, 0xffffffffu);
    Material closed(kShaderUIHoleMask);
    closed.SetInt("_HoleType", 1);
    DrawQuad(target, closed, Color(0, 0, 0, 0.5f));
    EXPECT_EQ(At(target, 20, 10), (Px{127, 127, 127, 255}));
}

// The band's middle across a 100-pixel-wide quad for several progress values: wholly before
// the quad at 0, wholly past it at 1, in the middle at 0.5.
TEST(EffectShaders, ShineProgressMovesTheBand) {
    auto brightest = [](float percent, float angle) {
        Texture target(100, 4);
        Fill(target, 0x000000ffu);
        Material m(kShaderUIShine);
        m.SetMainTexture(Solid(0x404040ffu));
        m.SetFloat("_percent", percent);
        m.SetFloat("_angle", angle);
        m.SetFloat("_width", 2);
        m.SetColor("_shineColor", Color(1, 1, 1, 1));
        DrawQuad(target, m);
        // The middle of the lit run (the light saturates near the band's middle).
        int first = -1, last = -1;
        for (int x = 0; x < 100; ++x)
            if (At(target, x, 1).r > 0x40) {
                if (first < 0) first = x;
                last = x;
            }
        return first < 0 ? -1.0 : (first + last) / 2.0;
    };
    EXPECT_EQ(brightest(0, 0), -1) << "before the quad";
    EXPECT_EQ(brightest(1, 0), -1) << "past the quad";
    // The path runs from -0.1 to 1.1: percent p puts the middle at -0.1 + 1.2 p.
    EXPECT_NEAR(brightest(0.5f, 0), 49.5, 1);
    EXPECT_NEAR(brightest(0.25f, 0), 19.5, 1);
    EXPECT_NEAR(brightest(0.5f, 180), 49.5, 1) << "turned around, the middle is the middle";
    EXPECT_NEAR(brightest(0.25f, 180), 79.5, 1) << "and it runs the other way";
}

TEST(EffectShaders, ShineAddsLightOnlyWhereTheImageIs) {
    Texture target(10, 2);
    Fill(target, 0x000000ffu);
    Material m(kShaderUIShine);
    m.SetMainTexture(Solid(0x40404000u));  // transparent
    m.SetFloat("_percent", 0.5f);
    DrawQuad(target, m);
    EXPECT_EQ(At(target, 5, 0), (Px{0, 0, 0, 255}));
}

// A 2 x 1 mask (black left, white right) over the image's window: the left half of the window
// is darkened wherever the window lies.
TEST(EffectShaders, UvRemapLaysTheMaskOverTheWindow) {
    auto mask = std::make_shared<Texture>(2, 1);
    mask->SetPixel(0, 0, 0x000000ffu);
    mask->SetPixel(1, 0, 0xffffffffu);
    mask->filterMode = FilterMode::Point;
    {
        // Sprite mode: the quad samples the texture window u 0.5..1, v 0..1.
        Texture target(8, 2);
        Fill(target, 0x000000ffu);
        Material m(kShaderUISpriteUVRemap);
        m.SetTexture("_MaskTex", mask);
        m.SetVector("_UVRect", {0.5f, 0, 1, 1});
        const Vertex v[4] = {{{0, 0}, Color::White(), {0.5f, 0}},
                             {{0, 2}, Color::White(), {0.5f, 1}},
                             {{8, 2}, Color::White(), {1, 1}},
                             {{8, 0}, Color::White(), {1, 0}}};
        const uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
        Graphics::DrawTriangles(target, v, idx, m);
        EXPECT_EQ(At(target, 0, 0).r, 0) << "left edge of the window";
        EXPECT_EQ(At(target, 7, 0).r, 255) << "right edge";
    }
    {
        // Screen mode: the window is x 0.5..1 of the target; the quad covers all of it.
        Texture target(8, 2);
        Fill(target, 0x000000ffu);
        Material m(kShaderUIScreenUVRemap);
        m.SetTexture("_MaskTex", mask);
        m.SetVector("_UVRect", {0.5f, 1, 0, 1});
        DrawQuad(target, m);
        EXPECT_EQ(At(target, 4, 0).r, 0) << "start of the window";
        EXPECT_EQ(At(target, 7, 0).r, 255) << "its right end";
        EXPECT_EQ(At(target, 1, 0).r, 0) << "left of the window the mask clamps";
    }
}

}  // namespace
}  // namespace rk::engine
