/*
 * Converts between encoded bytes and the UTF-8 text used inside the program. DecodeText picks a
 * decoder by the leading byte order mark and falls back to UTF-8; EncodeText goes the other way
 * for a chosen encoding. NextUtf8 and AppendUtf8 are the shared steps that read and write one code
 * point. Ill-formed input does not fail: decoding puts U+FFFD in its place.
 */
#include "io/TextCodec.h"

#include <algorithm>
#include <cctype>

#include "engine/AsciiCase.h"

namespace rk {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Does not check its argument: callers pass only code points up to 0x10FFFF that are not
// surrogates. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One code point from UTF-8 at i (advanced). An ill-formed sequence gives U+FFFD with `bad` set
// and consumes its maximal well-formed prefix (at least one byte), as Unicode recommends.
char32_t NextUtf8(std::span<const uint8_t> s, size_t& i, bool& bad) {
    // The caller must make sure that i is inside the span.
    uint8_t b = s[i];
    bad = false;
    if (b < 0x80) {
        ++i;
        return b;
    }
    int len;
    char32_t c;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of ASCII. They end in
    // the last branch, like stray continuation bytes and F5 to FF.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, c = b & 0x0F;
        // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
        // encode a surrogate.
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, c = b & 0x07;
        // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
        // 0x10FFFF.
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        ++i;
        bad = true;
        return kReplacement;
    }
    size_t j = i + 1;
    for (int k = 1; k < len; ++k, ++j) {
        uint8_t min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
        if (j >= s.size() || s[j] < min || s[j] > max) {
            // The offending byte is not consumed and is read again as a new start: E2 82 41 gives
            // one U+FFFD and then "A".
            i = j;
            bad = true;
            return kReplacement;
        }
        c = (c << 6) | (s[j] & 0x3F);
    }
    i = j;
    return c;
}

std::string DecodeUtf16(std::span<const uint8_t> s, bool bigEndian) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    // Reads two bytes, so the caller must have checked that at + 1 is inside the span.
    auto unit = [&](size_t at) -> char32_t {
        return bigEndian ? (s[at] << 8) | s[at + 1] : s[at] | (s[at + 1] << 8);
    };
    while (i + 1 < s.size()) {
        char32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < s.size()) {
                char32_t low = unit(i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += 2;
                    // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                    AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            // Only the high surrogate is replaced. The unit after it was looked at but not
            // consumed, so the next round decodes it on its own.
            AppendUtf8(out, kReplacement);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    if (i < s.size()) AppendUtf8(out, kReplacement);  // a lone trailing byte
    return out;
}

std::string DecodeUtf32(std::span<const uint8_t> s, bool bigEndian) {
    std::string out;
    out.reserve(s.size() / 2);
    size_t i = 0;
    for (; i + 3 < s.size(); i += 4) {
        // The top byte is widened to char32_t before the shift by 24, since as an int a value of
        // 0x80 or more would reach the sign bit.
        char32_t c = bigEndian
                         ? (char32_t(s[i]) << 24) | (s[i + 1] << 16) | (s[i + 2] << 8) | s[i + 3]
                         : s[i] | (s[i + 1] << 8) | (s[i + 2] << 16) | (char32_t(s[i + 3]) << 24);
        // Surrogates and values above 0x10FFFF are not characters and would make the UTF-8 output
        // ill-formed.
        AppendUtf8(out, (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? kReplacement : c);
    }
    // One to three leftover bytes give a single replacement character.
    if (i < s.size()) AppendUtf8(out, kReplacement);
    return out;
}

bool StartsWith(std::span<const uint8_t> s, std::initializer_list<uint8_t> mark) {
    return s.size() >= mark.size() && std::equal(mark.begin(), mark.end(), s.begin());
}

}  // namespace

std::optional<TextEncoding> TextEncodingByName(std::string_view name) {
    // Only ASCII case is ignored; otherwise the name must match a table entry exactly. "UTF-16"
    // gives Utf16LE, while "utf_8" gives no value.
    std::string n = engine::AsciiLower(name);
    static const std::pair<const char*, TextEncoding> kNames[] = {
        {"utf-8", TextEncoding::Utf8},        {"utf8", TextEncoding::Utf8},
        {"utf-8-bom", TextEncoding::Utf8Bom}, {"utf-16", TextEncoding::Utf16LE},
        {"utf-16le", TextEncoding::Utf16LE},  {"unicode", TextEncoding::Utf16LE},
        {"utf-16be", TextEncoding::Utf16BE},  {"utf-32", TextEncoding::Utf32LE},
        {"utf-32le", TextEncoding::Utf32LE},  {"ascii", TextEncoding::Ascii},
        {"us-ascii", TextEncoding::Ascii},    {"latin1", TextEncoding::Latin1},
        {"iso-8859-1", TextEncoding::Latin1},
    };
    for (auto& [key, value] : kNames)
        if (n == key) return value;
    return std::nullopt;
}

std::string Utf8Repair(std::span<const uint8_t> bytes) {
    // Fast path: most texts are valid, so copy runs of ASCII directly.
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t start = i;
        while (i < bytes.size() && bytes[i] < 0x80) ++i;
        out.append(reinterpret_cast<const char*>(bytes.data()) + start, i - start);
        if (i >= bytes.size()) break;
        size_t at = i;
        bool bad = false;
        // Called only to check the sequence and move i past it. A valid sequence is then copied
        // from its original bytes, so the decoded value is not needed.
        NextUtf8(bytes, i, bad);
        if (bad)
            AppendUtf8(out, kReplacement);
        else
            out.append(reinterpret_cast<const char*>(bytes.data()) + at, i - at);
    }
    return out;
}

