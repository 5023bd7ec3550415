#include "engine/render/Png.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace rk::engine {

namespace {
// A hostile header may claim any size: refuse images over 256 MiB of pixels before allocating.
constexpr uint64_t kMaxPixels = 64ull << 20;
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
    if (image.width == 0 || image.height == 0 || pixels > kMaxPixels) {
        png_image_free(&image);
        return fail("PNG image too large: " + std::to_string(image.width) + " x " +
                    std::to_string(image.height));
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
