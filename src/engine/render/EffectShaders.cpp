#include "engine/render/EffectShaders.h"

#include <algorithm>
#include <bit>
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

// Span programs add a step to uv1 pixel by pixel in float, as a program's input is defined. To
// skip pixels they bound how far that running sum can stray from the exact x + n * s: each of
// the n additions rounds by at most half an ulp of a sum no larger than `reach` (doubled here).
double ChainDrift(float x, float s, int n) {
    const double reach = std::abs(double(x)) + std::abs(double(s)) * n;
    return double(n) * reach * 0x1p-23 + 1e-6;
}

// The exponent of the lowest set bit of a finite, nonzero float.
int LowBit(float v) {
    int e = 0;
    const float m = std::frexp(v, &e);
    return e - 24 + std::countr_zero(uint32_t(std::abs(m) * 0x1p24f));
}

// x after n float additions of s. When every partial sum is a multiple of the lowest bit of x
// and s and fits 24 bits above it, no addition rounds, so the sum is x + n * s at once (the
// pixel-aligned overlay's case); otherwise the additions are made one by one.
float Advance(float x, float s, int n) {
    if (n <= 0 || s == 0) return x;
    if (std::isfinite(x) && std::isfinite(s)) {
        const int low = x != 0 ? std::min(LowBit(x), LowBit(s)) : LowBit(s);
        const double end = double(x) + double(s) * n;
        if (std::max(std::abs(double(x)), std::abs(end)) < std::ldexp(1.0, low + 24))
            return float(end);
    }
    for (int k = 0; k < n; ++k) x += s;
    return x;
}

// The pixels n in [first, last] of a span (clamped to it) where a + b * n lies within `reach` of
// `target`; first > last when there are none. Values just outside are included.
struct Range {
    int first, last;
};
Range Near(double a, double b, double target, double reach, int count) {
    if (std::abs(b) < 1e-12)
        return std::abs(a - target) < reach + std::abs(b) * count ? Range{0, count - 1}
                                                                    : Range{0, -1};
    double lo = (target - reach - a) / b, hi = (target + reach - a) / b;
    if (lo > hi) std::swap(lo, hi);
    lo = std::max(lo, -1.0);
    hi = std::min(hi, double(count));
    return {int(std::floor(lo)), int(std::ceil(hi))};
}