std::string DecodeText(std::span<const uint8_t> bytes) {
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) return Utf8Repair(bytes.subspan(3));
    // The four-byte mark must be tested before the two-byte FF FE below, which is its beginning;
    // in the other order UTF-32 text would be decoded as UTF-16.
    if (StartsWith(bytes, {0xFF, 0xFE, 0x00, 0x00})) return DecodeUtf32(bytes.subspan(4), false);
    if (StartsWith(bytes, {0x00, 0x00, 0xFE, 0xFF})) return DecodeUtf32(bytes.subspan(4), true);
    if (StartsWith(bytes, {0xFF, 0xFE})) return DecodeUtf16(bytes.subspan(2), false);
    if (StartsWith(bytes, {0xFE, 0xFF})) return DecodeUtf16(bytes.subspan(2), true);
    // Without a mark the bytes are taken as UTF-8, so text in a one-byte encoding gets U+FFFD
    // where its upper bytes do not form valid sequences.
    return Utf8Repair(bytes);
}

std::vector<uint8_t> EncodeText(std::string_view utf8, TextEncoding encoding) {
    auto src = std::span(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
    std::vector<uint8_t> out;
    // Feeds emit one code point at a time. The bad flag can be ignored because an ill-formed
    // sequence already arrives as U+FFFD.
    auto each = [&](auto&& emit) {
        size_t i = 0;
        bool bad = false;
        while (i < src.size()) emit(NextUtf8(src, i, bad));
    };
    switch (encoding) {
        case TextEncoding::Utf8Bom:
        case TextEncoding::Utf8:
            // The text is UTF-8 already; its bytes go out as they are.
            out.reserve(src.size() + 3);
            if (encoding == TextEncoding::Utf8Bom) {
                for (uint8_t b : {0xEF, 0xBB, 0xBF}) out.push_back(b);
            }
            for (uint8_t b : src) out.push_back(b);
            break;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE: {
            bool be = encoding == TextEncoding::Utf16BE;
            auto put = [&](char32_t u) {
                if (be) {
                    out.push_back(static_cast<uint8_t>(u >> 8));
                    out.push_back(static_cast<uint8_t>(u));
                } else {
                    out.push_back(static_cast<uint8_t>(u));
                    out.push_back(static_cast<uint8_t>(u >> 8));
                }
            };
            // Written through put, the mark comes out as FF FE or FE FF to match the byte order.
            // Even an empty text therefore gives two bytes.
            put(0xFEFF);
            each([&](char32_t c) {
                if (c >= 0x10000) {
                    // Code points above 0xFFFF need two units: for U+1F600 the rest is 0xF600,
                    // whose upper bits give D83D and whose lower ten bits give DE00.
                    put(0xD800 + ((c - 0x10000) >> 10));
                    put(0xDC00 + ((c - 0x10000) & 0x3FF));
                } else {
                    put(c);
                }
            });
            break;
        }
        case TextEncoding::Utf32LE:
            for (uint8_t b : {0xFF, 0xFE, 0x00, 0x00}) out.push_back(b);
            each([&](char32_t c) {
                // Lowest byte first, so U+20AC becomes AC 20 00 00.
                for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(c >> (8 * k)));
            });
            break;
        case TextEncoding::Ascii:
            // The substitute stands for a whole code point, not a byte: U+00E9, two bytes in
            // UTF-8, becomes one "?".
            each([&](char32_t c) { out.push_back(c < 0x80 ? static_cast<uint8_t>(c) : '?'); });
            break;
        case TextEncoding::Latin1:
            // Latin-1 codes equal the first 256 code points, so U+00E9 goes out as the byte E9.
            each([&](char32_t c) { out.push_back(c < 0x100 ? static_cast<uint8_t>(c) : '?'); });
            break;
    }
    return out;
}

}  // namespace rk
