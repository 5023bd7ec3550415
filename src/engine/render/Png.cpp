#include "engine/render/Png.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace rk::engine {

namespace {
// A hostile header may claim any size: refuse images over 256 MiB of pixels before allocating.
constexpr uint64_t kMaxPixels = 64ull << 20;
// Below this many pixel bytes the buffer is allocated without looking at the image data.
constexpr uint64_t kCheckedBytes = 8ull << 20;
// Deflate turns one byte into at most 1032.
constexpr uint64_t kMaxInflateRatio = 1032;

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Whether the image data chunks could inflate to the rows the header claims: a small file
// with a large header would otherwise cost the whole pixel buffer before it fails. `bytes`
// holds a header libpng has read already.
bool ImageDataCanFill(std::span<const uint8_t> bytes) {
    if (bytes.size() < 33) return false;
    const uint8_t* ihdr = bytes.data() + 16;
    uint64_t width = Be32(ihdr), height = Be32(ihdr + 4);
    uint64_t depth = ihdr[8];
    uint64_t channels = 1;
    switch (ihdr[9]) {
        case 2:
            channels = 3;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            break;
    }
    // Without interlacing (the smaller case): one filter byte per row, then the packed pixels.
    uint64_t rows = height * (1 + (width * channels * depth + 7) / 8);
    uint64_t data = 0;
    for (uint64_t pos = 8; pos + 8 <= bytes.size();) {
        uint64_t length = Be32(bytes.data() + pos);
        if (std::memcmp(bytes.data() + pos + 4, "IDAT", 4) == 0) data += length;
        if (std::memcmp(bytes.data() + pos + 4, "IEND", 4) == 0) break;
        pos += 12 + length;
    }
    data = std::min<uint64_t>(data, bytes.size());
    return data * kMaxInflateRatio + 4096 >= rows;
}
}  // namespace

bool LooksLikePng(std::span<const uint8_t> bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint8_t> rgba) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("EncodePng: the size must be positive");
    if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        throw std::invalid_argument("EncodePng: the pixels do not match the size");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error(std::string("EncodePng: ") + image.message);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error(std::string("EncodePng: ") + image.message);
    out.resize(size);
    return out;
}

std::optional<Texture> DecodePng(std::span<const uint8_t> bytes, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Texture> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!LooksLikePng(bytes)) return fail("not a PNG image");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return fail(std::string("damaged PNG image: ") + image.message);
    uint64_t pixels = uint64_t(image.width) * image.height;
    if (image.width == 0 || image.height == 0 || pixels > kMaxPixels ||
        image.width > Texture::kMaxSide || image.height > Texture::kMaxSide) {
        png_image_free(&image);
        return fail("PNG image too large: " + std::to_string(image.width) + " x " +
                    std::to_string(image.height));
    }
    if (pixels * 4 > kCheckedBytes && !ImageDataCanFill(bytes)) {
        png_image_free(&image);
        return fail("damaged PNG image: too little image data for " + std::to_string(image.width) +
                    " x " + std::to_string(image.height));
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(static_cast<size_t>(pixels) * 4);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        return fail("damaged PNG image: " + why);
    }
    return Texture(static_cast<int>(image.width), static_cast<int>(image.height), std::move(rgba));
}

}  // namespace rk::engine
