// Fonts, the markup parser, the text generator's layout and its one-quad-per-unit rule, and the
// Text graphic on a canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"
#include "engine/text/TextMarkup.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "engine_fixture.h"
#include "support/Golden.h"

namespace rk::engine::test {
namespace {

// A quad is four vertices in a row, so quad 4 starts at vertex 16. Corners 0 and 2 lie diagonally
// opposite; if they share an x or a y, the quad has no width or no height and draws nothing.
bool ZeroArea(const std::vector<Vertex>& v, int quad) {
    const Vertex* q = &v[size_t(quad) * 4];
    return q[0].position.x == q[2].position.x || q[0].position.y == q[2].position.y;
}

// Settings for a box whose pivot is its lower left corner, so positions run from 0 to the extents
// and can be compared without an offset. Fields not set here keep their defaults.
TextGenerationSettings Settings(Vector2 extents, int size = 20) {
    TextGenerationSettings s;
    s.fontSize = size;
    s.generationExtents = extents;
    s.pivot = {0, 0};
    return s;
}

TEST(Font, DefaultFaceIsDejaVuAndAdvancesHinted) {
    const auto& f = Font::Default();
    ASSERT_TRUE(f->valid());
    EXPECT_EQ(f->familyName(), "DejaVu Sans");
    // A whole number, as hinting rounds the advance to full pixels.
    EXPECT_EQ(f->Glyph(U'A', 20).advance, 14.0f);
    // The counter goes up when a glyph is loaded, so an unchanged value after a second identical
    // request proves that it was answered without loading.
    const uint64_t loads = f->glyphLoads();
    f->Glyph(U'A', 20);
    EXPECT_EQ(f->glyphLoads(), loads);  // served from the cache
}

// A face read from bytes has no styled faces of its own: bold and italic are made from the
// outline until SetStyleFace gives it real ones.
TEST(Font, SyntheticStylesUntilAStyleFaceIsGiven) {
    std::string error;
    auto f = Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", &error);
    ASSERT_NE(f, nullptr) << error;
    EXPECT_EQ(f->name(), "DejaVuSerif");
    // Copied, not held by reference, so the synthetic bold can still be compared after the real
    // face has taken its place.
    const GlyphMetrics normal = f->Glyph(U'H', 30);
    const GlyphMetrics bold = f->Glyph(U'H', 30, FontStyle::Bold);
    const GlyphMetrics italic = f->Glyph(U'H', 30, FontStyle::Italic);
    EXPECT_GT(bold.advance, normal.advance);
    EXPECT_GT(bold.width, normal.width);
    EXPECT_EQ(italic.advance, normal.advance);
    EXPECT_GT(italic.width, normal.width) << "slanted";
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", std::ios::binary);
    // The second argument is a default-made iterator, which marks the end of the stream, so the
    // whole file is read.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_TRUE(f->SetStyleFace(FontStyle::Bold, bytes, &error)) << error;
    // Same character, size and style as before, so the synthetic glyph requested earlier must not
    // be handed out again once a face is set.
    const GlyphMetrics real = f->Glyph(U'H', 30, FontStyle::Bold);
    EXPECT_NE(real.advance, bold.advance) << "the face's own bold";
    // The normal style is the font itself and takes no style face. Bytes that are not a font are
    // refused too, and both report it by returning false.
    EXPECT_FALSE(f->SetStyleFace(FontStyle::Normal, bytes, &error));
    EXPECT_FALSE(f->SetStyleFace(FontStyle::Italic, {1, 2}, &error));
}

TEST(Font, UnreadableBytesGiveNullWithError) {
    std::string error;
    EXPECT_EQ(Font::FromBytes({1, 2, 3}, "junk", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Font::FromFile("/nonexistent/x.ttf", &error), nullptr);
}

TEST(TextGenerator, OneQuadPerUnitPlusFinal) {
    TextGenerator g;
    // Thirteen UTF-16 units: a at 0, the opening tag at 1 to 3, b at 4, the closing tag at 5 to 8,
    // the line break at 9, c at 10 and the emoji's two halves at 11 and 12. Quad 13 is the extra
    // one for the caret after the text.
    g.Populate("a<b>b</b>\nc\xF0\x9F\x98\x80", Settings({200, 100}));
    const std::u16string& u = g.displayed();
    ASSERT_EQ(u.size(), 13u);
    // Units that draw nothing still get a quad, so that the quad for unit i can be found at vertex
    // 4 * i without a lookup table.
    ASSERT_EQ(g.vertexCount(), int(u.size() + 1) * 4);
    ASSERT_EQ(g.characterCount(), int(u.size() + 1));
    EXPECT_FALSE(ZeroArea(g.verts(), 0));                              // a
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(ZeroArea(g.verts(), i));  // <b>
    EXPECT_FALSE(ZeroArea(g.verts(), 4));                              // b
    EXPECT_TRUE(ZeroArea(g.verts(), 9));                               // line break
    EXPECT_FALSE(ZeroArea(g.verts(), 11));  // the emoji's first unit draws (as .notdef)
    EXPECT_TRUE(ZeroArea(g.verts(), 12));   // its second unit
    EXPECT_TRUE(ZeroArea(g.verts(), 13));   // the final caret quad
    EXPECT_EQ(g.lineCount(), 2);
    // The line break at 9 belongs to the first line, so the second starts with c at 10.
    EXPECT_EQ(g.lines()[1].startCharIdx, 10);
}

TEST(TextMarkup, Utf8RoundTripAndMalformedBytes) {
    // Characters of one, two, three and four bytes: 10 bytes become 1 + 1 + 1 + 2 = 5 units, the
    // last needing a surrogate pair.
    const std::string s = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
    const std::u16string u = Utf8ToUtf16(s);
    EXPECT_EQ(u.size(), 5u);
    EXPECT_EQ(Utf16ToUtf8(u), s);
    // A byte that cannot start a character gives one replacement, and so does a sequence cut off
    // by the end of the text. The a between them is kept, so decoding picks up again right after a
    // bad byte.
    EXPECT_EQ(Utf8ToUtf16("\xFF"
                          "a\xC3"),
              (std::u16string{0xFFFD, u'a', 0xFFFD}));
    // The three bytes would decode to a surrogate value, which UTF-8 does not allow, and each of
    // them is replaced separately.
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), (std::u16string{0xFFFD, 0xFFFD, 0xFFFD}))
        << "an encoded surrogate is not a character";
}

// Which units of a markup string are tags: 'M' markup, 'Q' a quad's first unit, 'G' a glyph,
// 'L' a line break, 'S' a second surrogate unit.
std::string Kinds(std::string_view text, bool rich = true) {
    std::vector<MarkupUnit> units;
    ParseMarkup(Utf8ToUtf16(text), rich, units);
    std::string out;
    // The kind's number indexes the letters, so their order has to match the order of the UnitKind
    // values. A kind added or moved there needs the same change in this string.
    for (const auto& u : units) out.push_back("GMLSQ"[int(u.kind)]);
    return out;
}

TEST(TextMarkup, TagsAreRecognisedOrShownAsText) {
    struct Case {
        const char* text;
        const char* kinds;
    };
    // One letter for each UTF-16 unit: "<b>x</b>" is three M, one G and four M. A tag that is
    // malformed, unknown or closes nothing turns into glyphs as a whole, so the player of the text
    // sees it. An opening tag needs no closing one. Names are matched in either case, quotes
    // around a colour have to come in pairs, and sizes have to be above 0. A carriage return
    // counts as M, which keeps it from being drawn.
    const Case cases[] = {
        {"<b>x</b>", "MMMGMMMM"},
        {"<B>x</B>", "MMMGMMMM"},
        {"<i>x</i>", "MMMGMMMM"},
        {"<color=#FF0000>x</color>", "MMMMMMMMMMMMMMMGMMMMMMMM"},
        {"<color=#FF000080>x", "MMMMMMMMMMMMMMMMMG"},
        {"<color=red>x", "MMMMMMMMMMMG"},
        {"<size=30>x</size>", "MMMMMMMMMGMMMMMMM"},
        {"<quad size=20 width=1.5>", "QMMMMMMMMMMMMMMMMMMMMMMM"},
        {"<quad Size=30, Width=2>", "QMMMMMMMMMMMMMMMMMMMMMM"},
        {"</b>", "GGGG"},                           // closes nothing
        {"<color=#GG0000>", "GGGGGGGGGGGGGGG"},     // not hex
        {"<color=#FF00>", "GGGGGGGGGGGGG"},         // neither 6 nor 8 digits
        {"<color=#FF0000\">", "GGGGGGGGGGGGGGGG"},  // markup injection
        {"<color=\"#FF0000\">", "MMMMMMMMMMMMMMMMM"},
        {"<color=#FF0000 >", "GGGGGGGGGGGGGGGG"},
        {"<size=0>", "GGGGGGGG"},
        {"<size=99999999999>", "GGGGGGGGGGGGGGGGGG"},  // overflows an int
        {"<size=-3>", "GGGGGGGGG"},
        {"<quad size=20 bogus=1>", "GGGGGGGGGGGGGGGGGGGGGG"},
        {"<quadsize=20>", "GGGGGGGGGGGGG"},
        {"<unknown>", "GGGGGGGGG"},
        {"<b", "GG"},
        {"a\nb\r", "GLGM"},
        {"\xF0\x9F\x98\x80", "GS"},
    };
    for (const Case& c : cases) EXPECT_EQ(Kinds(c.text), c.kinds) << c.text;
    EXPECT_EQ(Kinds("<b>x</b>", false), "GGGGGGGG") << "no rich text: tags are text";
}

TEST(TextMarkup, StylesNestAndCloseInnermostFirst) {
    std::vector<MarkupUnit> u;
    ParseMarkup(Utf8ToUtf16("<color=#FF0000>a<color=#00FF00>b</color>c</color>d"), true, u);
    auto at = [&](char16_t ch) {
        const std::u16string s = Utf8ToUtf16("<color=#FF0000>a<color=#00FF00>b</color>c</color>d");
        return u[s.find(ch, 15)];
    };
    EXPECT_EQ(at(u'a').color.r, 1.0f);
    EXPECT_EQ(at(u'b').color.g, 1.0f);
    EXPECT_EQ(at(u'c').color.r, 1.0f) << "the outer colour again";
    EXPECT_FALSE(at(u'd').hasColor);
    // x is unit 6 and, after the closing tag at 7 to 10, y is unit 11. The closing tag ends the
    // bold although the italic was opened later, and the italic goes on.
    ParseMarkup(Utf8ToUtf16("<b><i>x</b>y"), true, u);
    EXPECT_TRUE(u[6].bold && u[6].italic);
    EXPECT_TRUE(!u[11].bold && u[11].italic);
}

TEST(TextGenerator, NineAlignmentsPlaceTheLine) {
    // One line "Hi" at size 20 in a 200 x 100 rect with its pivot at the lower left.
    struct Case {
        TextAnchor anchor;
        int column;  // 0 left, 1 centre, 2 right
        int row;     // 0 upper, 1 middle, 2 lower
    };
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 0},    {TextAnchor::UpperCenter, 1, 0},
        {TextAnchor::UpperRight, 2, 0},   {TextAnchor::MiddleLeft, 0, 1},
        {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::MiddleRight, 2, 1},
        {TextAnchor::LowerLeft, 0, 2},    {TextAnchor::LowerCenter, 1, 2},
        {TextAnchor::LowerRight, 2, 2},
    };
    // The metrics do not depend on the alignment, so one set serves all nine cases.
    const FontLineMetrics m = Font::Default()->LineMetrics(20);
    for (const Case& c : cases) {
        TextGenerator g;
        TextGenerationSettings s = Settings({200, 100});
        s.textAnchor = c.anchor;
        g.Populate("Hi", s);
        ASSERT_EQ(g.lineCount(), 1);
        const UILineInfo& line = g.lines()[0];
        const float startX = g.characters()[0].cursorPos.x;
        // "Hi" has two characters, so entry 2 is the caret after the text and its x is where the
        // line ends.
        const float endX = g.characters()[2].cursorPos.x;
        // A centred line starts on a whole pixel, hence the rounding; left and right follow
        // directly from the line's width.
        const float expectX = c.column == 0   ? 0
                              : c.column == 1 ? std::round((200 - line.width) / 2)
                                              : 200 - line.width;
        EXPECT_EQ(startX, expectX) << int(c.anchor);
        EXPECT_EQ(endX - startX, line.width);
        // The line height beyond ascent and descent is split evenly above and below, so half of it
        // is added to get from the baseline to the top of the line.
        const float top = line.baseline + m.ascent + (m.lineHeight - m.ascent - m.descent) / 2;
        const float bottom = top - m.lineHeight;
        // The vertical position may be off by a fraction of a pixel. The middle row gets twice the
        // tolerance of the upper and lower rows.
        if (c.row == 0) EXPECT_NEAR(top, 100, 0.5f) << int(c.anchor);
        if (c.row == 1) EXPECT_NEAR((top + bottom) / 2, 50, 1.0f) << int(c.anchor);
        if (c.row == 2) EXPECT_NEAR(bottom, 0, 0.5f) << int(c.anchor);
    }
}

