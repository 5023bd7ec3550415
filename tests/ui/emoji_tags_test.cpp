// Emoji text's inline tags: records built from tag fields, the rewritten text and its keys,
// refused tags, and the tags that must stay text.
#include "ui/EmojiTagData.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace rk {
namespace {

using EmojiText::EmojiTagData;
using EmojiText::EmojiTagType;

struct TagCase {
    const char* param;
    int size;
    EmojiTagType type;
    int id;
    const char* populate;
    float width, height;
};

TEST(EmojiTagsTest, RecordsFromTagFields) {
    const TagCase cases[] = {
        {"2,17", 30, EmojiTagType::emoji, 17, "<quad Size=30 Width=1.5>", 45, 45},
        {"3,5", 30, EmojiTagType::button, 5, "<quad Size=30, Width=2>", 60, 30},
        {"1,3", 20, EmojiTagType::icon, 3, "<quad Size=20 Width=1.5>", 30, 30},
        {"4,Open,FFCC00FF", 30, EmojiTagType::hyperlink, 0, "<color=#FFCC00FF>Open</color>", 0, 0},
        {"4,go,ff0000", 20, EmojiTagType::hyperlink, 0, "<color=#ff0000>go</color>", 0, 0},
        {" 1 , -7 ,extra", 10, EmojiTagType::icon, -7, "<quad Size=10 Width=1.5>", 15, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        EmojiTagData tag(c.param, c.size);
        EXPECT_EQ(tag.Type, c.type);
        EXPECT_EQ(tag.Id, c.id);
        EXPECT_EQ(tag.PopulateText, c.populate);
        EXPECT_EQ(tag.Length, static_cast<int>(std::string(c.populate).size()));
        EXPECT_EQ(tag.Width, c.width);
        EXPECT_EQ(tag.Height, c.height);
        EXPECT_EQ(tag.Size, c.size);
        EXPECT_EQ(tag.UseQuad(), c.type != EmojiTagType::hyperlink);
        EXPECT_FALSE(tag.Valid);
    }
    EXPECT_EQ(EmojiTagData::ICON_SCALE, 1.5f);
    EXPECT_EQ(EmojiTagData::EMOJI_SCALE, 1.5f);
    EXPECT_EQ(EmojiTagData::BUTTON_SCALE, 2.0f);
}

TEST(EmojiTagsTest, StartPositionAndIndices) {
    EmojiTagData button("3,5", 30);
    button.SetStartPosition({10, 100, 4});
    EXPECT_EQ(button.StartPosition, engine::Vector3(10, 98, 4)) << "2 below";
    EmojiTagData icon("1,5", 30);
    icon.SetStartPosition({10, 100, 0});
    EXPECT_EQ(icon.StartPosition.y, 90.5f) << "9.5 below";
    icon.SetStartIndex(7);
    EXPECT_EQ(icon.StartIndex(), 7);
    EXPECT_EQ(icon.GetEndIndex(), 7 + 24);
}

TEST(EmojiTagsTest, BoundsAreMadeOnFirstUse) {
    EmojiTagData link("4,a,FFFFFF", 20);
    EXPECT_FALSE(link.boundList().has_value());
    link.ClearBound();
    EXPECT_FALSE(link.boundList().has_value());
    link.AddBound({1, 2, 3, 4});
    link.AddBound({5, 6, 7, 8});
    ASSERT_TRUE(link.boundList().has_value());
    EXPECT_EQ(link.boundList()->size(), 2u);
    EXPECT_EQ((*link.boundList())[1], engine::Vector4(5, 6, 7, 8));
    link.ClearBound();
    EXPECT_TRUE(link.boundList()->empty());
}

TEST(EmojiTagsTest, InvalidTagsAreErrors) {
    const char* bad[] = {"x,1", "",    "1",    "1,", "1,abc", "3,1.5", "4,text",
                         "0,1", "5,1", "-1,2", "4",  "+,1",   "--1,2"};
    for (const char* param : bad) {
        EXPECT_THROW(EmojiTagData(param, 20), std::invalid_argument) << param;
        if (!*param) continue;  // "<t=>" is not a tag at all
        std::vector<EmojiTagData> tags;
        EXPECT_THROW(EmojiText::ParseTags(std::string("a<t=") + param + ">b", 20, tags),
                     std::invalid_argument)
            << param;
    }
}

struct ParseCase {
    const char* source;
    int size;
    const char* displayed;
    std::vector<int> keys;
};

TEST(EmojiTagsTest, ParseRewritesTagsAndKeysThemByDisplayedIndex) {
    const ParseCase cases[] = {
        {"a<t=1,3>b<t=4,go,FF0000FF>",
         20,
         "a<quad Size=20 Width=1.5>b<color=#FF0000FF>go</color>",
         {1, 26}},
        {"no tags here", 20, "no tags here", {}},
        {"<t=>", 20, "<t=>", {}},  // nothing after '=' is not a tag
        {"<t=3,5>", 30, "<quad Size=30, Width=2>", {0}},
        {"<t=4,Open,FFCC00FF><t=2,17>",
         30,
         "<color=#FFCC00FF>Open</color><quad Size=30 Width=1.5>",
         {0, 29}},
        // Keys count UTF-16 units: "é" is one, "😀" two.
        {"é😀<t=1,1>", 10, "é😀<quad Size=10 Width=1.5>", {3}},
        // The dot matches line breaks: the id field may not hold one, the link text may.
        {"x\n<t=4,a\nb,00FF00>", 10, "x\n<color=#00FF00>a\nb</color>", {2}},
        {"<t=1,2>tail", 10, "<quad Size=10 Width=1.5>tail", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<EmojiTagData> tags;
        EXPECT_EQ(EmojiText::ParseTags(c.source, c.size, tags), c.displayed);
        std::vector<int> keys;
        for (const auto& t : tags) keys.push_back(t.StartIndex());
        EXPECT_EQ(keys, c.keys);
    }
}

// Chat lines come from other players: a colour that is not plain hex would be copied into the
// markup (a "colour" of `FF0000<size=90` opens a size tag), so such a tag stays as typed.
TEST(EmojiTagsTest, HyperlinkColourThatIsNotSixOrEightHexDigitsStaysText) {
    test::LogCapture log;
    const char* colours[] = {"red",     "FF00",    "FF00000",        "FF0000FFF", "GG0000",
                             "#FF0000", "FF0000 ", "FF0000<size=90", "FF0000 <b", ""};
    for (const char* colour : colours) {
        const std::string source = std::string("hi <t=4,link,") + colour + "> there";
        std::vector<EmojiTagData> tags;
        EXPECT_EQ(EmojiText::ParseTags(source, 20, tags), source) << colour;
        EXPECT_TRUE(tags.empty()) << colour;
    }
    EXPECT_TRUE(log.Contains("shown as text"));
}

// A field past the 32-bit range used to be read as a wrapped or partial number: the tag is
// refused with a log line and shows as typed; the other tags still work.
TEST(EmojiTagsTest, TagFieldsThatOverflowAnIntegerStayText) {
    test::LogCapture log;
    std::vector<EmojiTagData> tags;
    const std::string out =
        EmojiText::ParseTags("<t=1,99999999999>x<t=4294967297,1><t=2,4>", 20, tags);
    EXPECT_EQ(out, "<t=1,99999999999>x<t=4294967297,1><quad Size=20 Width=1.5>");
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].Id, 4);
    EXPECT_EQ(tags[0].StartIndex(), 34);
    EXPECT_TRUE(log.Contains("does not fit an integer"));
    EXPECT_EQ(EmojiTagData("1,2147483647", 20).Id, 2147483647);
    EXPECT_EQ(EmojiTagData("1,-2147483648", 20).Id, -2147483648);
}

TEST(EmojiTagsTest, Utf16Length) {
    EXPECT_EQ(EmojiText::Utf16Length(""), 0);
    EXPECT_EQ(EmojiText::Utf16Length("abc"), 3);
    EXPECT_EQ(EmojiText::Utf16Length("é"), 1);
    EXPECT_EQ(EmojiText::Utf16Length("中文"), 2);
    EXPECT_EQ(EmojiText::Utf16Length("😀"), 2);
}

}  // namespace
}  // namespace rk
