/*
 * Converts text between UTF-8 and UTF-16 and splits a UTF-16 string into styled units, one for
 * each code unit, so that layout can index its results by position in the displayed string. The
 * markup parser keeps a stack of open tags for each kind and stamps the resulting style on the
 * units it passes. Small strict helpers read numbers, colours and placeholder fields; when one
 * refuses, the whole tag is kept as ordinary visible characters. Broken encoding turns into
 * replacement characters instead of stopping the conversion.
 */
#include "engine/text/TextMarkup.h"

#include <array>
#include <cmath>
#include <optional>

#include "engine/Log.h"

namespace rk::engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// A tag longer than this is not a tag: keeps a stray '<' in a long text from scanning it all.
constexpr size_t kMaxTagLength = 128;

// Folds ASCII letters only, which is enough because tag and colour names are ASCII.
char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Only the first argument is folded, so the second must be given in lower case: "Red" matches
// "red", but nothing matches "RED" passed as b.
bool EqualsNoCase(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != char16_t(b[i])) return false;
    return true;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    c = Lower(c);
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// Serves the log message only; units outside ASCII become question marks.
std::string Narrow(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 128 ? char(c) : '?');
    return out;
}

// A positive whole number; nullopt for anything else, with a log line when it only overflows.
std::optional<int> ParseInt(std::u16string_view s) {
    // The length limit also keeps the logged text short. Zero passes here, and the caller rejects
    // it for sizes.
    if (s.empty() || s.size() > 32) return std::nullopt;
    int64_t v = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c - u'0');
        // Checking after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit sum cannot overflow however many digits follow.
        if (v > INT32_MAX) {
            Log::Warning("text: markup number " + Narrow(s) +
                         " is too large; the tag shows as text");
            return std::nullopt;
        }
    }
    return int(v);
}

// A plain decimal number (digits, one optional point, optional leading minus).
std::optional<float> ParseFloat(std::u16string_view s) {
    if (s.empty() || s.size() > 32) return std::nullopt;
    size_t i = 0;
    bool neg = false;
    if (s[0] == u'-') {
        neg = true;
        i = 1;
    }
    // A scale of 0 means the point has not been seen, and after it each digit is worth a tenth of
    // the one before. "2.75" goes 2, then 2.7 at scale 0.1, then 2.75 at 0.01. A second point
    // finds scale nonzero and fails.
    double v = 0, scale = 0;
    bool digits = false;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'.' && scale == 0) {
            scale = 1;
        } else if (c >= u'0' && c <= u'9') {
            digits = true;
            if (scale > 0) {
                scale /= 10;
                v += (c - u'0') * scale;
            } else {
                v = v * 10 + (c - u'0');
            }
        } else {
            return std::nullopt;
        }
    }
    // Refuses input such as "-" or "." that has no digit, as well as magnitudes above ten million.
    if (!digits || v > 1e7) return std::nullopt;
    return float(neg ? -v : v);
}

// A value may stand in matching quotes; anything else around it makes the tag text.
std::u16string_view Unquote(std::u16string_view s) {
    // The length test stops a lone quote from matching itself as both ends. Mismatched quotes stay
    // in the value, and the number or colour parser then rejects them.
    if (s.size() >= 2 && s.front() == s.back() && (s.front() == u'"' || s.front() == u'\''))
        return s.substr(1, s.size() - 2);
    return s;
}

struct Named {
    const char* name;
    Color color;
};

