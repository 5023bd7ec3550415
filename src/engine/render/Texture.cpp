/*
 * Keeps RGBA pixels in one flat byte array and reads, changes, encodes and saves them. The
 * constructors settle the two sides first, then make the array exactly width * height * 4 bytes
 * long; GetPixel and SetPixel rely on that when they index it. Release sets the sides to 0 along
 * with dropping the array, so the bounds checks still hold afterwards.
 */
#include "engine/render/Texture.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/render/Png.h"

namespace rk::engine {

namespace {

// Checked before anything is allocated, so a script asking for too much gets a reason, not
// std::bad_alloc.
int CheckedSide(int side, int width, int height) {
    // 64-bit operands keep the product from overflowing int, and a negative side counts as 0.
    const uint64_t w = width > 0 ? width : 0, h = height > 0 ? height : 0;
    // 16384 x 4096 is exactly 64 Mi pixels and passes; 16384 x 4097 does not.
    if (w > Texture::kMaxSide || h > Texture::kMaxSide || w * h > Texture::kMaxPixels)
        throw std::invalid_argument("Texture: " + std::to_string(width) + " x " +
                                    std::to_string(height) + " is beyond the limit of " +
                                    std::to_string(Texture::kMaxSide) + " pixels per side and " +
                                    std::to_string(Texture::kMaxPixels >> 20) +
                                    " Mi pixels in all");
    return side > 0 ? side : 0;
}

}  // namespace

// CheckedSide sees both sides in each initialiser, so an oversized request throws before assign
// allocates.
Texture::Texture(int width, int height, std::string name)
    : Asset(std::move(name)),
      m_width(CheckedSide(width, width, height)),
      m_height(CheckedSide(height, width, height)) {
    m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4, 0);
}

Texture::Texture(int width, int height, std::vector<uint8_t> rgba, std::string name)
    : Asset(std::move(name)),
      m_width(CheckedSide(width, width, height)),
      m_height(CheckedSide(height, width, height)) {
    // The sides are already clamped here, so a negative size matches only an empty vector.
    if (rgba.size() != static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4)
        throw std::invalid_argument("Texture: the pixels do not match the size");
    m_pixels = std::move(rgba);
}

uint32_t Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    // Red goes in the top byte and alpha in the lowest: bytes 255, 128, 0, 255 read as 0xFF8000FF.
    // SetPixel splits the value in the same order.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void Texture::SetPixel(int x, int y, uint32_t rgba) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    p[0] = static_cast<uint8_t>(rgba >> 24);
    p[1] = static_cast<uint8_t>(rgba >> 16);
    p[2] = static_cast<uint8_t>(rgba >> 8);
    p[3] = static_cast<uint8_t>(rgba);
}

std::vector<uint8_t> Texture::EncodeToPng() const {
    return EncodePng(m_width, m_height, m_pixels);
}

bool Texture::SaveAsPng(const std::string& path, std::string* error) const {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (m_width == 0 || m_height == 0) return fail("the texture is empty");
    std::vector<uint8_t> bytes = EncodeToPng();
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    std::string temp = path + ".part";
    {
        // The inner scope closes the stream before the rename, which some platforms refuse for an
        // open file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return fail("cannot write " + temp);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return fail("cannot write " + temp);
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return fail("cannot write " + path);
    }
    return true;
}

void Texture::Release() {
    m_width = m_height = 0;
    // clear leaves the capacity in place; shrink_to_fit asks for the memory back.
    m_pixels.clear();
    m_pixels.shrink_to_fit();
}

}  // namespace rk::engine
