/*
 * Checks the text codec on raw bytes: repair of ill-formed UTF-8, decoding by byte order mark,
 * encoding, and lookup of encodings by name. Decoded results are compared as UTF-8, with kR
 * wherever input could not be decoded.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/TextCodec.h"

namespace rk {
namespace {

// The view owns nothing, so the string must outlive it; a temporary lasts until the end of the
// full expression.
std::span<const uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

const std::string kR = "\xEF\xBF\xBD";  // U+FFFD

TEST(TextCodec, Utf8RepairKeepsWellFormedTextAndReplacesEachIllFormedPart) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"\xc3\xa9\xe4\xb8\x96\xf0\x9f\x98\x80", "\xc3\xa9\xe4\xb8\x96\xf0\x9f\x98\x80"},
        {kR, kR},  // a real U+FFFD stays one
        {"a\xff"
         "b",
         "a" + kR + "b"},  // a byte that never starts a sequence
        {"\xc3", kR},      // truncated at the end
        {"\xe4\xb8"
         "x",
         kR + "x"},                               // truncated prefix is one replacement
        {"\xc0\xaf", kR + kR},                    // overlong form
        {"\xe0\x80\xaf", kR + kR + kR},           // overlong three-byte form
        {"\xed\xa0\x80", kR + kR + kR},           // a surrogate
        {"\xf4\x90\x80\x80", kR + kR + kR + kR},  // past U+10FFFF
        {"\x80", kR},                             // a lone continuation byte
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Utf8Repair(Span(in)), out) << in;
}

TEST(TextCodec, DecodesOddLengthsAndLoneSurrogatesSafely) {
    // The explicit lengths keep the embedded zeros. Here the odd last byte becomes one
    // replacement.
    EXPECT_EQ(DecodeText(Span(std::string("\xFF\xFEh\0i", 5))), "h" + kR);
    EXPECT_EQ(DecodeText(Span(std::string("\xFF\xFE\x00\xD8", 4))), kR) << "lone high surrogate";
    // The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600.
    EXPECT_EQ(DecodeText(Span(std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6))), "\xf0\x9f\x98\x80");
    // FF FE 00 00 is taken as the UTF-32 mark, so the next four bytes form the single value
    // 0x110000.
    EXPECT_EQ(DecodeText(Span(std::string("\xFF\xFE\0\0\0\0\x11\0", 8))), kR) << "past U+10FFFF";
}

TEST(TextCodec, EncodingNames) {
    // Names match without regard to case.
    EXPECT_EQ(TextEncodingByName("UTF-8"), TextEncoding::Utf8);
    EXPECT_EQ(TextEncodingByName("unicode"), TextEncoding::Utf16LE);
    EXPECT_EQ(TextEncodingByName("utf-16BE"), TextEncoding::Utf16BE);
    EXPECT_EQ(TextEncodingByName("iso-8859-1"), TextEncoding::Latin1);
    EXPECT_EQ(TextEncodingByName("ebcdic"), std::nullopt);
    auto astral = EncodeText("\xf0\x9f\x98\x80", TextEncoding::Utf16LE);
    EXPECT_EQ(std::string(astral.begin(), astral.end()),
              std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6));
}

}  // namespace
}  // namespace rk