TEST(TextGenerator, WrapBreaksAtSpacesOrInsideLongWords) {
    struct Case {
        const char* text;
        float width;
        HorizontalWrapMode mode;
        std::vector<int> starts;  // first unit of each line
    };
    const float a = Font::Default()->Glyph(U'a', 20).advance;
    const float sp = Font::Default()->Glyph(U' ', 20).advance;
    // The wider of b and c, so that a width of three of them holds either word.
    const float b = std::max(Font::Default()->Glyph(U'b', 20).advance,
                             Font::Default()->Glyph(U'c', 20).advance);
    // A space stays on the line it ends, so "bbb" starts a line at 4 and "ccc" at 8. A word wider
    // than the box is split: 2.5 letters hold two, giving 0, 2, 4. A final line break opens an
    // empty line at 6, past the last unit. Tags take no width but are counted: "<b>aaa</b> " is 11
    // units, so the second line starts at 11. Empty text still has one line.
    const Case cases[] = {
        {"aaa bbb ccc", 1000, HorizontalWrapMode::Wrap, {0}},
        {"aaa bbb ccc", 7 * a + sp, HorizontalWrapMode::Wrap, {0, 8}},
        {"aaa bbb ccc", 3 * b, HorizontalWrapMode::Wrap, {0, 4, 8}},
        {"aaaaaa", 2.5f * a, HorizontalWrapMode::Wrap, {0, 2, 4}},
        {"aaa bbb ccc", 3 * b, HorizontalWrapMode::Overflow, {0}},
        {"aa\nbb\n", 1000, HorizontalWrapMode::Wrap, {0, 3, 6}},
        {"<b>aaa</b> bbb", 4 * a, HorizontalWrapMode::Wrap, {0, 11}},
        {"", 100, HorizontalWrapMode::Wrap, {0}},
    };
    for (const Case& c : cases) {
        TextGenerator g;
        TextGenerationSettings s = Settings({c.width, 1000});
        s.horizontalOverflow = c.mode;
        g.Populate(c.text, s);
        std::vector<int> starts;
        for (const auto& l : g.lines()) starts.push_back(l.startCharIdx);
        EXPECT_EQ(starts, c.starts) << c.text << " in " << c.width;
    }
}

