#pragma once
// The one narrow interface that drawing goes through. The framework and the engine's own pieces
// (materials, blits, immediate quads, UI meshes) reduce every draw to triangles with a DrawState,
// a clear, or a region copy; a backend carries them out. The CPU backend (CpuBackend.cpp, over
// engine/render/Rasterizer.h) is the only one for now; a GPU one can take its place through
// SetRenderBackend without any caller changing. Main thread only.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/Math.h"
#include "engine/render/Texture.h"

namespace rk::engine {

// A rectangle of whole pixels, (x, y) its minimum corner.
struct RectInt {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    constexpr bool operator==(const RectInt&) const = default;
};

// How a source colour s (after texture, vertex colour and tint) meets the target colour d.
enum class BlendMode {
    Replace,  // d = s, alpha included
    Alpha,  // straight alpha: d.rgb = s.rgb * s.a + d.rgb * (1 - s.a); d.a = s.a + d.a * (1 - s.a)
    Premultiplied,  // s.rgb already carries s.a: d = s + d * (1 - s.a)
    Additive,       // d.rgb = d.rgb + s.rgb * s.a, clamped; d.a unchanged
};

// One vertex of a draw: `position` in target pixels, (0, 0) at the target's bottom-left corner,
// y up, pixel centres at +0.5; `uv` in texture coordinates ((0, 0) the texture's bottom left);
// `uv1` a second channel that only pixel programs read (quad corners, rect-local positions).
struct Vertex {
    Vector2 position;
    Color color = Color::White();
    Vector2 uv;
    Vector2 uv1{};
};

// What a pixel program sees of one covered pixel: the texture sample, the interpolated vertex
// colour times the tint, both UV channels, and the pixel centre over the target (0..1).
struct PixelInput {
    Color texel;
    Color color;
    Vector2 uv;
    Vector2 uv1{};
    Vector2 screen;
};

// Values a shader hands to its pixel program: numbers and one extra texture.
struct PixelParams {
    float v[16] = {};
    const Texture* texture = nullptr;  // null samples as opaque white
    bool operator==(const PixelParams&) const = default;
};

// A per-pixel program: the source colour (straight alpha unless the blend is premultiplied)
// that is then blended into the target. Pure: the same input gives the same colour.
using PixelProgram = Color (*)(const PixelInput& in, const PixelParams& params);

// One covered row segment handed to a span program: the attributes at its first pixel and their
// step per pixel, which the program adds up pixel by pixel in float (uv, uv1, colour r, g, b, a).
struct SpanInput {
    const uint32_t* texels = nullptr;  // `count` samples, r in the low byte; null: opaque white
    float at[8] = {};
    float step[8] = {};
    int x = 0;  // first column
    int count = 0;
    float screenY = 0;  // the row's pixel centre over the target (0..1)
    float invWidth = 0;  // 1 / target width
};

// A whole span of a pixel program at once: `out` gets `count` packed source colours (r in the
// low byte, each channel round(clamp(v, 0, 1) * 255)), exactly those the program gives pixel by
// pixel (engine/render/PixelSpan.h runs a program that way).
using SpanProgram = void (*)(const SpanInput& in, const PixelParams& params, uint32_t* out);

// Everything a backend needs besides the geometry.
struct DrawState {
    const Texture* texture = nullptr;  // null samples as opaque white
    Color tint = Color::White();       // multiplies texture x vertex colour
    BlendMode blend = BlendMode::Alpha;
    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Clamp;
    bool scissor = false;  // when set, only pixels whose centres lie in scissorRect are touched
    RectInt scissorRect;   // target pixels, (0, 0) at the bottom left
    // When set, each covered pixel's colour comes from the program (a slower general path);
    // texture, filter, wrap and tint still describe the main sample and colour it is given.
    PixelProgram program = nullptr;
    // Optional with a program: the same pixels a span at a time, without a call per pixel.
    SpanProgram span = nullptr;
    PixelParams params;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // Every pixel of the target becomes `color`.
    virtual void Clear(Texture& target, Color color) = 0;
    // Triangles listed by `indices` (three per triangle) into the target. Pixels whose centres
    // lie inside a triangle are covered, with a top-left rule on shared edges.
    virtual void DrawTriangles(Texture& target, std::span<const Vertex> vertices,
                               std::span<const uint32_t> indices, const DrawState& state) = 0;
    // Copies the source pixels of `sourceRect` to (destX, destY) of the target, both in pixels
    // with (0, 0) at the bottom left; the parts outside either texture are skipped.
    virtual void Copy(const Texture& source, RectInt sourceRect, Texture& target, int destX,
                      int destY) = 0;
    // Makes the texture's own pixel storage hold what was drawn into it (the CPU backend draws
    // there directly).
    virtual void Download(Texture& target) {}
};

// The backend in use (the CPU one unless replaced).
RenderBackend& GetRenderBackend();
// Replaces the backend; null restores the CPU one.
void SetRenderBackend(std::unique_ptr<RenderBackend> backend);

}  // namespace rk::engine
