#include "engine/render/EffectShaders.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/PixelSpan.h"
#include "engine/render/Rasterizer.h"
#include "engine/render/Shader.h"

namespace rk::engine {

namespace {

int Id(std::string_view name) {
    return Material::PropertyToID(name);
}

void MainPass(const Material& m, DrawState& s) {
    static const int mainTex = Id("_MainTex");
    static const int color = Id("_Color");
    s.texture = m.GetTexture(mainTex).get();
    s.tint = m.GetColor(color);
    s.blend = BlendMode::Alpha;
}

Color Modulated(const PixelInput& in) {
    return in.texel * in.color;
}

Color GreyPixel(const PixelInput& in, const PixelParams&) {
    const Color c = Modulated(in);
    const float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return {y, y, y, c.a};
}

class GreyShader final : public Shader {
public:
    GreyShader()
        : Shader(std::string(kShaderUIGrey), {{"_MainTex", {}}, {"_Color", {1, 1, 1, 1}}}) {}
    void SetUpPass(const Material& m, int, DrawState& s) const override {
        MainPass(m, s);
        s.program = GreyPixel;
        s.span = SpanOf<GreyPixel>;
    }
};

// Hole codes: 1 a circle of "_Radius", 2 a "_Width" x "_Height" rectangle, 3 an ellipse in that
// rectangle; anything else, or a size of 0, no hole. The edge is softened over one unit.
enum HoleParam { kCenterX, kCenterY, kHoleType, kRadius, kWidth, kHeight };

Color HolePixel(const PixelInput& in, const PixelParams& p) {
    Color c = Modulated(in);
    const float dx = in.uv1.x - p.v[kCenterX], dy = in.uv1.y - p.v[kCenterY];
    const int type = int(p.v[kHoleType]);
    const float hw = p.v[kWidth] * 0.5f, hh = p.v[kHeight] * 0.5f;
    float outside = 1.0f;  // signed distance from the hole's edge, positive outside
    if (type == 1 && p.v[kRadius] > 0) {
        outside = std::sqrt(dx * dx + dy * dy) - p.v[kRadius];
    } else if (type == 2 && hw > 0 && hh > 0) {
        outside = std::max(std::abs(dx) - hw, std::abs(dy) - hh);
    } else if (type == 3 && hw > 0 && hh > 0) {
        const float k = std::sqrt((dx * dx) / (hw * hw) + (dy * dy) / (hh * hh));
        outside = (k - 1.0f) * std::min(hw, hh);
    } else {
        return c;
    }
    c.a *= std::clamp(outside + 0.5f, 0.0f, 1.0f);
    return c;
}

// A round hole under one colour, the overlay's usual form: most pixels lie well outside the
// hole's softened edge (the plain colour) or well inside (alpha 0), and a distance test tells them
// apart without the square root; only the pixels near the edge run HolePixel itself. The margins
// are far wider than the float error of the test, so each pixel gets HolePixel's colour.
void HoleSpan(const SpanInput& in, const PixelParams& p, uint32_t* out) {
    const float radius = p.v[kRadius];
    if (int(p.v[kHoleType]) != 1 || !(radius > 0) || in.texels || !ConstantColor(in) ||
        !(radius < 1e6f))
        return RunSpan(in, p, out, HolePixel);
    PixelInput px;
    px.texel = UnpackTexel(0xffffffffu);
    px.color = ClampedColor(in.at);
    const uint32_t plain = PackColor(Modulated(px));
    const uint32_t clear = plain & 0x00ffffffu;  // alpha times 0 is 0: the colour stays
    const double margin = 1e-3 * (double(radius) + 1.0);
    const float far = float((radius + 0.5 + margin) * (radius + 0.5 + margin));
    const double near = radius - 0.5 - margin;
    const float nearSq = near > 0 ? float(near * near) : -1.0f;
    const float cx = p.v[kCenterX], cy = p.v[kCenterY];
    float x = in.at[2], y = in.at[3];
    const float sx = in.step[2], sy = in.step[3];
    for (int n = 0; n < in.count; ++n) {
        const float dx = x - cx, dy = y - cy;
        const float d2 = dx * dx + dy * dy;
        if (d2 >= far) {
            out[n] = plain;
        } else if (d2 <= nearSq) {
            out[n] = clear;
        } else {
            px.uv1 = {x, y};
            out[n] = PackColor(HolePixel(px, p));
        }
        x += sx;
        y += sy;
    }
}

class HoleMaskShader final : public Shader {
public:
    HoleMaskShader()
        : Shader(std::string(kShaderUIHoleMask), {{"_MainTex", {}},
                                                  {"_Color", {0, 0, 0, 0.6f}},
                                                  {"_CenterPoint", {}},
                                                  {"_HoleType", {}},
                                                  {"_Radius", {}},
                                                  {"_Width", {}},
                                                  {"_Height", {}}}) {}
    void SetUpPass(const Material& m, int, DrawState& s) const override {
        static const int mainTex = Id("_MainTex"), center = Id("_CenterPoint"),
                         type = Id("_HoleType"), radius = Id("_Radius"), width = Id("_Width"),
                         height = Id("_Height");
        // The overlay's colour is the graphic's (SetMaskColor gives it "_Color" too), so the
        // tint stays white rather than squaring it.
        s.texture = m.GetTexture(mainTex).get();
        s.blend = BlendMode::Alpha;
        s.program = HolePixel;
        s.span = HoleSpan;
        const Vector4 c = m.GetVector(center);
        s.params.v[kCenterX] = c.x;
        s.params.v[kCenterY] = c.y;
        s.params.v[kHoleType] = float(m.GetInt(type));
        s.params.v[kRadius] = m.GetFloat(radius);
        s.params.v[kWidth] = m.GetFloat(width);
        s.params.v[kHeight] = m.GetFloat(height);
    }
};

// The band moves along (cos angle, sin angle) across the unit square of the second UV channel,
// from wholly before it (percent 0) to wholly past it (percent 1); its full width is width / 10
// of the square, its light falling off linearly from the middle.
enum ShineParam { kDirX, kDirY, kStart, kTravel, kHalfWidth, kShineR, kShineG, kShineB, kShineA };

// The band's strength at a point of the second UV channel, 0 or less outside it.
inline float ShineStrength(Vector2 uv1, const PixelParams& p) {
    // Quad k of a mesh numbered by VertIndexAsUV1 spans [2k, 2k + 1]: each quad its own square.
    const float x = uv1.x - 2.0f * std::floor(uv1.x * 0.5f);
    const float y = uv1.y - 2.0f * std::floor(uv1.y * 0.5f);
    const float t = x * p.v[kDirX] + y * p.v[kDirY];
    return 1.0f - std::abs(t - p.v[kStart]) / p.v[kHalfWidth];
}

inline Color Lit(Color c, float k, const PixelParams& p) {
    const float light = k * p.v[kShineA];
    c.r = std::min(1.0f, c.r + p.v[kShineR] * light);
    c.g = std::min(1.0f, c.g + p.v[kShineG] * light);
    c.b = std::min(1.0f, c.b + p.v[kShineB] * light);
    return c;
}

Color ShinePixel(const PixelInput& in, const PixelParams& p) {
    const Color c = Modulated(in);
    if (p.v[kHalfWidth] <= 0) return c;
    const float k = ShineStrength(in.uv1, p);
    if (k <= 0) return c;
    return Lit(c, k, p);
}

// Under one colour the pixels outside the band (most of them) are that colour: packed once, and
// only the band's pixels are lit.
void ShineSpan(const SpanInput& in, const PixelParams& p, uint32_t* out) {
    if (in.texels || !ConstantColor(in)) return RunSpan(in, p, out, ShinePixel);
    PixelInput px;
    px.texel = UnpackTexel(0xffffffffu);
    px.color = ClampedColor(in.at);
    const Color base = Modulated(px);
    const uint32_t plain = PackColor(base);
    if (p.v[kHalfWidth] <= 0) {
        std::fill(out, out + in.count, plain);
        return;
    }
    Vector2 uv1{in.at[2], in.at[3]};
    for (int n = 0; n < in.count; ++n) {
        const float k = ShineStrength(uv1, p);
        out[n] = k <= 0 ? plain : PackColor(Lit(base, k, p));
        uv1.x += in.step[2];
        uv1.y += in.step[3];
    }
}

class ShineShader final : public Shader {
public:
    ShineShader()
        : Shader(std::string(kShaderUIShine), {{"_MainTex", {}},
                                               {"_Color", {1, 1, 1, 1}},
                                               {"_percent", {}},
                                               {"_angle", {}},
                                               {"_width", {2, 0, 0, 0}},
                                               {"_shineColor", {1, 1, 1, 1}}}) {}
    void SetUpPass(const Material& m, int, DrawState& s) const override {
        static const int percent = Id("_percent"), angle = Id("_angle"), width = Id("_width"),
                         shine = Id("_shineColor");
        MainPass(m, s);
        s.program = ShinePixel;
        s.span = ShineSpan;
        const float a = m.GetFloat(angle) * std::numbers::pi_v<float> / 180.0f;
        const float dx = std::cos(a), dy = std::sin(a);
        const float half = m.GetFloat(width) * 0.05f;
        const float lo = std::min(0.0f, dx) + std::min(0.0f, dy) - half;
        const float hi = std::max(0.0f, dx) + std::max(0.0f, dy) + half;
        s.params.v[kDirX] = dx;
        s.params.v[kDirY] = dy;
        s.params.v[kStart] = lo + m.GetFloat(percent) * (hi - lo);
        s.params.v[kHalfWidth] = half;
        const Color c = m.GetColor(shine);
        s.params.v[kShineR] = c.r;
        s.params.v[kShineG] = c.g;
        s.params.v[kShineB] = c.b;
        s.params.v[kShineA] = c.a;
    }
};

// "_UVRect" as a window: the point's place in it, 0..1 on both axes.
enum RemapParam { kX0, kX1, kY0, kY1 };

Color Masked(const PixelInput& in, const PixelParams& p, float x, float y) {
    auto unit = [](float v, float lo, float hi) { return hi != lo ? (v - lo) / (hi - lo) : 0.0f; };
    const Texture* t = p.texture;
    const Color mask =
        SampleTexture(t, unit(x, p.v[kX0], p.v[kX1]), unit(y, p.v[kY0], p.v[kY1]),
                      t ? t->filterMode : FilterMode::Point, t ? t->wrapMode : WrapMode::Clamp);
    return Modulated(in) * mask;
}

Color ScreenRemapPixel(const PixelInput& in, const PixelParams& p) {
    return Masked(in, p, in.screen.x, in.screen.y);
}

Color SpriteRemapPixel(const PixelInput& in, const PixelParams& p) {
    return Masked(in, p, in.uv.x, in.uv.y);
}

class UVRemapShader final : public Shader {
public:
    UVRemapShader(std::string_view name, bool screen)
        : Shader(std::string(name), {{"_MainTex", {}},
                                     {"_Color", {1, 1, 1, 1}},
                                     {"_MaskTex", {}},
                                     {"_UVRect", {0, 1, 0, 1}},
                                     {"_UVScale", {1, 1, 0, 0}}}),
          m_screen(screen) {}
    void SetUpPass(const Material& m, int, DrawState& s) const override {
        static const int mask = Id("_MaskTex"), rect = Id("_UVRect");
        MainPass(m, s);
        const Vector4 r = m.GetVector(rect);
        s.program = m_screen ? ScreenRemapPixel : SpriteRemapPixel;
        s.span = m_screen ? SpanOf<ScreenRemapPixel> : SpanOf<SpriteRemapPixel>;
        s.params.texture = m.GetTexture(mask).get();
        // Screen order is x, x, y, y; the sprite's is u, v, u, v.
        s.params.v[kX0] = r.x;
        s.params.v[kX1] = m_screen ? r.y : r.z;
        s.params.v[kY0] = m_screen ? r.z : r.y;
        s.params.v[kY1] = r.w;
    }

private:
    bool m_screen;
};

class SkeletonShader final : public Shader {
public:
    SkeletonShader()
        : Shader(std::string(kShaderUISkeleton),
                 {{"_MainTex", {}}, {"_Color", {1, 1, 1, 1}}, {"_StraightAlphaInput", {}}}) {}
    void SetUpPass(const Material& m, int, DrawState& s) const override {
        static const int straight = Id("_StraightAlphaInput");
        MainPass(m, s);
        if (m.GetFloat(straight) >= 0.5f) return;  // straight alpha: the plain path
        s.blend = BlendMode::Premultiplied;
        s.program = PremultipliedPixel;
        s.span = PremultipliedSpan;
    }
};

}  // namespace

Color PremultipliedPixel(const PixelInput& in, const PixelParams&) {
    const float a = in.color.a;
    return {in.texel.r * in.color.r * a, in.texel.g * in.color.g * a, in.texel.b * in.color.b * a,
            in.texel.a * a};
}

void PremultipliedSpan(const SpanInput& in, const PixelParams& params, uint32_t* out) {
    RunSpan(in, params, out, PremultipliedPixel);
}

std::vector<std::shared_ptr<const Shader>> MakeEffectShaders() {
    return {std::make_shared<GreyShader>(),
            std::make_shared<HoleMaskShader>(),
            std::make_shared<ShineShader>(),
            std::make_shared<UVRemapShader>(kShaderUIScreenUVRemap, true),
            std::make_shared<UVRemapShader>(kShaderUISpriteUVRemap, false),
            std::make_shared<SkeletonShader>()};
}

}  // namespace rk::engine
