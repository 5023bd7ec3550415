#pragma once
// Text conversions of the file store: UTF-8 repair, byte-order-mark detection and the encodings
// a text may be written in. Pure functions, any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rk {

enum class TextEncoding : int {
    Utf8,     // no byte-order mark
    Utf8Bom,  // with the mark EF BB BF
    Utf16LE,  // with the mark FF FE
    Utf16BE,  // with the mark FE FF
    Utf32LE,  // with the mark FF FE 00 00
    Ascii,    // characters above 127 become "?"
    Latin1,   // characters above 255 become "?"
};

// "utf-8", "utf-8-bom", "utf-16" / "utf-16le" / "unicode", "utf-16be", "utf-32" / "utf-32le",
// "ascii" / "us-ascii", "latin1" / "iso-8859-1" (case-insensitive); none for any other name.
std::optional<TextEncoding> TextEncodingByName(std::string_view name);

// The bytes as UTF-8 text, every invalid sequence replaced by U+FFFD.
std::string Utf8Repair(std::span<const uint8_t> bytes);

// Decodes a whole file's bytes: a UTF-8, UTF-16 or UTF-32 byte-order mark picks the encoding
// (and is dropped); without one the bytes are UTF-8. Invalid sequences become U+FFFD.
std::string DecodeText(std::span<const uint8_t> bytes);

// The UTF-8 text in the given encoding, byte-order mark included where the encoding has one.
// Utf8 passes the bytes through unchanged; the others decode first (ill-formed -> U+FFFD).
std::vector<uint8_t> EncodeText(std::string_view utf8, TextEncoding encoding);

}  // namespace rk
