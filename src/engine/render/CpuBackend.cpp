// The CPU backend: draws straight into the RGBA8 storage of the target texture.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Rasterizer.h"
#include "engine/render/RenderBackend.h"

namespace rk::engine {

namespace {

// Clamps before scaling so that out-of-range values cannot wrap in the cast; 0.5 becomes 127.5 and
// rounds to 128.
uint8_t Unit(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

class CpuBackend final : public RenderBackend {
public:
    void Clear(Texture& target, Color color) override {
        const uint8_t c[4] = {Unit(color.r), Unit(color.g), Unit(color.b), Unit(color.a)};
        auto px = target.Pixels();
        // Writes whole four-byte pixels only, in r, g, b, a order, replacing alpha too.
        for (size_t i = 0; i + 3 < px.size(); i += 4) std::memcpy(&px[i], c, 4);
    }

    void DrawTriangles(Texture& target, std::span<const Vertex> vertices,
                       std::span<const uint32_t> indices, const DrawState& state) override {
        RasterizeTriangles(target, vertices, indices, state);
    }

    void Copy(const Texture& source, RectInt r, Texture& target, int destX, int destY) override {
        // Clip against the source, then against the target, keeping the two in step.
        int sx = r.x, sy = r.y, w = r.width, h = r.height, dx = destX, dy = destY;
        // Handles one axis: cutting a negative start off one side moves the other side by the same
        // amount. A source x of -3 with target x 10 and width 8 becomes 0, 13 and 5. The far
        // limits come last because they depend on the final starts.
        auto clip = [&](int& a, int& b, int& len, int limitA, int limitB) {
            if (a < 0) {
                b -= a;
                len += a;
                a = 0;
            }
            if (b < 0) {
                a -= b;
                len += b;
                b = 0;
            }
            len = std::min({len, limitA - a, limitB - b});
        };
        clip(sx, dx, w, source.width(), target.width());
        clip(sy, dy, h, source.height(), target.height());
        // A rectangle wholly outside ends with a size of 0 or less, and must stop here before the
        // casts to size_t.
        if (w <= 0 || h <= 0) return;
        // Rows are stored top-down while these coordinates count from the bottom.
        const bool same = &source == &target;
        std::vector<uint8_t> scratch;
        const uint8_t* src = source.Pixels().data();
        // Copying within one texture reads from a snapshot; otherwise a row could be overwritten
        // before it is read, and memcpy does not allow overlapping ranges.
        if (same) {
            scratch.assign(source.Pixels().begin(), source.Pixels().end());
            src = scratch.data();
        }
        uint8_t* dst = target.Pixels().data();
        for (int j = 0; j < h; ++j) {
            // Flips the row: in a texture 100 high, y = 0 is stored row 99.
            const size_t srow = size_t(source.height() - 1 - (sy + j));
            const size_t drow = size_t(target.height() - 1 - (dy + j));
            std::memcpy(dst + (drow * target.width() + dx) * 4,
                        src + (srow * source.width() + sx) * 4, size_t(w) * 4);
        }
    }
};

std::unique_ptr<RenderBackend>& BackendSlot() {
    static std::unique_ptr<RenderBackend> backend = std::make_unique<CpuBackend>();
    return backend;
}

}  // namespace

RenderBackend& GetRenderBackend() {
    return *BackendSlot();
}

void SetRenderBackend(std::unique_ptr<RenderBackend> backend) {
    // Null brings back the CPU backend, so the slot is never left empty. The previous backend is
    // destroyed here, which invalidates references obtained earlier from GetRenderBackend.
    BackendSlot() = backend ? std::move(backend) : std::make_unique<CpuBackend>();
}

}  // namespace rk::engine