// Clamps `r` to the span and writes `plain` to the pixels outside it; false when none is left.
bool FillOutside(Range& r, int count, uint32_t plain, uint32_t* out) {
    r.first = std::max(r.first, 0);
    r.last = std::min(r.last, count - 1);
    if (r.first > r.last) {
        std::fill(out, out + count, plain);
        return false;
    }
    std::fill(out, out + r.first, plain);
    std::fill(out + r.last + 1, out + count, plain);
    return true;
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

// A round hole under one colour, the overlay's usual form. Per span, the pixels that can come
// near the hole's softened edge are found from the distance along the span; the rest are the
// plain colour without any work. Among those, a squared-distance test tells pixels well outside
// (plain) or well inside (alpha 0) from the edge ones, which alone run HolePixel. Every margin is
// far wider than the float error it covers, so each pixel gets HolePixel's colour.
void HoleSpan(const SpanInput& in, const PixelParams& p, uint32_t* out) {
    const float radius = p.v[kRadius];
    const float cx = p.v[kCenterX], cy = p.v[kCenterY];
    float x = in.at[2], y = in.at[3];
    const float sx = in.step[2], sy = in.step[3];
    if (int(p.v[kHoleType]) != 1 || !(radius > 0) || in.texels || !ConstantColor(in) ||
        !(radius < 1e6f) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(x) ||
        !std::isfinite(y) || !std::isfinite(sx) || !std::isfinite(sy))
        return RunSpan(in, p, out, HolePixel);
    PixelInput px;
    px.texel = UnpackTexel(0xffffffffu);
    px.color = ClampedColor(in.at);
    const uint32_t plain = PackColor(Modulated(px));
    const uint32_t clear = plain & 0x00ffffffu;  // alpha times 0 is 0: the colour stays
    const double margin = 1e-3 * (double(radius) + 1.0);
    const double farDist = radius + 0.5 + margin;
    const float far = float(farDist * farDist);
    const double near = radius - 0.5 - margin;
    const float nearSq = near > 0 ? float(near * near) : -1.0f;
    // Pixels whose exact distance from the centre is below farDist + drift, from the row's
    // closest approach to the centre (the span is a straight line in uv1).
    const double drift = ChainDrift(x, sx, in.count) + ChainDrift(y, sy, in.count) +
                         1e-6 * (std::abs(double(cx)) + std::abs(double(cy)));
    const double ax = double(x) - cx, ay = double(y) - cy, len2 = double(sx) * sx + double(sy) * sy;
    const double reach = farDist + drift;
    Range r{0, in.count - 1};
    if (len2 > 0) {
        const double len = std::sqrt(len2);
        const double along = -(ax * sx + ay * sy) / len;  // where the line comes closest, in uv1
        const double across2 = std::max(0.0, ax * ax + ay * ay - along * along);
        if (across2 >= reach * reach) {
            r = {0, -1};
        } else {
            const double half = std::sqrt(reach * reach - across2);
            r = Near(0, len, along, half, in.count);
        }
    }
    if (!FillOutside(r, in.count, plain, out)) return;
    x = Advance(x, sx, r.first);
    y = Advance(y, sy, r.first);
    for (int n = r.first; n <= r.last; ++n) {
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

// Under one colour the pixels outside the band (most of them) are that colour, packed once.
// When the span stays in one quad's square, the band's pixels are found from t along the span
// (linear there) and only they run the band's arithmetic; the margin covers the float error.
void ShineSpan(const SpanInput& in, const PixelParams& p, uint32_t* out) {
    if (in.texels || !ConstantColor(in)) return RunSpan(in, p, out, ShinePixel);
    PixelInput px;
    px.texel = UnpackTexel(0xffffffffu);
    px.color = ClampedColor(in.at);
    const Color base = Modulated(px);
    const uint32_t plain = PackColor(base);
    const float half = p.v[kHalfWidth];
    if (half <= 0) {
        std::fill(out, out + in.count, plain);
        return;
    }
    Vector2 uv1{in.at[2], in.at[3]};
    const float sx = in.step[2], sy = in.step[3];
    Range r{0, in.count - 1};
    const double driftX = ChainDrift(uv1.x, sx, in.count), driftY = ChainDrift(uv1.y, sy, in.count);
    const double endX = double(uv1.x) + double(sx) * (in.count - 1);
    const double endY = double(uv1.y) + double(sy) * (in.count - 1);
    const double cellX = 2.0 * std::floor(uv1.x * 0.5), cellY = 2.0 * std::floor(uv1.y * 0.5);
    auto inCell = [](double a, double b, double cell, double drift) {
        return std::min(a, b) - drift >= cell && std::max(a, b) + drift < cell + 2.0;
    };
    const double dirX = p.v[kDirX], dirY = p.v[kDirY], start = p.v[kStart];
    const double a = (double(uv1.x) - cellX) * dirX + (double(uv1.y) - cellY) * dirY;
    const double b = double(sx) * dirX + double(sy) * dirY;
    if (std::isfinite(a) && std::isfinite(b) && std::isfinite(start) && std::isfinite(half) &&
        inCell(uv1.x, endX, cellX, driftX) && inCell(uv1.y, endY, cellY, driftY)) {
        const double margin = driftX + driftY + 1e-5 * (4.0 + std::abs(start) + half);
        r = Near(a, b, start, half + margin, in.count);
    }
    if (!FillOutside(r, in.count, plain, out)) return;
    uv1 = {Advance(uv1.x, sx, r.first), Advance(uv1.y, sy, r.first)};
    for (int n = r.first; n <= r.last; ++n) {
        const float k = ShineStrength(uv1, p);
        out[n] = k <= 0 ? plain : PackColor(Lit(base, k, p));
        uv1.x += sx;
        uv1.y += sy;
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
