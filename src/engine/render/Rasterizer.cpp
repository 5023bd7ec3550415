#include "engine/render/Rasterizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/render/PixelSpan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define RK_RASTER_SIMD 1
#endif

namespace rk::engine {

namespace {

// Positions are snapped to 1/256 pixel, so coverage is decided by exact integer edge functions:
// two triangles sharing an edge see the same numbers and the fill rule splits its pixels.
constexpr int kSubBits = 8;
constexpr int64_t kSubOne = int64_t(1) << kSubBits;
constexpr int64_t kSubHalf = kSubOne / 2;
// Far enough outside any target that clamping does not move a visible edge, small enough that
// edge products stay inside 64 bits.
constexpr double kCoordLimit = double(1 << 21);

// Texel addressing in 16.16 fixed point; a sample is a pure function of its coordinates.
constexpr int kFracBits = 16;
// Along a row, texel coordinates are stepped exactly in integers with kFineBits more bits than
// 16.16: a pixel's value is its row's start plus its column times the step, whatever the span.
// The limits keep start + step * column inside 64 bits for targets up to 16384 pixels wide.
constexpr int kFineBits = 21;
constexpr double kFineLimit = double(int64_t(1) << 38);      // 16.16 units
constexpr double kFineStepLimit = double(int64_t(1) << 26);  // 16.16 units per pixel
constexpr int64_t kTexelLimit = int64_t(1) << 30;            // 16.16 values handed to sampling

// std::llround (halves away from zero) without the library call; x - trunc(x) is exact. A NaN
// (from a NaN texture coordinate) gives what llround gives here, without the undefined cast.
inline int64_t RoundToInt(double x) {
    if (std::isnan(x)) return std::numeric_limits<int64_t>::min();
    int64_t t = int64_t(x);
    const double f = x - double(t);
    if (f >= 0.5)
        ++t;
    else if (f <= -0.5)
        --t;
    return t;
}

inline int64_t ToFine(double v, double limit) {
    return RoundToInt(std::clamp(v, -limit, limit) * double(int64_t(1) << kFineBits));
}
inline int32_t ToFixed(int64_t fine) {
    const int64_t f = (fine + (int64_t(1) << (kFineBits - 1))) >> kFineBits;
    return int32_t(std::clamp(f, -kTexelLimit, kTexelLimit));
}

constexpr uint32_t kMaskRB = 0x00ff00ffu;

// round(x / 255) for x in 0 .. 65535.
inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// The same for two 16-bit lanes (bits 0-15 and 16-31), each at most 65025.
inline uint32_t Div255Lanes(uint32_t x) {
    x += 0x00800080u;
    return ((x + ((x >> 8) & kMaskRB)) >> 8) & kMaskRB;
}

// Texels are r, g, b, a bytes in memory, read as one word with r in the low byte.
static_assert(std::endian::native == std::endian::little, "texel words assume little endian");

inline uint32_t Load(const uint8_t* p) {
    uint32_t c;
    std::memcpy(&c, p, 4);
    return c;
}
inline void Store(uint8_t* p, uint32_t c) {
    std::memcpy(p, &c, 4);
}

struct TexView {
    const uint8_t* texels;  // stored rows, top first
    int width;
    int height;
};

inline int Wrap(int i, int n, bool repeat) {
    if (repeat) {
        i %= n;
        return i < 0 ? i + n : i;
    }
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// Bottom-up texel row k to a stored row.
inline const uint8_t* Row(const TexView& t, int k) {
    return t.texels + size_t(t.height - 1 - k) * size_t(t.width) * 4;
}

template <bool Bilinear, bool Repeat>
inline uint32_t Sample(const TexView& t, int64_t uf, int64_t vf) {
    const int ix = int(uf >> kFracBits);
    const int iy = int(vf >> kFracBits);
    if constexpr (!Bilinear) {
        return Load(Row(t, Wrap(iy, t.height, Repeat)) + size_t(Wrap(ix, t.width, Repeat)) * 4);
    } else {
        const uint32_t fx = uint32_t(uf >> (kFracBits - 8)) & 255u;
        const uint32_t fy = uint32_t(vf >> (kFracBits - 8)) & 255u;
        const int x0 = Wrap(ix, t.width, Repeat), x1 = Wrap(ix + 1, t.width, Repeat);
        const uint8_t* r0 = Row(t, Wrap(iy, t.height, Repeat));
        const uint8_t* r1 = Row(t, Wrap(iy + 1, t.height, Repeat));
        const uint32_t c00 = Load(r0 + size_t(x0) * 4), c10 = Load(r0 + size_t(x1) * 4);
        const uint32_t c01 = Load(r1 + size_t(x0) * 4), c11 = Load(r1 + size_t(x1) * 4);
        if ((fx | fy) == 0) return c00;
        const uint32_t gx = 256 - fx, gy = 256 - fy;
        // Two channels per 32-bit word, 16 bits of headroom each.
        const uint32_t rb0 = (((c00 & kMaskRB) * gx + (c10 & kMaskRB) * fx) >> 8) & kMaskRB;
        const uint32_t ag0 =
            ((((c00 >> 8) & kMaskRB) * gx + ((c10 >> 8) & kMaskRB) * fx) >> 8) & kMaskRB;
        const uint32_t rb1 = (((c01 & kMaskRB) * gx + (c11 & kMaskRB) * fx) >> 8) & kMaskRB;
        const uint32_t ag1 =
            ((((c01 >> 8) & kMaskRB) * gx + ((c11 >> 8) & kMaskRB) * fx) >> 8) & kMaskRB;
        const uint32_t rb = ((rb0 * gy + rb1 * fy + 0x00800080u) >> 8) & kMaskRB;
        const uint32_t ag = ((ag0 * gy + ag1 * fy + 0x00800080u) >> 8) & kMaskRB;
        return rb | (ag << 8);
    }
}

// Modulation per channel, 0 .. 256 (256 leaves the texel as it is).
struct Modulate {
    uint32_t r, g, b, a;
};

inline uint32_t ModulateColor(uint32_t c, const Modulate& m) {
    const uint32_t r = ((c & 255u) * m.r + 128) >> 8;
    const uint32_t g = (((c >> 8) & 255u) * m.g + 128) >> 8;
    const uint32_t b = (((c >> 16) & 255u) * m.b + 128) >> 8;
    const uint32_t a = ((c >> 24) * m.a + 128) >> 8;
    return r | g << 8 | b << 16 | a << 24;
}

template <BlendMode B>
inline uint32_t Blend(uint32_t s, uint32_t d) {
    if constexpr (B == BlendMode::Replace) {
        return s;
    } else {
        const uint32_t a = s >> 24;
        if constexpr (B == BlendMode::Alpha) {
            if (a == 255) return s;
            if (a == 0) return d;
            const uint32_t ia = 255 - a;
            const uint32_t rb = Div255Lanes((s & kMaskRB) * a + (d & kMaskRB) * ia);
            const uint32_t g = Div255(((s >> 8) & 255u) * a + ((d >> 8) & 255u) * ia);
            const uint32_t outA = a + Div255((d >> 24) * ia);
            return rb | g << 8 | outA << 24;
        } else if constexpr (B == BlendMode::Premultiplied) {
            if (a == 255) return s;
            const uint32_t ia = 255 - a;
            const uint32_t drb = Div255Lanes((d & kMaskRB) * ia);
            const uint32_t dag = Div255Lanes(((d >> 8) & kMaskRB) * ia);
            uint32_t out = 0;
            const uint32_t sum[4] = {(s & 255u) + (drb & 255u), ((s >> 8) & 255u) + (dag & 255u),
                                     ((s >> 16) & 255u) + (drb >> 16), (s >> 24) + (dag >> 16)};
            for (int c = 0; c < 4; ++c) out |= std::min<uint32_t>(sum[c], 255u) << (8 * c);
            return out;
        } else {
            if (a == 0) return d;
            const uint32_t srb = Div255Lanes((s & kMaskRB) * a);
            const uint32_t sg = Div255(((s >> 8) & 255u) * a);
            const uint32_t r = std::min<uint32_t>((d & 255u) + (srb & 255u), 255u);
            const uint32_t g = std::min<uint32_t>(((d >> 8) & 255u) + sg, 255u);
            const uint32_t b = std::min<uint32_t>(((d >> 16) & 255u) + (srb >> 16), 255u);
            return r | g << 8 | b << 16 | (d & 0xff000000u);
        }
    }
}

#if RK_RASTER_SIMD
// The same integer arithmetic as the portable path, four channels in 16-bit lanes, so both give
// the same pixels (a test holds them to it).
inline __m128i Widen(uint32_t c) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c)), _mm_setzero_si128());
}
inline __m128i WidenPair(uint32_t a, uint32_t b) {
    return _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b))),
        _mm_setzero_si128());
}
// Lanes 0-3 `lo`, lanes 4-7 `hi`.
inline __m128i Weights(uint32_t lo, uint32_t hi) {
    __m128i v = _mm_cvtsi32_si128(int(lo | hi << 16));
    v = _mm_unpacklo_epi16(v, v);
    return _mm_unpacklo_epi32(v, v);
}
inline uint32_t Narrow(__m128i v) {
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}
inline __m128i Div255Simd(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

template <bool Bilinear, bool Repeat>
[[gnu::always_inline]] inline __m128i SampleSimd(const TexView& t, int64_t uf, int64_t vf) {
    const int ix = int(uf >> kFracBits);
    const int iy = int(vf >> kFracBits);
    if constexpr (!Bilinear) {
        return Widen(
            Load(Row(t, Wrap(iy, t.height, Repeat)) + size_t(Wrap(ix, t.width, Repeat)) * 4));
    } else {
        const uint32_t fx = uint32_t(uf >> (kFracBits - 8)) & 255u;
        const uint32_t fy = uint32_t(vf >> (kFracBits - 8)) & 255u;
        const size_t x0 = size_t(Wrap(ix, t.width, Repeat)) * 4;
        const size_t x1 = size_t(Wrap(ix + 1, t.width, Repeat)) * 4;
        const uint8_t* r0 = Row(t, Wrap(iy, t.height, Repeat));
        const uint8_t* r1 = Row(t, Wrap(iy + 1, t.height, Repeat));
        const __m128i wx = Weights(256 - fx, fx);
        __m128i a = _mm_mullo_epi16(WidenPair(Load(r0 + x0), Load(r0 + x1)), wx);
        __m128i b = _mm_mullo_epi16(WidenPair(Load(r1 + x0), Load(r1 + x1)), wx);
        a = _mm_srli_epi16(_mm_add_epi16(a, _mm_srli_si128(a, 8)), 8);
        b = _mm_srli_epi16(_mm_add_epi16(b, _mm_srli_si128(b, 8)), 8);
        __m128i v = _mm_mullo_epi16(_mm_unpacklo_epi64(a, b), Weights(256 - fy, fy));
        v = _mm_add_epi16(_mm_add_epi16(v, _mm_srli_si128(v, 8)), _mm_set1_epi16(128));
        return _mm_srli_epi16(v, 8);
    }
}

// Bilinear along a row whose texel rows and vertical weights are fixed (axis-aligned spans, the
// usual UI case): the same arithmetic as SampleSimd with the row part done once.
template <bool Repeat>
[[gnu::always_inline]] inline __m128i SampleRowSimd(const TexView& t, const uint8_t* r0,
                                                    const uint8_t* r1, __m128i wy, int32_t uf) {
    const int ix = int(uf >> kFracBits);
    const uint32_t fx = uint32_t(uf >> (kFracBits - 8)) & 255u;
    const size_t x0 = size_t(Wrap(ix, t.width, Repeat)) * 4;
    const size_t x1 = size_t(Wrap(ix + 1, t.width, Repeat)) * 4;
    const __m128i wx = Weights(256 - fx, fx);
    __m128i a = _mm_mullo_epi16(WidenPair(Load(r0 + x0), Load(r0 + x1)), wx);
    __m128i b = _mm_mullo_epi16(WidenPair(Load(r1 + x0), Load(r1 + x1)), wx);
    a = _mm_srli_epi16(_mm_add_epi16(a, _mm_srli_si128(a, 8)), 8);
    b = _mm_srli_epi16(_mm_add_epi16(b, _mm_srli_si128(b, 8)), 8);
    __m128i v = _mm_mullo_epi16(_mm_unpacklo_epi64(a, b), wy);
    v = _mm_add_epi16(_mm_add_epi16(v, _mm_srli_si128(v, 8)), _mm_set1_epi16(128));
    return _mm_srli_epi16(v, 8);
}

inline __m128i ModulateSimd(__m128i c, __m128i m) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, m), _mm_set1_epi16(128)), 8);
}

