#pragma once
// PNG encode and decode (libpng). Any thread; no shared state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace rk::engine {

// Encodes w x h RGBA8 pixels (rows top to bottom) as PNG bytes. Throws std::invalid_argument
// when the span does not hold w*h*4 bytes or a size is not positive.
std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint8_t> rgba);

// Decodes any PNG (palette, grey, 16-bit, interlaced; with or without alpha) into an RGBA8
// texture; none with `error` set when the bytes are not a whole, valid PNG.
std::optional<Texture> DecodePng(std::span<const uint8_t> bytes, std::string* error = nullptr);

// Whether the bytes begin with the PNG signature.
bool LooksLikePng(std::span<const uint8_t> bytes);

}  // namespace rk::engine