TEST(TextGenerator, TruncateDropsLinesBelowTheRect) {
    const float lh = Font::Default()->LineMetrics(20).lineHeight;
    struct Case {
        float height;
        VerticalWrapMode mode;
        int lines;
    };
    // Truncation keeps whole lines only: room for 2.5 lines shows two, and half a line shows none.
    // In overflow mode the height has no effect on the count.
    const Case cases[] = {
        {lh * 3, VerticalWrapMode::Truncate, 3},    {lh * 2.5f, VerticalWrapMode::Truncate, 2},
        {lh * 0.5f, VerticalWrapMode::Truncate, 0}, {lh * 0.5f, VerticalWrapMode::Overflow, 3},
        {0, VerticalWrapMode::Truncate, 0},
    };
    for (const Case& c : cases) {
        TextGenerator g;
        TextGenerationSettings s = Settings({300, c.height});
        s.verticalOverflow = c.mode;
        g.Populate("one\ntwo\nthree", s);
        EXPECT_EQ(g.lineCount(), c.lines) << c.height;
        // The text has 3 + 1 + 3 + 1 + 5 = 13 units plus the final quad. The count is the same in
        // each case, as cut lines keep their quads and just lose their area.
        ASSERT_EQ(g.vertexCount(), 14 * 4);
        int drawn = 0;
        for (int i = 0; i < 13; ++i) drawn += !ZeroArea(g.verts(), i);
        // Line breaks do not draw, so three lines show 3 + 3 + 5 = 11 letters and two lines show
        // 6.
        const int expect = c.lines == 3 ? 11 : c.lines == 2 ? 6 : 0;
        EXPECT_EQ(drawn, expect) << "cut text draws nothing, height " << c.height;
        // A character on a line that was cut has a negative line number.
        for (int i = 0; i < 13; ++i)
            if (g.characters()[i].line < 0) EXPECT_TRUE(ZeroArea(g.verts(), i));
    }
}