template <BlendMode B>
[[gnu::always_inline]] inline void BlendStoreSimd(__m128i s, uint8_t* d) {
    if constexpr (B == BlendMode::Replace) {
        Store(d, Narrow(s));
    } else {
        const int a = _mm_extract_epi16(s, 3);
        const __m128i av = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i rgbMask = _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1);
        if constexpr (B == BlendMode::Alpha) {
            if (a == 255) return Store(d, Narrow(s));
            if (a == 0) return;
            // Colour lanes weigh the source by a, the alpha lane by 255: 255a + da(255 - a)
            // over 255 is a + da(255 - a) / 255.
            const __m128i sf =
                _mm_or_si128(_mm_and_si128(av, rgbMask), _mm_set_epi16(0, 0, 0, 0, 255, 0, 0, 0));
            const __m128i df = _mm_sub_epi16(_mm_set1_epi16(255), av);
            const __m128i x =
                _mm_add_epi16(_mm_mullo_epi16(s, sf), _mm_mullo_epi16(Widen(Load(d)), df));
            Store(d, Narrow(Div255Simd(x)));
        } else if constexpr (B == BlendMode::Premultiplied) {
            if (a == 255) return Store(d, Narrow(s));
            const __m128i df = _mm_sub_epi16(_mm_set1_epi16(255), av);
            Store(d, Narrow(_mm_add_epi16(s, Div255Simd(_mm_mullo_epi16(Widen(Load(d)), df)))));
        } else {
            if (a == 0) return;
            const __m128i sf = _mm_and_si128(av, rgbMask);
            Store(d, Narrow(_mm_add_epi16(Widen(Load(d)), Div255Simd(_mm_mullo_epi16(s, sf)))));
        }
    }
}
// Two pixels (8 bytes) in the eight 16-bit lanes. Branch-free: with alpha 0 or 255 the general
// formulas give exactly what BlendStoreSimd's shortcuts give.
template <BlendMode B>
[[gnu::always_inline]] inline void BlendStore2Simd(__m128i s, uint8_t* d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i dst =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), zero);
    const __m128i av = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)),
                                           _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i rgbMask = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), av);
    __m128i out;
    if constexpr (B == BlendMode::Alpha) {
        const __m128i sf =
            _mm_or_si128(_mm_and_si128(av, rgbMask), _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0));
        out = Div255Simd(_mm_add_epi16(_mm_mullo_epi16(s, sf), _mm_mullo_epi16(dst, ia)));
    } else if constexpr (B == BlendMode::Premultiplied) {
        out = _mm_add_epi16(s, Div255Simd(_mm_mullo_epi16(dst, ia)));
    } else {
        out = _mm_add_epi16(dst, Div255Simd(_mm_mullo_epi16(s, _mm_and_si128(av, rgbMask))));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(out, out));
}
#endif

