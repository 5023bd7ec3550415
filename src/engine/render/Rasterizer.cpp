#include "engine/render/Rasterizer.h"

namespace rk::engine {

void RasterizeTriangles(Texture& target, std::span<const Vertex> vertices,
                        std::span<const uint32_t> indices, const DrawState& state) {}

Color SampleTexture(const Texture* texture, float u, float v, FilterMode filter, WrapMode wrap) {
    return Color::White();
}

}  // namespace rk::engine