TEST(TextGenerator, BestFitPicksTheLargestSizeThatFits) {
    struct Case {
        const char* text;
        Vector2 box;
        HorizontalWrapMode mode;
        int min, max;
        int expectMin, expectMax;  // the used size lies in this range
    };
    // An upper limit that fits is used as it is, 40 in the first case. When not even the lower
    // limit fits, that limit is used and the text spills over, 12 in a box of 10 by 10. The
    // wrapped case gives a range and not one exact size.
    const Case cases[] = {
        {"JACKPOT", {400, 200}, HorizontalWrapMode::Overflow, 10, 40, 40, 40},
        {"JACKPOT", {60, 40}, HorizontalWrapMode::Overflow, 4, 40, 13, 13},
        {"JACKPOT", {10, 10}, HorizontalWrapMode::Overflow, 12, 40, 12, 12},  // min if none fits
        {"big win big win big win", {100, 100}, HorizontalWrapMode::Wrap, 4, 80, 14, 30},
    };
    for (const Case& c : cases) {
        TextGenerator g;
        TextGenerationSettings s = Settings(c.box);
        s.horizontalOverflow = c.mode;
        s.resizeTextForBestFit = true;
        s.resizeTextMinSize = c.min;
        s.resizeTextMaxSize = c.max;
        g.Populate(c.text, s);
        const int used = g.fontSizeUsedForBestFit();
        EXPECT_GE(used, c.expectMin) << c.text;
        EXPECT_LE(used, c.expectMax) << c.text;
        if (used < c.max) {
            // One size up no longer fits.
            TextGenerator bigger;
            // Measured with best fit switched off, or the size set here would be searched for
            // again. For the 60 by 40 box the used size is 13, so at 14 the text has to be wider
            // than 60 or higher than 40.
            TextGenerationSettings t = s;
            t.resizeTextForBestFit = false;
            t.fontSize = used + 1;
            t.verticalOverflow = VerticalWrapMode::Overflow;
            const float w = bigger.GetPreferredWidth(c.text, t);
            const float h = bigger.GetPreferredHeight(c.text, t);
            EXPECT_TRUE(h > c.box.y || (c.mode == HorizontalWrapMode::Overflow && w > c.box.x) ||
                        c.mode == HorizontalWrapMode::Wrap)
                << c.text;
        }
    }
}