bool g_portableOnly = false;

// Span kernels for the shapes UI screens are made of: a row of an axis-aligned draw (its texel
// row fixed) with one colour. Each gives exactly the pixels of the general per-pixel path: they
// only leave out arithmetic whose result is known (a weight of 0 or 256, a modulation of 256, an
// opaque source over straight alpha), and a test compares them with it case by case.

constexpr int64_t kOneTexelFine = int64_t(1) << (kFracBits + kFineBits);

template <BlendMode B>
inline void Put(uint8_t* d, uint32_t c) {
    if constexpr (B == BlendMode::Replace)
        Store(d, c);
    else
        Store(d, Blend<B>(c, Load(d)));
}

// Bilinear between two texels with weight fx (0..255) on the second, per channel.
inline uint32_t LerpTexels(uint32_t c0, uint32_t c1, uint32_t fx) {
    const uint32_t gx = 256 - fx;
    const uint32_t rb = (((c0 & kMaskRB) * gx + (c1 & kMaskRB) * fx) >> 8) & kMaskRB;
    const uint32_t ag = ((((c0 >> 8) & kMaskRB) * gx + ((c1 >> 8) & kMaskRB) * fx) >> 8) & kMaskRB;
    return rb | ag << 8;
}
// The vertical step of Sample: rounding weights on two horizontally blended rows.
inline uint32_t LerpRows(uint32_t top, uint32_t bot, uint32_t fy) {
    const uint32_t gy = 256 - fy;
    const uint32_t rb =
        (((top & kMaskRB) * gy + (bot & kMaskRB) * fy + 0x00800080u) >> 8) & kMaskRB;
    const uint32_t ag =
        ((((top >> 8) & kMaskRB) * gy + ((bot >> 8) & kMaskRB) * fy + 0x00800080u) >> 8) & kMaskRB;
    return rb | ag << 8;
}

#if RK_RASTER_SIMD
// Two pixels in eight 16-bit lanes, blended into d[0..7].
template <BlendMode B>
[[gnu::always_inline]] inline void Put2Simd(__m128i s, uint8_t* d) {
    if constexpr (B == BlendMode::Alpha || B == BlendMode::Premultiplied) {
        // Both sources opaque: the blend gives the source.
        const __m128i alpha = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(s, alpha), alpha)) == 0xffff)
            return _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(s, s));
    }
    if constexpr (B == BlendMode::Replace)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(s, s));
    else
        BlendStore2Simd<B>(s, d);
}
inline __m128i Load2(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
}
inline __m128i Mod2(const Modulate& m) {
    return _mm_set_epi16(short(m.a), short(m.b), short(m.g), short(m.r), short(m.a), short(m.b),
                         short(m.g), short(m.r));
}
#endif

// One source colour over the whole span (a 1x1 texture, such as the white of untextured draws).
template <BlendMode B>
void ConstSpan(uint8_t* d, int n, uint32_t s) {
    const uint32_t a = s >> 24;
    if (B == BlendMode::Replace || (a == 255 && B != BlendMode::Additive)) {
        for (int k = 0; k < n; ++k) Store(d + 4 * k, s);
        return;
    }
    if (a == 0 && B != BlendMode::Premultiplied) return;
    int k = 0;
#if RK_RASTER_SIMD
    const __m128i s2 = _mm_unpacklo_epi8(_mm_set1_epi32(int(s)), _mm_setzero_si128());
    for (; k + 1 < n; k += 2) Put2Simd<B>(s2, d + 4 * k);
#endif
    for (; k < n; ++k) Put<B>(d + 4 * k, s);
}

// Texels taken one per pixel from `top` (and, with fy > 0, blended with the row `bot`).
template <BlendMode B, bool Vertical>
void TexelSpan(uint8_t* d, const uint8_t* top, const uint8_t* bot, uint32_t fy, int n,
               const Modulate& m, bool white) {
    int k = 0;
    if constexpr (!Vertical) {
        if (white && B == BlendMode::Replace) {
            std::memcpy(d, top, size_t(n) * 4);
            return;
        }
    }
#if RK_RASTER_SIMD
    const __m128i m2 = Mod2(m);
    const __m128i gyv = _mm_set1_epi16(short(256 - fy)), fyv = _mm_set1_epi16(short(fy));
    auto source2 = [&](int at) {
        __m128i c = Load2(top + 4 * at);
        if constexpr (Vertical)
            c = _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c, gyv),
                                            _mm_mullo_epi16(Load2(bot + 4 * at), fyv)),
                              _mm_set1_epi16(128)),
                8);
        if (!white) c = ModulateSimd(c, m2);
        return c;
    };
    if (!Vertical && white && (B == BlendMode::Alpha || B == BlendMode::Premultiplied)) {
        // Opaque texels are stored as they are; transparent ones leave straight alpha alone.
        const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
        for (; k + 3 < n; k += 4) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * k));
            const __m128i ta = _mm_and_si128(t, alpha);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(ta, alpha)) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * k), t);
                continue;
            }
            if (B == BlendMode::Alpha &&
                _mm_movemask_epi8(_mm_cmpeq_epi32(ta, _mm_setzero_si128())) == 0xffff)
                continue;
            Put2Simd<B>(_mm_unpacklo_epi8(t, _mm_setzero_si128()), d + 4 * k);
            Put2Simd<B>(_mm_unpackhi_epi8(t, _mm_setzero_si128()), d + 4 * k + 8);
        }
    }
    for (; k + 1 < n; k += 2) Put2Simd<B>(source2(k), d + 4 * k);
#endif
    for (; k < n; ++k) {
        uint32_t c = Load(top + 4 * k);
        if constexpr (Vertical) c = LerpRows(c, Load(bot + 4 * k), fy);
        if (!white) c = ModulateColor(c, m);
        Put<B>(d + 4 * k, c);
    }
}

// Where a pixel column samples a texel row: its two texels and the weight of the second.
struct Tap {
    uint32_t x0, x1;
    uint32_t fx;
};

template <bool Repeat>
inline Tap TapAt(const TexView& t, int64_t fine) {
    const int32_t uf = ToFixed(fine);
    const int ix = int(uf >> kFracBits);
    return {uint32_t(Wrap(ix, t.width, Repeat)) * 4, uint32_t(Wrap(ix + 1, t.width, Repeat)) * 4,
            uint32_t(uf >> (kFracBits - 8)) & 255u};
}

// Bilinear along a row at any horizontal scale, the columns' taps given (`taps`, one per pixel)
// or worked out from u; with fy = 0 the second texel row has no weight and is not read.
template <BlendMode B, bool Repeat, bool Vertical>
void ScaledSpan(uint8_t* d, const TexView& t, const uint8_t* r0, const uint8_t* r1, uint32_t fy,
                int n, int64_t u, int64_t du, const Tap* taps, const Modulate& m, bool white) {
    int k = 0;
    auto at = [&](int i) { return taps ? taps[i] : TapAt<Repeat>(t, u + du * i); };
#if RK_RASTER_SIMD
    const __m128i m2 = Mod2(m);
    const __m128i gyv = _mm_set1_epi16(short(256 - fy)), fyv = _mm_set1_epi16(short(fy));
    for (; k + 1 < n; k += 2) {
        const Tap a = at(k), b = at(k + 1);
        const __m128i fxv = _mm_set_epi16(short(b.fx), short(b.fx), short(b.fx), short(b.fx),
                                          short(a.fx), short(a.fx), short(a.fx), short(a.fx));
        const __m128i gxv = _mm_sub_epi16(_mm_set1_epi16(256), fxv);
        auto lerp = [&](const uint8_t* r) {
            const __m128i l = WidenPair(Load(r + a.x0), Load(r + b.x0));
            const __m128i h = WidenPair(Load(r + a.x1), Load(r + b.x1));
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(l, gxv), _mm_mullo_epi16(h, fxv)),
                                  8);
        };
        __m128i c = lerp(r0);
        if constexpr (Vertical)
            c = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c, gyv),
                                                           _mm_mullo_epi16(lerp(r1), fyv)),
                                             _mm_set1_epi16(128)),
                               8);
        if (!white) c = ModulateSimd(c, m2);
        Put2Simd<B>(c, d + 4 * k);
    }
