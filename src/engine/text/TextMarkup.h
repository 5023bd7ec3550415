#pragma once
// Rich-text markup: <b>, <i>, <color=#RRGGBB>, <color=#RRGGBBAA> or a colour name, <size=N>, their
// closing tags, and the placeholder <quad size=N width=W> (fields split by spaces or commas,
// names in any case). A tag that is unknown, malformed or closes nothing open stays text. The
// parse keeps every UTF-16 unit of the input and says what each one is. Pure functions.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace rk::engine {

enum class UnitKind : uint8_t {
    Glyph = 0,         // a character drawn from the font (its first unit when a pair)
    Markup = 1,        // part of a tag
    LineBreak = 2,     // \n (a \r is markup-like: hidden, no line)
    LowSurrogate = 3,  // second unit of a surrogate pair
    Quad = 4,          // first unit of a <quad> tag: the placeholder's visible box
};

struct MarkupUnit {
    UnitKind kind = UnitKind::Glyph;
    char32_t codepoint = 0;  // Glyph: the character (U+FFFD for a lone surrogate)
    int size = 0;            // from <size>; 0 means the text's own size
    bool bold = false;
    bool italic = false;
    bool hasColor = false;
    Color color;
    float quadSize = 0;  // Quad: its height (0: the current size) and width over height
    float quadWidth = 1;
};

// UTF-8 to UTF-16; each byte of a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Classifies every unit of `units`; without `richText` no tag is recognised.
void ParseMarkup(std::u16string_view units, bool richText, std::vector<MarkupUnit>& out);

// "#RRGGBB", "#RRGGBBAA" or a colour name (red, green, blue, white, black, yellow, cyan, magenta,
// grey/gray, orange, purple, brown, lime, navy, teal, silver, maroon, olive, aqua, clear).
bool ParseMarkupColor(std::u16string_view text, Color& out);

}  // namespace rk::engine