TEST(TextGenerator, RichTextColoursSizesAndStyles) {
    TextGenerator g;
    TextGenerationSettings s = Settings({400, 100});
    // A half-transparent text colour, so that the alpha of a coloured character shows where it
    // came from: the six-digit tag has none of its own.
    s.color = Color(1, 1, 1, 0.5f);
    g.Populate("a<color=#00FF00>a</color><size=40>a</size><b>a</b><i>a</i>", s);
    const auto& v = g.verts();
    auto quad = [&](int i) { return &v[size_t(i) * 4]; };
    EXPECT_EQ(quad(0)->color.g, 1.0f);
    EXPECT_EQ(quad(0)->color.a, 0.5f);
    // Unit indices of the styled letters: the colour tag fills 1 to 15, so its a is at 16. The
    // closing tag ends at 24 and the size tag at 33, giving 34, and the same count gives 45 and
    // 53.
    const int green = 16, big = 34, bold = 45, italic = 53;
    EXPECT_EQ(quad(green)->color.r, 0.0f);
    EXPECT_EQ(quad(green)->color.a, 0.5f) << "a tag colour keeps the text's alpha";
    // Vertices 0 and 1 differ in height, so their distance is the height of the glyph's box. The
    // tag doubles the size from 20 to 40, and the check asks for more than 1.6 times the height.
    const float h0 = quad(0)[1].position.y - quad(0)[0].position.y;
    const float hBig = quad(big)[1].position.y - quad(big)[0].position.y;
    EXPECT_GT(hBig, h0 * 1.6f);
    const float adv = g.characters()[0].charWidth;
    EXPECT_GT(g.characters()[bold].charWidth, adv) << "bold is wider";
    EXPECT_NE(quad(italic)[0].uv.x, quad(0)[0].uv.x) << "italic is its own glyph";
    // Units at the edges of the tags, next to the letters, where an index that is off by one would
    // show up first.
    for (int i : {1, 15, 25, 26, 42, 44, 46, 52}) EXPECT_TRUE(ZeroArea(v, i)) << i;
}

TEST(TextGenerator, QuadPlaceholdersReserveTheirBox) {
    struct Case {
        const char* text;
        float width, height;
    };
    // The width is a ratio of the size: 20 * 1.5 = 30 and 30 * 2 = 60. Without attributes the box
    // takes the font size, 20, and is square.
    const Case cases[] = {
        {"a<quad size=20 width=1.5>b", 30, 20},
        {"a<quad Size=30, Width=2>b", 60, 30},
        {"a<quad>b", 20, 20},
    };
    for (const Case& c : cases) {
        TextGenerator g;
        g.Populate(c.text, Settings({400, 100}));
        const auto& v = g.verts();
        // The tag starts at unit 1, so the quad that carries the box starts at vertex 4; the rest
        // of the tag's units have no area.
        const Vertex* q = &v[4];
        EXPECT_EQ(q[2].position.x - q[0].position.x, c.width) << c.text;
        EXPECT_EQ(q[2].position.y - q[0].position.y, c.height) << c.text;
        EXPECT_EQ(q[0].uv.x, Font::kClearUv.x) << "the box samples nothing";
        // The last unit is b, so the loop stops before it and n - 1 is the character that has to
        // start where the box ends.
        const int n = int(g.displayed().size());
        for (int i = 2; i < n - 1; ++i) EXPECT_TRUE(ZeroArea(v, i)) << c.text << " " << i;
        EXPECT_EQ(g.characters()[n - 1].cursorPos.x, g.characters()[1].cursorPos.x + c.width)
            << "the next character follows the box";
    }
}