#endif
    for (; k < n; ++k) {
        const Tap a = at(k);
        uint32_t c = LerpTexels(Load(r0 + a.x0), Load(r0 + a.x1), a.fx);
        if constexpr (Vertical)
            c = LerpRows(c, LerpTexels(Load(r1 + a.x0), Load(r1 + a.x1), a.fx), fy);
        if (!white) c = ModulateColor(c, m);
        Put<B>(d + 4 * k, c);
    }
}

// Texel rows blended across to the pixel columns of one triangle (u = u0 + du * column), kept
// while the pixel rows between two texel rows are drawn: a texture magnified upwards blends each
// texel row across once instead of once per pixel row.
struct RowCache {
    const uint8_t* key[2] = {nullptr, nullptr};
    uint8_t* data[2] = {nullptr, nullptr};
    bool reuseRows = false;
    int64_t u0 = 0, du = 0;
    int width = 0;
};

// The last table of taps, kept across triangles and strips: the two halves of a quad and its
// strips usually sample the same columns.
struct TapTable {
    std::vector<Tap> taps;
    int64_t u0 = 0, du = 0;
    int width = -1, texWidth = 0;
    bool repeat = false;
};

template <bool Repeat>
const Tap* TapsOf(RowCache& c, const TexView& t) {
    thread_local TapTable table;
    if (table.width != c.width || table.u0 != c.u0 || table.du != c.du ||
        table.texWidth != t.width || table.repeat != Repeat) {
        if (table.taps.size() < size_t(c.width)) table.taps.resize(size_t(c.width));
        for (int k = 0; k < c.width; ++k) table.taps[k] = TapAt<Repeat>(t, c.u0 + c.du * k);
        table.width = c.width;
        table.u0 = c.u0;
        table.du = c.du;
        table.texWidth = t.width;
        table.repeat = Repeat;
    }
    return table.taps.data();
}

// One texel row blended across to every column of the cache.
void BlendAcross(const uint8_t* r, const Tap* taps, uint8_t* out, int n) {
    int k = 0;
#if RK_RASTER_SIMD
    for (; k + 1 < n; k += 2) {
        const Tap a = taps[k], b = taps[k + 1];
        const __m128i fxv = _mm_set_epi16(short(b.fx), short(b.fx), short(b.fx), short(b.fx),
                                          short(a.fx), short(a.fx), short(a.fx), short(a.fx));
        const __m128i gxv = _mm_sub_epi16(_mm_set1_epi16(256), fxv);
        const __m128i l = WidenPair(Load(r + a.x0), Load(r + b.x0));
        const __m128i h = WidenPair(Load(r + a.x1), Load(r + b.x1));
        const __m128i c =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(l, gxv), _mm_mullo_epi16(h, fxv)), 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * k), _mm_packus_epi16(c, c));
    }
#endif
    for (; k < n; ++k)
        Store(out + 4 * k, LerpTexels(Load(r + taps[k].x0), Load(r + taps[k].x1), taps[k].fx));
}

template <bool Repeat>
const uint8_t* CachedRow(RowCache& c, const TexView& t, const uint8_t* r, const uint8_t* keep) {
    for (int s = 0; s < 2; ++s)
        if (c.key[s] == r) return c.data[s];
    const int s = c.key[0] == keep ? 1 : 0;
    BlendAcross(r, TapsOf<Repeat>(c, t), c.data[s], c.width);
    c.key[s] = r;
    return c.data[s];
}

// A row of n pixels starting at texel coordinate (u, v) (fine fixed point), stepping du per
// pixel with v fixed, one colour. False when the row has none of the shapes above.
template <BlendMode B, bool Bilinear, bool Repeat>
bool FastSpan(uint8_t* d, const TexView& t, int n, int64_t u, int64_t v, int64_t du,
              const Modulate& m, bool white, RowCache* rows, int column) {
    if (t.width == 1 && t.height == 1) {
        // Every tap of either filter is the one texel.
        uint32_t s = Load(t.texels);
        if (!white) s = ModulateColor(s, m);
        ConstSpan<B>(d, n, s);
        return true;
    }
    const int32_t vf = ToFixed(v), uf = ToFixed(u);
    const int ix = int(uf >> kFracBits), iy = int(vf >> kFracBits);
    const uint8_t* r0 = Row(t, Wrap(iy, t.height, Repeat));
    const bool inside = ix >= 0 && ix + n <= t.width;
    if (du == kOneTexelFine && inside && iy >= 0 && iy + 1 < t.height) {
        // One texel per pixel usually goes on one texel row per pixel row: ask for the next.
        const uint8_t* next = Row(t, iy + 1) + size_t(ix) * 4;
        for (int k = 0; k < n * 4; k += 64) __builtin_prefetch(next + k);
    }
    if constexpr (!Bilinear) {
        if (du != kOneTexelFine || !inside) return false;
        TexelSpan<B, false>(d, r0 + size_t(ix) * 4, nullptr, 0, n, m, white);
        return true;
    } else {
        const uint32_t fx = uint32_t(uf >> (kFracBits - 8)) & 255u;
        const uint32_t fy = uint32_t(vf >> (kFracBits - 8)) & 255u;
        const uint8_t* r1 = Row(t, Wrap(iy + 1, t.height, Repeat));
        if (du == kOneTexelFine && inside && fx == 0) {
            // Texel centres on pixel centres across: bilinear is a fetch (and a vertical blend).
            if (fy == 0)
                TexelSpan<B, false>(d, r0 + size_t(ix) * 4, nullptr, 0, n, m, white);
            else
                TexelSpan<B, true>(d, r0 + size_t(ix) * 4, r1 + size_t(ix) * 4, fy, n, m, white);
            return true;
        }
        if (du == kOneTexelFine && ix >= 0 && ix + n < t.width) return false;  // the sprite path
        const Tap* taps = rows ? TapsOf<Repeat>(*rows, t) + column : nullptr;
        if (fy == 0) {
            ScaledSpan<B, Repeat, false>(d, t, r0, r1, 0, n, u, du, taps, m, white);
        } else if (rows && rows->reuseRows) {
            const uint8_t* top = CachedRow<Repeat>(*rows, t, r0, nullptr);
            const uint8_t* bot = CachedRow<Repeat>(*rows, t, r1, r0);
            TexelSpan<B, true>(d, top + size_t(column) * 4, bot + size_t(column) * 4, fy, n, m,
                               white);
        } else {
            ScaledSpan<B, Repeat, true>(d, t, r0, r1, fy, n, u, du, taps, m, white);
        }
        return true;
    }
}

// An attribute that varies linearly over the triangle: f = row + dx * i along a row.
struct Plane {
    double c = 0;   // value at pixel column 0 of row 0 (centres)
    double dx = 0;  // per pixel to the right
    double dy = 0;  // per pixel up
    double At(int i, int j) const { return c + dx * i + dy * j; }
};

struct Setup {
    int64_t X[3], Y[3];
    double area2;
};

