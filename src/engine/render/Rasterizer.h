#pragma once
// The CPU triangle rasteriser behind the CPU backend: pixel-centre coverage with a top-left fill
// rule (adjacent triangles neither overlap nor leave gaps), perspective-free interpolation of
// colour and UV, point or bilinear sampling with clamp or repeat, four blend modes and a scissor
// rectangle. Deterministic: the same input gives the same pixels on every machine. Any thread;
// touches only the target it is given.
#include <cstdint>
#include <span>

#include "engine/render/RenderBackend.h"

namespace rk::engine {

void RasterizeTriangles(Texture& target, std::span<const Vertex> vertices,
                        std::span<const uint32_t> indices, const DrawState& state);

// One texture sample at (u, v) in texture coordinates ((0, 0) at the bottom left), as floats
// 0..1 in r, g, b, a order; a null or empty texture samples as opaque white.
Color SampleTexture(const Texture* texture, float u, float v, FilterMode filter, WrapMode wrap);

// Draws with the general portable integer path (no vector code, no span shortcuts); every path
// gives the same pixels, and tests hold them to it.
void SetPortableRasterizerForTests(bool portableOnly);

}  // namespace rk::engine
