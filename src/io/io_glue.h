#pragma once
// Argument shapes shared by the file units' script glue: scripts may pass nil for any text or
// byte buffer, and an absent text reads as the empty one.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rk::io_glue {

using Text = std::optional<std::string>;
using Bytes = std::optional<std::span<const uint8_t>>;

inline std::string S(const Text& t) {
    return t.value_or(std::string());
}

}  // namespace rk::io_glue