// The plane through three vertex values, over pixel-centre coordinates.
Plane MakePlane(const Setup& s, double f0, double f1, double f2) {
    const double x0 = double(s.X[0]) / kSubOne, y0 = double(s.Y[0]) / kSubOne;
    const double x1 = double(s.X[1]) / kSubOne, y1 = double(s.Y[1]) / kSubOne;
    const double x2 = double(s.X[2]) / kSubOne, y2 = double(s.Y[2]) / kSubOne;
    const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    Plane p;
    p.dx = ((f1 - f0) * (y2 - y0) - (f2 - f0) * (y1 - y0)) / det;
    p.dy = ((f2 - f0) * (x1 - x0) - (f1 - f0) * (x2 - x0)) / det;
    // Value at the centre of pixel (0, 0), which is (0.5, 0.5).
    p.c = f0 + p.dx * (0.5 - x0) + p.dy * (0.5 - y0);
    return p;
}

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    return (a % b != 0 && (a < 0)) ? q - 1 : q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    return (a % b != 0 && (a > 0)) ? q + 1 : q;
}

struct Bounds {
    int x0, y0, x1, y1;  // pixels, inclusive, bottom-up rows
};

// A triangle's edges and the pixels whose centres its box can cover, shared by the plain and the
// program fills so both cover exactly the same pixels.
struct Edges {
    int64_t ex[3], ey[3], bias[3];  // edge k runs from vertex k+1 to vertex k+2
    int i0, i1, j0, j1;             // pixel box inside the clip, inclusive
};

// False when no pixel centre of the clip lies in the triangle's box.
[[gnu::always_inline]] inline bool SetUpEdges(const Setup& s, const Bounds& clip, Edges& e) {
    for (int k = 0; k < 3; ++k) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        e.ex[k] = s.X[b] - s.X[a];
        e.ey[k] = s.Y[b] - s.Y[a];
        // Top-left rule (y up, counter-clockwise): left edges run downwards, top edges leftwards;
        // pixels exactly on them are in, on the other edges out.
        const bool topLeft = e.ey[k] < 0 || (e.ey[k] == 0 && e.ex[k] < 0);
        e.bias[k] = topLeft ? 0 : 1;
    }
    const int64_t minX = std::min({s.X[0], s.X[1], s.X[2]});
    const int64_t maxX = std::max({s.X[0], s.X[1], s.X[2]});
    const int64_t minY = std::min({s.Y[0], s.Y[1], s.Y[2]});
    const int64_t maxY = std::max({s.Y[0], s.Y[1], s.Y[2]});
    e.i0 = int(std::max<int64_t>(clip.x0, CeilDiv(minX - kSubHalf, kSubOne)));
    e.i1 = int(std::min<int64_t>(clip.x1, FloorDiv(maxX - kSubHalf, kSubOne)));
    e.j0 = int(std::max<int64_t>(clip.y0, CeilDiv(minY - kSubHalf, kSubOne)));
    e.j1 = int(std::min<int64_t>(clip.y1, FloorDiv(maxY - kSubHalf, kSubOne)));
    return e.i0 <= e.i1 && e.j0 <= e.j1;
}