TEST(TextGenerator, PreferredSizes) {
    const float lh = Font::Default()->LineMetrics(20).lineHeight;
    const float a = Font::Default()->Glyph(U'A', 20).advance;
    struct Case {
        const char* text;
        float wrapWidth;
        float width, height;
    };
    // The preferred width ignores the wrap width: "AA AA AA" reports all six letters and both
    // spaces. The height does respect it: 5 * a holds two of the words, so the third needs a
    // second line. Empty text and text made of tags alone are still one line high.
    const Case cases[] = {
        {"AAAA", 0, 4 * a, lh},
        {"AA\nAAAA", 0, 4 * a, 2 * lh},
        {"AA AA AA", 5 * a, 6 * a + 2 * Font::Default()->Glyph(U' ', 20).advance, 2 * lh},
        {"", 0, 0, lh},
        {"<b></b>", 0, 0, lh},
    };
    for (const Case& c : cases) {
        TextGenerator g;
        TextGenerationSettings s = Settings({c.wrapWidth, 0});
        // A wrap width of 0 stands for no limit in this table, so wrapping is turned off;
        // otherwise the text would be wrapped into a box without width.
        if (c.wrapWidth == 0) s.horizontalOverflow = HorizontalWrapMode::Overflow;
        EXPECT_EQ(g.GetPreferredWidth(c.text, s), c.width) << c.text;
        EXPECT_EQ(g.GetPreferredHeight(c.text, s), c.height) << c.text;
    }
}

TEST(TextGenerator, ControlCharactersDrawNothingAndTabsAdvanceFourSpaces) {
    TextGenerator g;
    // The literal is split after the escape because c is a hexadecimal digit and would be read as
    // a part of it. The units are a, tab, b, escape and c at 0 to 4.
    g.Populate(
        "a\tb\x1b"
        "c",
        Settings({400, 100}));
    const float sp = Font::Default()->Glyph(U' ', 20).advance;
    // The tab is unit 1, so the distance from its start to that of b is its advance.
    EXPECT_EQ(g.characters()[2].cursorPos.x - g.characters()[1].cursorPos.x, 4 * sp);
    EXPECT_TRUE(ZeroArea(g.verts(), 1));
    EXPECT_TRUE(ZeroArea(g.verts(), 3)) << "an escape is no .notdef box";
    // The escape has no advance either, so c starts exactly where the escape does.
    EXPECT_EQ(g.characters()[4].cursorPos.x, g.characters()[3].cursorPos.x);
}

// Random markup: tags (good, bad, unbalanced), line breaks, spaces, accents, CJK, emoji
// (surrogate pairs), placeholders, at random wrap widths, alignments and overflow modes.
TEST(TextGenerator, QuadRuleHoldsOverRandomMarkup) {
    // Good and bad tags, closing tags and bare angle brackets are separate pieces, so joining them
    // at random also gives unbalanced nesting and tags that run into each other.
    const char* pieces[] = {
        "a",
        "W",
        "g",
        " ",
        "  ",
        "\n",
        "\r\n",
        "<b>",
        "</b>",
        "<i>",
        "</i>",
        "<color=#ff0000>",
        "<color=#12345678>",
        "<color=blue>",
        "</color>",
        "<size=30>",
        "<size=8>",
        "</size>",
        "<quad size=20 width=1.5>",
        "<quad Size=16, Width=2>",
        "<bogus>",
        "<color=nope>",
        "<",
        ">",
        "</size>",
        "\xF0\x9F\x98\x80",
        "\xF0\x9F\x8E\xB0",
        "\xC3\xA9",
        "\xE4\xB8\xAD",
        "\xFF",
        "\t",
        "\x1b",
        "word",
        "longerword",
        "<size=99999999999>",
        "<quad>",
    };
    // A fixed seed gives the same texts in each run, as the standard defines the numbers this
    // generator yields. The draws use the remainder and not the library's distributions, whose
    // results may differ between implementations, so a failing text can be reproduced.
    std::mt19937 rng(1234);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        // Zero pieces are possible, so empty text is covered too, and the extents below can also
        // be 0.
        const int count = int(rng() % 40);
        for (int k = 0; k < count; ++k) text += pieces[rng() % std::size(pieces)];
        TextGenerationSettings s = Settings({float(rng() % 300), float(rng() % 120)});
        s.fontSize = 6 + int(rng() % 30);
        // The casts rely on the enumerators being numbered from 0 without gaps: nine anchors and
        // two modes on each axis.
        s.textAnchor = TextAnchor(rng() % 9);
        s.horizontalOverflow = HorizontalWrapMode(rng() % 2);
        s.verticalOverflow = VerticalWrapMode(rng() % 2);
        s.resizeTextForBestFit = rng() % 5 == 0;
        s.richText = rng() % 8 != 0;
        s.lineSpacing = 0.5f + float(rng() % 4) * 0.5f;
        s.pivot = {float(rng() % 3) * 0.5f, float(rng() % 3) * 0.5f};
        TextGenerator g;
        g.Populate(text, s);
        const std::u16string u = Utf8ToUtf16(text);
        SCOPED_TRACE(text);
        // The sizes are asserted before the loop, because it indexes quads, units and characters
        // by position and would read past their ends if one were short.
        ASSERT_EQ(g.displayed(), u);
        ASSERT_EQ(g.vertexCount(), int(u.size() + 1) * 4);
        ASSERT_EQ(g.characterCount(), int(u.size() + 1));
        EXPECT_TRUE(ZeroArea(g.verts(), int(u.size()))) << "the final quad";
        for (size_t i = 0; i < u.size(); ++i) {
            const MarkupUnit& m = g.units()[i];
            const bool zero = ZeroArea(g.verts(), int(i));
            if (m.kind == UnitKind::Markup || m.kind == UnitKind::LineBreak ||
                m.kind == UnitKind::LowSurrogate || g.characters()[i].line < 0)
                EXPECT_TRUE(zero) << "unit " << i;
            // Checked in both directions: a character marked visible has area, and one that is not
            // has none.
            EXPECT_EQ(!zero, g.characters()[i].visible) << "unit " << i;
            // With rich text off, angle brackets are ordinary glyphs. The carriage return is the
            // one unit that still counts as markup.
            if (!s.richText) EXPECT_TRUE(m.kind != UnitKind::Markup || u[i] == u'\r');
        }
        // Lines cover the kept units in order without gaps.
        int next = 0;
        // endCharIdx is one past a line's last unit, so it has to equal the start of the next
        // line, beginning at 0. The end of the last line is not compared with the text's length,
        // as truncation may have dropped lines after it.
        for (const UILineInfo& l : g.lines()) {
            EXPECT_EQ(l.startCharIdx, next);
            next = l.endCharIdx;
        }
    }
}