// Names must be lower case for EqualsNoCase. The count has to equal the number of entries: a spare
// slot would hold a null name, which the colour lookup would turn into a string_view.
constexpr std::array<Named, 22> kNamed{{
    {"red", {1, 0, 0, 1}},
    {"green", {0, 128 / 255.0f, 0, 1}},
    {"blue", {0, 0, 1, 1}},
    {"white", {1, 1, 1, 1}},
    {"black", {0, 0, 0, 1}},
    {"yellow", {1, 1, 0, 1}},
    {"cyan", {0, 1, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
    {"grey", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
    {"gray", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
    {"orange", {1, 165 / 255.0f, 0, 1}},
    {"purple", {128 / 255.0f, 0, 128 / 255.0f, 1}},
    {"brown", {165 / 255.0f, 42 / 255.0f, 42 / 255.0f, 1}},
    {"lime", {0, 1, 0, 1}},
    {"navy", {0, 0, 128 / 255.0f, 1}},
    {"teal", {0, 128 / 255.0f, 128 / 255.0f, 1}},
    {"silver", {192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1}},
    {"maroon", {128 / 255.0f, 0, 0, 1}},
    {"olive", {128 / 255.0f, 128 / 255.0f, 0, 1}},
    {"aqua", {0, 1, 1, 1}},
    {"fuchsia", {1, 0, 1, 1}},
    {"clear", {0, 0, 0, 0}},
}};

// kKinds is the count that sizes the stack array, so it must stay last.
enum Kind { kBold, kItalic, kColor, kSize, kKinds };

// Size 0 makes layout use the surrounding text size. Width is a ratio to the height: size 20 and
// width 1.5 advance by 30.
struct Quad {
    float size = 0;
    float width = 1;
};

// Fields of a quad tag after "quad": name=value pairs split by spaces and commas.
std::optional<Quad> ParseQuad(std::u16string_view body) {
    Quad q;
    size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && (body[i] == u' ' || body[i] == u',')) ++i;
        if (i >= body.size()) break;
        // A closing slash counts only when it stands alone at the end, as in "size=20 /". In
        // "size=20/" it belongs to the value, which then fails as a number.
        if (body.substr(i) == u"/") break;
        size_t j = i;
        while (j < body.size() && body[j] != u' ' && body[j] != u',') ++j;
        const std::u16string_view field = body.substr(i, j - i);
        i = j;
        const size_t eq = field.find(u'=');
        if (eq == std::u16string_view::npos) return std::nullopt;
        const std::u16string_view name = field.substr(0, eq);
        const std::u16string_view value = Unquote(field.substr(eq + 1));
        // Every field must hold a number, even those that are ignored below; a material given by
        // name turns the whole tag into text.
        const auto v = ParseFloat(value);
        if (!v) return std::nullopt;
        if (EqualsNoCase(name, "size")) {
            if (*v < 0) return std::nullopt;
            q.size = *v;
        } else if (EqualsNoCase(name, "width")) {
            if (*v < 0) return std::nullopt;
            q.width = *v;
        } else if (EqualsNoCase(name, "height") || EqualsNoCase(name, "x") ||
                   EqualsNoCase(name, "y") || EqualsNoCase(name, "material")) {
            // Texture fields of the placeholder: the box is what layout needs.
        } else {
            return std::nullopt;
        }
    }
    return q;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input: no byte yields more than one UTF-16 unit, and a four-byte sequence
    // yields two.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = uint8_t(s[i]);
        char32_t cp = kReplacement;
        size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else {
            int n = 0;
            // The smallest code point that needs this length. It rejects overlong forms: C0 80
            // decodes to 0, below 0x80.
            char32_t min = 0;
            if ((b & 0xE0) == 0xC0) {
                n = 1, cp = b & 0x1F, min = 0x80;
            } else if ((b & 0xF0) == 0xE0) {
                n = 2, cp = b & 0x0F, min = 0x800;
            } else if ((b & 0xF8) == 0xF0) {
                n = 3, cp = b & 0x07, min = 0x10000;
            }
            // n stays 0 for a stray continuation byte and for F8 to FF, neither of which can start
            // a sequence.
            bool ok = n > 0;
            for (int k = 1; ok && k <= n; ++k) {
                if (i + k >= s.size() || (uint8_t(s[i + k]) & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3F);
            }
            // Surrogate values are refused as well; let through, they would be written as half of
            // a UTF-16 pair.
            if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
            if (ok) {
                // Only a good sequence is skipped whole. After a bad one len stays 1, so the
                // following bytes are read afresh: E2 41 gives a replacement character and then
                // "A".
                len = size_t(n) + 1;
            } else {
                cp = kReplacement;
            }
        }
        if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction into two halves of ten. U+1F600 leaves
            // 0xF600, which gives D83D and DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A high surrogate followed by a low one is joined and consumes both units; a surrogate on
        // its own becomes the replacement character.
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Writes out only on success, so a failed parse leaves the caller's colour as it was.
bool ParseMarkupColor(std::u16string_view t, Color& out) {
    t = Unquote(t);
    if (!t.empty() && t[0] == u'#') {
        const std::u16string_view hex = t.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return false;
        // Alpha starts opaque and is overwritten only by eight digits. "#FF8000" gives bytes 255,
        // 128, 0, 255. The length check above guarantees an even count, so hex[k + 1] is in range.
        uint8_t bytes[4] = {0, 0, 0, 255};
        for (size_t k = 0; k < hex.size(); k += 2) {
            const int hi = HexDigit(hex[k]), lo = HexDigit(hex[k + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes[k / 2] = uint8_t(hi * 16 + lo);
        }
        out = Color(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
        return true;
    }
    for (const Named& n : kNamed)
        if (EqualsNoCase(t, n.name)) {
            out = n.color;
            return true;
        }
    return false;
}

void ParseMarkup(std::u16string_view u, bool richText, std::vector<MarkupUnit>& out) {
    // Sets the length to match the input and clears old units; the writes below use indexes and
    // never resize, so references into out hold.
    out.assign(u.size(), MarkupUnit{});
    // Open tags per kind; the innermost one of each kind applies.
    std::vector<MarkupUnit> stacks[kKinds];
    MarkupUnit style;
    // Rebuilds the style from the stacks, so closing an inner size brings back the outer one. The
    // kinds are independent, which lets tags cross, as in "<b><i></b></i>". Without an open colour
    // the old value stays in style.color, so readers must check hasColor.
    auto restyle = [&] {
        style.bold = !stacks[kBold].empty();
        style.italic = !stacks[kItalic].empty();
        style.hasColor = !stacks[kColor].empty();
        if (style.hasColor) style.color = stacks[kColor].back().color;
        style.size = stacks[kSize].empty() ? 0 : stacks[kSize].back().size;
    };
    size_t i = 0;
    while (i < u.size()) {
        const char16_t c = u[i];
        if (richText && c == u'<') {
            const size_t close = u.find(u'>', i + 1);
            if (close != std::u16string_view::npos && close - i <= kMaxTagLength) {
                const std::u16string_view body = u.substr(i + 1, close - i - 1);
                bool tag = false;
                bool quad = false;
                Quad q;
                const size_t eq = body.find(u'=');
                // Without an equals sign eq is npos and the name is the whole body, hence the npos
                // tests on the colour and size branches.
                const std::u16string_view name = body.substr(0, eq);
                const std::u16string_view value =
                    eq == std::u16string_view::npos ? std::u16string_view{} : body.substr(eq + 1);
                auto closeKind = [&](Kind k) {
                    // A closing tag with nothing open is not a tag and stays visible.
                    if (stacks[k].empty()) return false;
                    stacks[k].pop_back();
                    return true;
                };
                if (EqualsNoCase(body, "b")) {
                    // For bold and italic only the depth matters, so the pushed unit is empty. A
                    // tag left open applies to the end of the text.
                    stacks[kBold].push_back({});
                    tag = true;
                } else if (EqualsNoCase(body, "i")) {
                    stacks[kItalic].push_back({});
                    tag = true;
                } else if (EqualsNoCase(body, "/b")) {
                    tag = closeKind(kBold);
                } else if (EqualsNoCase(body, "/i")) {
                    tag = closeKind(kItalic);
                } else if (EqualsNoCase(body, "/color")) {
                    tag = closeKind(kColor);
                } else if (EqualsNoCase(body, "/size")) {
                    tag = closeKind(kSize);
                } else if (eq != std::u16string_view::npos && EqualsNoCase(name, "color")) {
                    MarkupUnit m;
                    if (ParseMarkupColor(value, m.color)) {
                        stacks[kColor].push_back(m);
                        tag = true;
                    }
                } else if (eq != std::u16string_view::npos && EqualsNoCase(name, "size")) {
                    if (auto n = ParseInt(Unquote(value)); n && *n > 0) {
                        MarkupUnit m;
                        m.size = *n;
                        stacks[kSize].push_back(m);
                        tag = true;
                    }
                } else if (body.size() >= 4 && EqualsNoCase(body.substr(0, 4), "quad") &&
                           (body.size() == 4 || body[4] == u' ' || body[4] == u',' ||
                            body[4] == u'/')) {
                    if (auto parsed = ParseQuad(body.substr(4))) {
                        q = *parsed;
                        tag = quad = true;
                    }
                }
                if (tag) {
                    // The tag's own units carry the style before it changes.
                    for (size_t k = i; k <= close; ++k) {
                        // The copy overwrites the whole unit, so the kind must be set after it.
                        out[k] = style;
                        out[k].kind = UnitKind::Markup;
                    }
                    if (quad) {
                        // Only the first unit becomes the placeholder; the rest of the tag stays
                        // markup, so the box is laid out once.
                        out[i].kind = UnitKind::Quad;
                        out[i].quadSize = q.size;
                        out[i].quadWidth = q.width;
                    }
                    restyle();
                    i = close + 1;
                    continue;
                }
            }
        }
        // A "<" that opens no tag also lands here as a plain glyph. Scanning resumes at the next
        // unit, so in "a < b <b>c" the real tag is still found.
        MarkupUnit& m = out[i];
        m = style;
        if (c == u'\n') {
            m.kind = UnitKind::LineBreak;
        } else if (c == u'\r') {
            // Hiding the carriage return makes "\r\n" a single line break; on its own it shows
            // nothing and breaks nothing.
            m.kind = UnitKind::Markup;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 &&
                   u[i + 1] <= 0xDFFF) {
            m.kind = UnitKind::Glyph;
            // The first unit carries the full code point and so the glyph and its advance; the
            // second only holds its place in the index.
            m.codepoint = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            out[i + 1] = style;
            out[i + 1].kind = UnitKind::LowSurrogate;
            i += 2;
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            m.kind = UnitKind::Glyph;
            // Half a pair still shows as one visible character instead of vanishing.
            m.codepoint = kReplacement;
        } else {
            m.kind = UnitKind::Glyph;
            m.codepoint = c;
        }
        ++i;
    }
}

}  // namespace rk::engine