template <BlendMode B, bool Bilinear, bool Repeat, bool ConstColor>
void FillTriangle(uint8_t* target, int tw, int th, const Setup& s, const Bounds& clip,
                  const TexView& tex, const Plane& pu, const Plane& pv, const Plane* color,
                  const Modulate& constMod) {
    Edges edges;
    if (!SetUpEdges(s, clip, edges)) return;
    const int64_t *ex = edges.ex, *ey = edges.ey, *bias = edges.bias;
    const int i0 = edges.i0, i1 = edges.i1, j0 = edges.j0, j1 = edges.j1;

    const double uScale = double(tex.width);
    const double vScale = double(tex.height);
    const double texelShift = Bilinear ? 0.5 : 0.0;
    const double fixOne = double(int64_t(1) << kFracBits);
    // Texel coordinates in 16.16 as planes over pixel columns and rows. Each pixel's value comes
    // from its own column and row only (never stepped from where a span starts) and is rounded to
    // the 16.16 grid, so two triangles of one quad agree on it even at an exact texel boundary,
    // and clipping or strips cannot change it.
    const double cu = (pu.c * uScale - texelShift) * fixOne, eu = pu.dy * uScale * fixOne;
    const double cv = (pv.c * vScale - texelShift) * fixOne, ev = pv.dy * vScale * fixOne;
    const int64_t du = ToFine(pu.dx * uScale * fixOne, kFineStepLimit);
    const int64_t dv = ToFine(pv.dx * vScale * fixOne, kFineStepLimit);

    // Columns that keep their texel coordinate from row to row share their taps, and when
    // magnified upwards their blended texel rows.
    RowCache cache;
    RowCache* rows = nullptr;
    if (Bilinear && ConstColor && dv == 0 && eu == 0 && !g_portableOnly) {
        thread_local std::vector<uint8_t> storage;
        cache.width = i1 - i0 + 1;
        if (storage.size() < size_t(cache.width) * 8) storage.resize(size_t(cache.width) * 8);
        cache.data[0] = storage.data();
        cache.data[1] = storage.data() + size_t(cache.width) * 4;
        cache.reuseRows = std::abs(ev) < fixOne;
        cache.u0 = ToFine(cu, kFineLimit) + du * i0;
        cache.du = du;
        rows = &cache;
    }
    // A vertical edge bounds every row alike.
    int colLo = i0, colHi = i1;
    bool rowEdge[3];
    for (int k = 0; k < 3; ++k) {
        rowEdge[k] = ex[k] != 0;
        if (rowEdge[k]) continue;
        const int a = (k + 1) % 3;
        const int64_t need = bias[k] + ey[k] * (kSubHalf - s.X[a]);
        const int64_t step = -ey[k] * kSubOne;
        if (step > 0)
            colLo = int(std::max<int64_t>(colLo, CeilDiv(need, step)));
        else
            colHi = int(std::min<int64_t>(colHi, FloorDiv(-need, -step)));
    }
    if (colLo > colHi) return;
    // A slanted edge bounds row j at ceil(N / S) (or floor), N moving by a fixed D per row:
    // quotient and remainder are carried from row to row, exactly, without a division.
    struct Slant {
        int64_t q, r, a, b, s;  // bound, remainder in 0 .. s - 1, D = a * s + b
        bool lower;             // bounds lo (else hi)
    } slant[3];
    int slants = 0;
    int flat = -1;  // a horizontal edge: it leaves a row in or out whole
    for (int k = 0; k < 3; ++k) {
        if (!rowEdge[k]) continue;
        const int a = (k + 1) % 3;
        const int64_t py = int64_t(j0) * kSubOne + kSubHalf;
        // E(i) = ex * (py - Ya) - ey * (px(i) - Xa), px(i) = i * one + half.
        const int64_t e0 = ex[k] * (py - s.Y[a]) - ey[k] * (kSubHalf - s.X[a]);
        const int64_t step = -ey[k] * kSubOne;
        const int64_t need = bias[k] - e0;  // step * i >= need
        if (step == 0) {
            flat = k;
            continue;
        }
        Slant& e = slant[slants++];
        e.lower = step > 0;
        e.s = e.lower ? step : -step;
        // Lower: need = q * s - r (q = ceil); upper: -need = q * s + r (q = floor). Per row
        // need falls by ex * one, so N = need or -need moves by D = -+ex * one.
        const int64_t n = e.lower ? need : -need;
        const int64_t d = e.lower ? -ex[k] * kSubOne : ex[k] * kSubOne;
        e.q = e.lower ? CeilDiv(n, e.s) : FloorDiv(n, e.s);
        e.r = e.lower ? e.q * e.s - n : n - e.q * e.s;
        e.a = FloorDiv(d, e.s);
        e.b = d - e.a * e.s;
    }
    for (int j = j0; j <= j1; ++j) {
        int lo = colLo, hi = colHi;
        if (flat >= 0) {
            const int a = (flat + 1) % 3;
            const int64_t py = int64_t(j) * kSubOne + kSubHalf;
            const int64_t need =
                bias[flat] - (ex[flat] * (py - s.Y[a]) - ey[flat] * (kSubHalf - s.X[a]));
            if (need > 0) hi = lo - 1;
        }
        for (int k = 0; k < slants; ++k) {
            Slant& e = slant[k];
            if (e.lower) {
                lo = int(std::max<int64_t>(lo, e.q));
                // N' = N + D = q * s - r + a * s + b: ceil moves by a, and by one more when
                // b - r > 0.
                e.q += e.a;
                e.r -= e.b;
                if (e.r < 0) {
                    e.r += e.s;
                    ++e.q;
                }
            } else {
                hi = int(std::min<int64_t>(hi, e.q));
                e.q += e.a;
                e.r += e.b;
                if (e.r >= e.s) {
                    e.r -= e.s;
                    ++e.q;
                }
            }
        }
        if (lo > hi) continue;
        const int64_t rowU = ToFine(cu + eu * j, kFineLimit),
                      rowV = ToFine(cv + ev * j, kFineLimit);
        uint8_t* d = target + (size_t(th - 1 - j) * size_t(tw) + size_t(lo)) * 4;
        const bool white = constMod.r + constMod.g + constMod.b + constMod.a == 4 * 256;
        auto modAt = [&](int i) -> Modulate {
            auto m = [&](int ch) {
                const double v = color[ch].At(i, j);
                return uint32_t(std::clamp(v, 0.0, 1.0) * 256.0 + 0.5);
            };
            return {m(0), m(1), m(2), m(3)};
        };
#if RK_RASTER_SIMD
        if (!g_portableOnly) {
            // The target is far larger than the caches and each row of a triangle starts
            // somewhere new: ask for the next row's span while this one is drawn.
            if (j < j1) {
                const uint8_t* next = d - size_t(tw) * 4;
                for (int k = 0; k <= (hi - lo) * 4; k += 64)
                    _mm_prefetch(reinterpret_cast<const char*>(next + k), _MM_HINT_T0);
            }
        }
#endif
        if constexpr (ConstColor) {
            if (!g_portableOnly && dv == 0 &&
                FastSpan<B, Bilinear, Repeat>(d, tex, hi - lo + 1, rowU + du * lo, rowV, du,
                                              constMod, white, rows, lo - i0))
                continue;
        }
#if RK_RASTER_SIMD
        if (!g_portableOnly) {
            const __m128i constM = _mm_set_epi16(0, 0, 0, 0, short(constMod.a), short(constMod.b),
                                                 short(constMod.g), short(constMod.r));
            int64_t u = rowU + du * lo, v = rowV + dv * lo;
            if constexpr (Bilinear && ConstColor) {
                if (dv == 0) {
                    const int32_t vf = ToFixed(v);
                    const int iy = int(vf >> kFracBits);
                    const uint32_t fy = uint32_t(vf >> (kFracBits - 8)) & 255u;
                    const uint8_t* r0 = Row(tex, Wrap(iy, tex.height, Repeat));
                    const uint8_t* r1 = Row(tex, Wrap(iy + 1, tex.height, Repeat));
                    const __m128i wy = Weights(256 - fy, fy);
                    // One texel per pixel (a sprite at its own size): the horizontal weights are
                    // fixed too and, away from the texture's edges, no coordinate needs wrapping.
                    const int32_t uf0 = ToFixed(u);
                    const int ix0 = int(uf0 >> kFracBits);
                    if (du == (int64_t(1) << (kFracBits + kFineBits)) && ix0 >= 0 &&
                        ix0 + (hi - lo) + 1 < tex.width) {
                        const uint32_t fx = uint32_t(uf0 >> (kFracBits - 8)) & 255u;
                        const __m128i wx = Weights(256 - fx, fx);
                        const uint8_t* p0 = r0 + size_t(ix0) * 4;
                        const uint8_t* p1 = r1 + size_t(ix0) * 4;
                        int i = lo;
                        if constexpr (B != BlendMode::Replace) {
                            // Two pixels at a time: left texels of both in one register, right
                            // texels in another; the same arithmetic as one at a time.
                            const __m128i gxv = _mm_set1_epi16(short(256 - fx));
                            const __m128i fxv = _mm_set1_epi16(short(fx));
                            const __m128i gyv = _mm_set1_epi16(short(256 - fy));
                            const __m128i fyv = _mm_set1_epi16(short(fy));
                            const __m128i m2 = _mm_unpacklo_epi64(constM, constM);
                            const __m128i zero = _mm_setzero_si128();
                            for (; i + 1 <= hi; i += 2, d += 8, p0 += 8, p1 += 8) {
                                auto lerpRow = [&](const uint8_t* p) {
                                    const __m128i l = _mm_unpacklo_epi8(
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
                                    const __m128i r = _mm_unpacklo_epi8(
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4)),
                                        zero);
                                    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(l, gxv),
                                                                        _mm_mullo_epi16(r, fxv)),
                                                          8);
                                };
                                const __m128i top = lerpRow(p0), bot = lerpRow(p1);
                                __m128i c = _mm_srli_epi16(
                                    _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, gyv),
                                                                _mm_mullo_epi16(bot, fyv)),
                                                  _mm_set1_epi16(128)),
                                    8);
                                if (!white) c = ModulateSimd(c, m2);
                                BlendStore2Simd<B>(c, d);
                            }
                        }
                        for (; i <= hi; ++i, d += 4, p0 += 4, p1 += 4) {
                            __m128i a = _mm_mullo_epi16(
                                _mm_unpacklo_epi8(
                                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)),
                                    _mm_setzero_si128()),
                                wx);
                            __m128i b = _mm_mullo_epi16(
                                _mm_unpacklo_epi8(
                                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1)),
                                    _mm_setzero_si128()),
                                wx);
                            a = _mm_srli_epi16(_mm_add_epi16(a, _mm_srli_si128(a, 8)), 8);
                            b = _mm_srli_epi16(_mm_add_epi16(b, _mm_srli_si128(b, 8)), 8);
                            __m128i c = _mm_mullo_epi16(_mm_unpacklo_epi64(a, b), wy);
                            c = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(c, _mm_srli_si128(c, 8)),
                                                             _mm_set1_epi16(128)),
                                               8);
                            if (!white) c = ModulateSimd(c, constM);
                            BlendStoreSimd<B>(c, d);
                        }
                        continue;
                    }
                    for (int i = lo; i <= hi; ++i, d += 4, u += du) {
                        __m128i c = SampleRowSimd<Repeat>(tex, r0, r1, wy, ToFixed(u));
                        if (!white) c = ModulateSimd(c, constM);
                        BlendStoreSimd<B>(c, d);
                    }
                    continue;
                }
            }
            for (int i = lo; i <= hi; ++i, d += 4, u += du, v += dv) {
                const int32_t uf = ToFixed(u), vf = ToFixed(v);
                __m128i c = SampleSimd<Bilinear, Repeat>(tex, uf, vf);
                if constexpr (ConstColor) {
                    if (!white) c = ModulateSimd(c, constM);
                } else {
                    const Modulate m = modAt(i);
                    c = ModulateSimd(c, _mm_set_epi16(0, 0, 0, 0, short(m.a), short(m.b),
                                                      short(m.g), short(m.r)));
                }
                BlendStoreSimd<B>(c, d);
            }
            continue;
        }
#endif
        int64_t u = rowU + du * lo, v = rowV + dv * lo;
        for (int i = lo; i <= hi; ++i, d += 4, u += du, v += dv) {
            const int32_t uf = ToFixed(u), vf = ToFixed(v);
            uint32_t c = Sample<Bilinear, Repeat>(tex, uf, vf);
            if constexpr (ConstColor) {
                if (!white) c = ModulateColor(c, constMod);
            } else {
                c = ModulateColor(c, modAt(i));
            }
            if constexpr (B == BlendMode::Replace) {
                Store(d, c);
            } else {
                Store(d, Blend<B>(c, Load(d)));
            }
        }
    }
}