// Puts labels on a canvas, so the tests cover the path from the Text component through the
// generator to its mesh and, with a renderer, to pixels.
class TextUiTest : public EngineTest {
protected:
    void SetUp() override { engine.GetScreen().SetResolution(160, 96); }
    // The screen target is static, so it is reset to keep a target from one test out of the next.
    void TearDown() override { Graphics::SetScreenTarget(nullptr); }

    // The underscore matters: a member named Canvas would hide the class that AddComponent names
    // inside this fixture.
    SceneObject* Canvas_() {
        SceneObject* root = SceneObject::Create("Canvas", nullptr, true);
        root->AddComponent<Canvas>();
        return root;
    }
    // Places the label by its anchored position and size. No font is set, so the default one is
    // used unless the test gives another.
    Text* Label(Transform* parent, const char* s, Vector2 pos, Vector2 size, TextAnchor anchor,
                int fontSize = 12) {
        SceneObject* o = SceneObject::Create("label", parent, true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        auto* t = o->AddComponent<Text>();
        t->SetText(s);
        t->SetFontSize(fontSize);
        t->SetAlignment(anchor);
        return t;
    }
};

TEST_F(TextUiTest, MeshHasOneQuadPerUnitWithoutTheCaret) {
    SceneObject* root = Canvas_();
    Text* t = Label(root->transform(), "ab<b>c</b>", {0, 0}, {100, 40}, TextAnchor::MiddleCenter);
    root->GetComponent<Canvas>()->RebuildGraphics();
    // The text has 2 + 3 + 1 + 4 = 10 units, and the tags keep their empty quads in the mesh. The
    // generator's eleventh quad, for the caret, is left out.
    EXPECT_EQ(t->mesh().currentVertCount(), 10 * 4);
    EXPECT_EQ(t->mesh().currentIndexCount(), 10 * 6);
    EXPECT_EQ(t->mainTexture(), Font::Default()->texture());
    // Compared after a second pass over an unchanged canvas, to show that the pass skips a clean
    // text and does not build it again.
    const int rebuilds = t->rebuildCount();
    root->GetComponent<Canvas>()->RebuildGraphics();
    EXPECT_EQ(t->rebuildCount(), rebuilds) << "a clean text is not rebuilt";
    t->SetText("ab<b>c</b>");
    EXPECT_FALSE(t->IsDirty()) << "the same text changes nothing";
    // A negative size is stored as 0, and size 0 leaves the mesh empty, without even quads that
    // have no area.
    t->SetFontSize(-4);
    EXPECT_EQ(t->fontSize(), 0);
    root->GetComponent<Canvas>()->RebuildGraphics();
    EXPECT_EQ(t->mesh().currentVertCount(), 0) << "size 0 draws nothing";
}

// A content-size fitter sizes the rect to the text's preferred width and height.
TEST_F(TextUiTest, ContentSizeFitterReadsPreferredSizes) {
    SceneObject* root = Canvas_();
    Text* t = Label(root->transform(), "AAAA", {0, 0}, {10, 10}, TextAnchor::UpperLeft, 20);
    // With wrapping off the width is that of the longest line and does not depend on the 10 by 10
    // box that the label starts with.
    t->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    auto* fitter = t->sceneObject()->AddComponent<ContentSizeFitter>();
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    root->GetComponent<Canvas>()->RebuildGraphics();
    const float a = Font::Default()->Glyph(U'A', 20).advance;
    const float lh = Font::Default()->LineMetrics(20).lineHeight;
    EXPECT_EQ(t->rectTransform()->rect().width, 4 * a);
    EXPECT_EQ(t->rectTransform()->rect().height, lh);
    // The longest line now has six letters and there are two lines, so both sizes have to change.
    // The second pass has to notice the new text without the fitter being touched.
    t->SetText("AAAAAA\nA");
    root->GetComponent<Canvas>()->RebuildGraphics();
    EXPECT_EQ(t->rectTransform()->rect().width, 6 * a) << "a new text is laid out again";
    EXPECT_EQ(t->rectTransform()->rect().height, 2 * lh);
}

// Regression: a text kept its old texture coordinates after another text grew the shared atlas,
// so it drew pieces of the wrong glyphs.
TEST_F(TextUiTest, AtlasGrowthRebuildsTextsThatSampleIt) {
    std::string error;
    // Loaded separately from the default font, so its glyph page has not been grown by other
    // tests.
    auto font = Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", &error);
    ASSERT_NE(font, nullptr) << error;
    SceneObject* root = Canvas_();
    // Created before the big label in the same canvas. Growing the page changes the coordinates of
    // glyphs already on it, so a mesh built earlier in the pass has to be built again.
    Text* small = Label(root->transform(), "x", {0, 0}, {100, 40}, TextAnchor::MiddleCenter);
    small->SetFont(font);
    Text* big = Label(root->transform(), "ABCDEFGHIJKLMNOP", {0, 0}, {2000, 400},
                      TextAnchor::MiddleCenter, 120);
    big->SetFont(font);
    // Read before the rebuild, since that is when the big glyphs are loaded.
    const int side = font->texture()->width();
    root->GetComponent<Canvas>()->RebuildGraphics();
    EXPECT_GT(font->texture()->width(), side) << "the big glyphs grew the page";
    EXPECT_FALSE(small->NeedsRebuild());
    // Asked for after the growth, so these are the coordinates that hold for the larger page.
    // Vertex 0 is the corner with the smallest u and v, and the values have to match exactly.
    const GlyphMetrics& x = font->Glyph(U'x', 12);
    Vertex v;
    ASSERT_TRUE(small->mesh().GetVertex(0, v));
    EXPECT_EQ(v.uv.x, x.uv.xMin());
    EXPECT_EQ(v.uv.y, x.uv.yMin());
}

// Three labels: upper-left plain, a centred wrapped sentence, lower-right rich text (red, bold,
// italic, a bigger size) on a dark backdrop.
TEST_F(TextUiTest, GoldenSamples) {
    FrameRenderer renderer(engine);
    SceneObject* root = Canvas_();
    {
        // The backdrop is the canvas's first child and as large as the screen set in SetUp, so the
        // picture has a known colour wherever no glyph is drawn.
        SceneObject* bg = SceneObject::Create("bg", root->transform(), true);
        auto* rt = dynamic_cast<RectTransform*>(bg->transform());
        rt->SetSizeDelta({160, 96});
        bg->AddComponent<Image>()->SetColor({0.1f, 0.12f, 0.2f, 1});
    }
    Label(root->transform(), "Top left", {0, 0}, {156, 92}, TextAnchor::UpperLeft);
    Label(root->transform(), "wrapped in the middle of the box", {0, 0}, {90, 60},
          TextAnchor::MiddleCenter);
    Label(root->transform(), "<color=#ff4040>red</color> <b>bold</b> <i>it</i> <size=16>B</size>",
          {0, 0}, {156, 92}, TextAnchor::LowerRight);
    // Asks for a render of the frame that follows, and Compose then delivers the picture of it.
    // The null check has to be fatal because the comparison dereferences the picture.
    engine.RequestRender();
    Frames(1);
    auto shot = renderer.Compose();
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(rk::test::MatchesGolden(*shot, "text_samples"));
}

}  // namespace
}  // namespace rk::engine::test
