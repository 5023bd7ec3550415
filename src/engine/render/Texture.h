#pragma once
// RGBA8 textures: width x height pixels, 4 bytes each, rows top to bottom. Plain values shared
// through std::shared_ptr by whoever holds them (asset storage, widgets, scripts). A texture
// loaded from a bundle is an asset of it (see engine/assets/Asset.h). Main thread only.
// GetPixel / SetPixel address stored rows (y = 0 is the top row); texture coordinates and the
// drawing calls of engine/render/Graphics.h put (0, 0) at the bottom left (docs/render.md).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace rk::engine {

// How a texture is sampled between texel centres, and outside 0..1.
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class WrapMode { Repeat = 0, Clamp = 1 };
// The pixel format a texture was asked for; the CPU backend stores every format as RGBA8.
enum class TextureFormat { Alpha8 = 1, RGB24 = 3, RGBA32 = 4, ARGB32 = 5 };

class Texture : public Asset {
public:
    // The largest texture: kMaxSide pixels per side and kMaxPixels in all (256 MiB of RGBA).
    static constexpr int kMaxSide = 16384;
    static constexpr uint64_t kMaxPixels = 64ull << 20;

    Texture() = default;
    // A transparent black texture; a negative size counts as 0. Throws std::invalid_argument
    // for a size beyond the limits above.
    Texture(int width, int height, std::string name = {});
    // Takes `rgba` as the pixels; throws std::invalid_argument when its size is not w*h*4 or
    // the size is beyond the limits.
    Texture(int width, int height, std::vector<uint8_t> rgba, std::string name = {});

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::span<uint8_t> Pixels() { return m_pixels; }
    std::span<const uint8_t> Pixels() const { return m_pixels; }
    // RGBA of one pixel (0 for a point outside the texture); SetPixel ignores such a point.
    uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t rgba);

    // Writes the texture as a PNG file (created or replaced); false with `error` set on failure.
    bool SaveAsPng(const std::string& path, std::string* error = nullptr) const;
    // The encoded PNG bytes.
    std::vector<uint8_t> EncodeToPng() const;

    // Sampling settings, read by the drawing calls.
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Clamp;
    TextureFormat format = TextureFormat::RGBA32;
    // Sends pixel changes to the backend; the CPU backend draws from these pixels directly.
    void Apply() {}

    size_t ByteSize() const override { return m_pixels.size(); }
    // Drops the pixels (the asset was unloaded with its bundle): the texture reads as 0 x 0.
    void Release() override;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
};

}  // namespace rk::engine