using FillFn = void (*)(uint8_t*, int, int, const Setup&, const Bounds&, const TexView&,
                        const Plane&, const Plane&, const Plane*, const Modulate&);

template <BlendMode B>
FillFn PickFill(bool bilinear, bool repeat, bool constColor) {
    if (bilinear) {
        if (repeat)
            return constColor ? FillTriangle<B, true, true, true>
                              : FillTriangle<B, true, true, false>;
        return constColor ? FillTriangle<B, true, false, true>
                          : FillTriangle<B, true, false, false>;
    }
    if (repeat)
        return constColor ? FillTriangle<B, false, true, true>
                          : FillTriangle<B, false, true, false>;
    return constColor ? FillTriangle<B, false, false, true> : FillTriangle<B, false, false, false>;
}

FillFn Pick(BlendMode b, bool bilinear, bool repeat, bool constColor) {
    switch (b) {
        case BlendMode::Replace:
            return PickFill<BlendMode::Replace>(bilinear, repeat, constColor);
        case BlendMode::Alpha:
            return PickFill<BlendMode::Alpha>(bilinear, repeat, constColor);
        case BlendMode::Premultiplied:
            return PickFill<BlendMode::Premultiplied>(bilinear, repeat, constColor);
        case BlendMode::Additive:
            return PickFill<BlendMode::Additive>(bilinear, repeat, constColor);
    }
    return nullptr;
}

struct Prepared {
    Setup setup;
    int row0, row1;  // rows it may cover, inside the clip
    Plane pu, pv;
    Plane color[4];
    Modulate mod{};
    FillFn fill;
};

const uint8_t kWhiteTexel[4] = {255, 255, 255, 255};

TexView ViewOf(const Texture* texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return {kWhiteTexel, 1, 1};
    return {texture->Pixels().data(), texture->width(), texture->height()};
}

bool Finite(Vector2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

int64_t Snap(float v) {
    const double c = std::clamp(double(v), -kCoordLimit, kCoordLimit);
    return std::llround(c * double(kSubOne));
}

// Triangle `t` of the mesh snapped to the grid, its vertices in `v`; false when it has an index
// out of range, a position that is not finite or no area. UI meshes come in either winding; the
// rule wants counter-clockwise.
[[gnu::always_inline]] inline bool SetUpTriangle(std::span<const Vertex> vertices,
                                                 std::span<const uint32_t> indices, size_t t,
                                                 Setup& s, const Vertex* v[3]) {
    const uint32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
    if (i0 >= vertices.size() || i1 >= vertices.size() || i2 >= vertices.size()) return false;
    v[0] = &vertices[i0];
    v[1] = &vertices[i1];
    v[2] = &vertices[i2];
    if (!Finite(v[0]->position) || !Finite(v[1]->position) || !Finite(v[2]->position)) return false;
    for (int k = 0; k < 3; ++k) {
        s.X[k] = Snap(v[k]->position.x);
        s.Y[k] = Snap(v[k]->position.y);
    }
    int64_t area = (s.X[1] - s.X[0]) * (s.Y[2] - s.Y[0]) - (s.Y[1] - s.Y[0]) * (s.X[2] - s.X[0]);
    if (area == 0) return false;
    if (area < 0) {
        std::swap(s.X[1], s.X[2]);
        std::swap(s.Y[1], s.Y[2]);
        std::swap(v[1], v[2]);
        area = -area;
    }
    s.area2 = double(area);
    return true;
}

// A span of packed source colours into a row; the two-pixel vector blend gives the pixels of the
// scalar one.
template <BlendMode B>
void BlendRow(const uint32_t* src, uint8_t* d, int count) {
    int n = 0;
#if RK_RASTER_SIMD
    if (!g_portableOnly) {
        for (; n + 2 <= count; n += 2) {
            const __m128i s = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + n)), _mm_setzero_si128());
            BlendStore2Simd<B>(s, d + size_t(n) * 4);
        }
    }
#endif
    for (; n < count; ++n) Put<B>(d + size_t(n) * 4, src[n]);
}

void BlendSpan(BlendMode b, const uint32_t* src, uint8_t* d, int count) {
    switch (b) {
        case BlendMode::Replace:
            std::memcpy(d, src, size_t(count) * 4);
            return;
        case BlendMode::Alpha:
            return BlendRow<BlendMode::Alpha>(src, d, count);
        case BlendMode::Premultiplied:
            return BlendRow<BlendMode::Premultiplied>(src, d, count);
        case BlendMode::Additive:
            return BlendRow<BlendMode::Additive>(src, d, count);
    }
}

// The pixel-program path: every covered pixel is sampled, handed to the program with both UV
// channels and its vertex colour, and blended. General and slower than the spans above; only
// draws whose shader asks for a program take it, so the rest pay one test per draw.
template <bool Bilinear, bool Repeat>
void FillProgram(uint8_t* target, int tw, int th, const Setup& s, const Bounds& clip,
                 const TexView& tex, const Plane* planes, const DrawState& state) {
    Edges edges;
    if (!SetUpEdges(s, clip, edges)) return;
    const int64_t *ex = edges.ex, *ey = edges.ey, *bias = edges.bias;
    const int i0 = edges.i0, i1 = edges.i1, j0 = edges.j0, j1 = edges.j1;
    // Texel coordinates exactly as the span path computes them, so a program that passes the
    // sample through gives the pixels of a plain draw.
    const Plane& pu = planes[0];
    const Plane& pv = planes[1];
    const double uScale = double(tex.width), vScale = double(tex.height);
    const double texelShift = Bilinear ? 0.5 : 0.0;
    const double fixOne = double(int64_t(1) << kFracBits);
    const double cu = (pu.c * uScale - texelShift) * fixOne, eu = pu.dy * uScale * fixOne;
    const double cv = (pv.c * vScale - texelShift) * fixOne, ev = pv.dy * vScale * fixOne;
    const int64_t du = ToFine(pu.dx * uScale * fixOne, kFineStepLimit);
    const int64_t dv = ToFine(pv.dx * vScale * fixOne, kFineStepLimit);
    const float invW = 1.0f / float(tw), invH = 1.0f / float(th);
    // A draw without a texture samples opaque white everywhere: the program is told so once.
    const bool hasTexture = tex.texels != kWhiteTexel;
    // Grown to the widest span seen, so frames after the first allocate nothing.
    thread_local std::vector<uint32_t> texels, colors;
    if (colors.size() < size_t(i1 - i0 + 1)) {
        colors.resize(size_t(i1 - i0 + 1));
        texels.resize(size_t(i1 - i0 + 1));
    }
    for (int j = j0; j <= j1; ++j) {
        const int64_t py = int64_t(j) * kSubOne + kSubHalf;
        // The row's covered columns from the three edges: E(i) = e0 + step * i >= bias.
        int lo = i0, hi = i1;
        for (int k = 0; k < 3; ++k) {
            const int a = (k + 1) % 3;
            const int64_t e0 = ex[k] * (py - s.Y[a]) - ey[k] * (kSubHalf - s.X[a]);
            const int64_t step = -ey[k] * kSubOne;
            const int64_t need = bias[k] - e0;
            if (step > 0)
                lo = int(std::max<int64_t>(lo, CeilDiv(need, step)));
            else if (step < 0)
                hi = int(std::min<int64_t>(hi, FloorDiv(-need, -step)));
            else if (need > 0)
                hi = lo - 1;
        }
        const int64_t rowU = ToFine(cu + eu * j, kFineLimit),
                      rowV = ToFine(cv + ev * j, kFineLimit);
        if (lo > hi) continue;
        uint8_t* row = target + size_t(th - 1 - j) * size_t(tw) * 4;
        SpanInput span;
        span.x = lo;
        span.count = hi - lo + 1;
        span.screenY = (float(j) + 0.5f) * invH;
        span.invWidth = invW;
        for (int k = 0; k < 8; ++k) {
            span.at[k] = float(planes[k].At(lo, j));
            span.step[k] = float(planes[k].dx);
        }
        if (hasTexture) {
            for (int i = lo; i <= hi; ++i)
                texels[size_t(i - lo)] =
                    Sample<Bilinear, Repeat>(tex, ToFixed(rowU + du * i), ToFixed(rowV + dv * i));
            span.texels = texels.data();
        }
        if (state.span)
            state.span(span, state.params, colors.data());
        else
            RunSpan(span, state.params, colors.data(), state.program);
        BlendSpan(state.blend, colors.data(), row + size_t(lo) * 4, span.count);
    }
}

