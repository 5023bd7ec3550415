#pragma once
// How a pixel program runs over a span: the one definition of what each pixel of a program draw
// is given (texel as bytes / 255, colour clamped, attributes added up step by step in float) and
// how its colour is packed. The rasteriser runs plain programs through it and effect shaders
// build their span programs on it, so both give the same pixels. Any thread.
#include <algorithm>
#include <cstdint>

#include "engine/render/RenderBackend.h"

namespace rk::engine {

// round(clamp(v, 0, 1) * 255); NaN reads as 0.
inline uint32_t PackUnit(float v) {
    return uint32_t((v > 0 ? (v < 1 ? v : 1.0f) : 0.0f) * 255.0f + 0.5f);
}
inline uint32_t PackColor(const Color& c) {
    return PackUnit(c.r) | PackUnit(c.g) << 8 | PackUnit(c.b) << 16 | PackUnit(c.a) << 24;
}

inline constexpr float kTexelByte = 1.0f / 255.0f;

inline Color UnpackTexel(uint32_t t) {
    return {float(t & 255u) * kTexelByte, float((t >> 8) & 255u) * kTexelByte,
            float((t >> 16) & 255u) * kTexelByte, float(t >> 24) * kTexelByte};
}

// The colour attribute as a program sees it.
inline Color ClampedColor(const float* at) {
    return {std::clamp(at[4], 0.0f, 1.0f), std::clamp(at[5], 0.0f, 1.0f),
            std::clamp(at[6], 0.0f, 1.0f), std::clamp(at[7], 0.0f, 1.0f)};
}

// True when the span's colour does not change along it (the usual single-colour graphic).
inline bool ConstantColor(const SpanInput& in) {
    return in.step[4] == 0 && in.step[5] == 0 && in.step[6] == 0 && in.step[7] == 0;
}

// `pixel` (a program, or anything called like one) over the span, pixel by pixel.
template <class Pixel>
[[gnu::always_inline]] inline void RunSpan(const SpanInput& in, const PixelParams& params,
                                           uint32_t* out, Pixel pixel) {
    float at[8];
    std::copy(in.at, in.at + 8, at);
    PixelInput p;
    p.texel = UnpackTexel(0xffffffffu);
    p.screen.y = in.screenY;
    for (int n = 0; n < in.count; ++n) {
        if (in.texels) p.texel = UnpackTexel(in.texels[n]);
        p.uv = {at[0], at[1]};
        p.uv1 = {at[2], at[3]};
        p.color = ClampedColor(at);
        p.screen.x = (float(in.x + n) + 0.5f) * in.invWidth;
        for (int k = 0; k < 8; ++k) at[k] += in.step[k];
        out[n] = PackColor(pixel(p, params));
    }
}

// A span program from a program known when compiling, so its body is inlined into the loop.
template <Color (*Pixel)(const PixelInput&, const PixelParams&)>
void SpanOf(const SpanInput& in, const PixelParams& params, uint32_t* out) {
    RunSpan(in, params, out, Pixel);
}

}  // namespace rk::engine