void RasterizeProgram(Texture& target, std::span<const Vertex> vertices,
                      std::span<const uint32_t> indices, const DrawState& state, Bounds clip) {
    const TexView tex = ViewOf(state.texture);
    const bool bilinear = state.texture && state.filter != FilterMode::Point;
    const bool repeat = state.wrap == WrapMode::Repeat;
    using ProgramFill = void (*)(uint8_t*, int, int, const Setup&, const Bounds&, const TexView&,
                                 const Plane*, const DrawState&);
    const ProgramFill fill = bilinear
                                 ? (repeat ? FillProgram<true, true> : FillProgram<true, false>)
                                 : (repeat ? FillProgram<false, true> : FillProgram<false, false>);
    uint8_t* pixels = target.Pixels().data();
    const int tw = target.width(), th = target.height();
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        Setup s;
        const Vertex* v[3];
        if (!SetUpTriangle(vertices, indices, t, s, v)) continue;
        Color c[3];
        for (int k = 0; k < 3; ++k) c[k] = v[k]->color * state.tint;
        const Plane planes[8] = {MakePlane(s, v[0]->uv.x, v[1]->uv.x, v[2]->uv.x),
                                 MakePlane(s, v[0]->uv.y, v[1]->uv.y, v[2]->uv.y),
                                 MakePlane(s, v[0]->uv1.x, v[1]->uv1.x, v[2]->uv1.x),
                                 MakePlane(s, v[0]->uv1.y, v[1]->uv1.y, v[2]->uv1.y),
                                 MakePlane(s, c[0].r, c[1].r, c[2].r),
                                 MakePlane(s, c[0].g, c[1].g, c[2].g),
                                 MakePlane(s, c[0].b, c[1].b, c[2].b),
                                 MakePlane(s, c[0].a, c[1].a, c[2].a)};
        fill(pixels, tw, th, s, clip, tex, planes, state);
    }
}

}  // namespace

void RasterizeTriangles(Texture& target, std::span<const Vertex> vertices,
                        std::span<const uint32_t> indices, const DrawState& state) {
    const int tw = target.width(), th = target.height();
    if (tw <= 0 || th <= 0) return;
    Bounds clip{0, 0, tw - 1, th - 1};
    if (state.scissor) {
        const RectInt& r = state.scissorRect;
        clip.x0 = std::max(clip.x0, r.x);
        clip.y0 = std::max(clip.y0, r.y);
        clip.x1 = std::min(clip.x1, r.x + r.width - 1);
        clip.y1 = std::min(clip.y1, r.y + r.height - 1);
        if (clip.x0 > clip.x1 || clip.y0 > clip.y1) return;
    }
    if (state.program) return RasterizeProgram(target, vertices, indices, state, clip);
    const TexView tex = ViewOf(state.texture);
    const bool bilinear = state.texture && state.filter != FilterMode::Point;
    const bool repeat = state.wrap == WrapMode::Repeat;
    uint8_t* pixels = target.Pixels().data();
    const Color tint = state.tint;

    // Triangles are set up once, then drawn strip by strip of the target, so the rows being
    // blended stay in the cache while every triangle over them is drawn (in the given order,
    // so each pixel sees the same sequence of blends as without strips).
    thread_local std::vector<Prepared> prepared;
    thread_local std::vector<std::pair<int, int>> rows;  // compact, scanned once per strip
    prepared.clear();
    rows.clear();
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        Prepared p;
        Setup& s = p.setup;
        const Vertex* v[3];
        if (!SetUpTriangle(vertices, indices, t, s, v)) continue;
        const int64_t minY = std::min({s.Y[0], s.Y[1], s.Y[2]});
        const int64_t maxY = std::max({s.Y[0], s.Y[1], s.Y[2]});
        p.row0 = int(std::max<int64_t>(clip.y0, CeilDiv(minY - kSubHalf, kSubOne)));
        p.row1 = int(std::min<int64_t>(clip.y1, FloorDiv(maxY - kSubHalf, kSubOne)));
        if (p.row0 > p.row1) continue;
        p.pu = MakePlane(s, v[0]->uv.x, v[1]->uv.x, v[2]->uv.x);
        p.pv = MakePlane(s, v[0]->uv.y, v[1]->uv.y, v[2]->uv.y);
        Color c[3];
        for (int k = 0; k < 3; ++k) c[k] = v[k]->color * tint;
        const bool constColor = c[0] == c[1] && c[1] == c[2];
        if (constColor) {
            auto q = [](float f) { return uint32_t(std::clamp(f, 0.0f, 1.0f) * 256.0f + 0.5f); };
            p.mod = {q(c[0].r), q(c[0].g), q(c[0].b), q(c[0].a)};
        } else {
            p.color[0] = MakePlane(s, c[0].r, c[1].r, c[2].r);
            p.color[1] = MakePlane(s, c[0].g, c[1].g, c[2].g);
            p.color[2] = MakePlane(s, c[0].b, c[1].b, c[2].b);
            p.color[3] = MakePlane(s, c[0].a, c[1].a, c[2].a);
        }
        p.fill = Pick(state.blend, bilinear, repeat, constColor);
        prepared.push_back(p);
        rows.emplace_back(p.row0, p.row1);
    }
    constexpr int kStripRows = 64;
    for (int y0 = clip.y0; y0 <= clip.y1; y0 += kStripRows) {
        Bounds strip = clip;
        strip.y0 = y0;
        strip.y1 = std::min(clip.y1, y0 + kStripRows - 1);
        for (size_t k = 0; k < rows.size(); ++k) {
            if (rows[k].second < strip.y0 || rows[k].first > strip.y1) continue;
            const Prepared& p = prepared[k];
            p.fill(pixels, tw, th, p.setup, strip, tex, p.pu, p.pv, p.color, p.mod);
        }
    }
    if (prepared.capacity() > 4096 && prepared.size() < prepared.capacity() / 4) {
        prepared.shrink_to_fit();
        rows.shrink_to_fit();
    }
}

void SetPortableRasterizerForTests(bool portableOnly) {
    g_portableOnly = portableOnly;
}

Color SampleTexture(const Texture* texture, float u, float v, FilterMode filter, WrapMode wrap) {
    const TexView tex = ViewOf(texture);
    const bool bilinear = texture && filter != FilterMode::Point;
    const double shift = bilinear ? 0.5 : 0.0;
    const double one = double(int64_t(1) << kFracBits);
    const int64_t uf = std::llround((double(u) * tex.width - shift) * one);
    const int64_t vf = std::llround((double(v) * tex.height - shift) * one);
    const bool repeat = wrap == WrapMode::Repeat;
    uint32_t c;
    if (bilinear)
        c = repeat ? Sample<true, true>(tex, uf, vf) : Sample<true, false>(tex, uf, vf);
    else
        c = repeat ? Sample<false, true>(tex, uf, vf) : Sample<false, false>(tex, uf, vf);
    uint8_t b[4];
    Store(b, c);
    return {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f};
}

}  // namespace rk::engine
