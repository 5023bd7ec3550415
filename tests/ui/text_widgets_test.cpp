// The text widgets on real Text graphics: emoji text's reports (sizes, positions, hyperlink
// rectangles across wrapped lines, re-parse on a font-size change, cut-off tags), the number
// texts and their fonts, UIText's size fitting, the count-up and letter spacing on a mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/engine_fixture.h"
#include "engine/text/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "ui/UIAssetCollections.h"
#include "ui/UIEmojiText.h"
#include "ui/UINumberText.h"
#include "ui/UITextSpacing.h"

namespace rk {
namespace {

using EmojiText::EmojiTagType;
using EmojiText::UIEmojiText;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;

// One call of the emoji text's callback, stored in call order. The meaning of a to d depends on
// type: width, height, left and lowered bottom for an icon; left, bottom, right and top for a
// hyperlink. Positions count from the rect's lower-left corner.
struct Report {
    int id, type;
    float a, b, c, d;
};

// Shared fixture: a 400 x 300 canvas, a factory for widgets on it, and the list that collects the
// emoji text's reports. Expected positions are read back from the generated mesh, so the tests do
// not hard-code glyph metrics.
class TextWidgetsTest : public engine::test::EngineTest {
protected:
    void SetUp() override {
        engine.GetScreen().SetResolution(400, 300);
        canvas = SceneObject::Create("Canvas", nullptr, true);
        canvas->AddComponent<engine::Canvas>();
    }
    // Sizes the rect before adding the component, so the widget starts with its final rectangle.
    // The scene object owns the returned component; tests that make several widgets in a loop
    // destroy the object at the end of a pass.
    template <class T>
    T* Make(const char* name, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
        SceneObject* o = SceneObject::Create(name, canvas->transform(), true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        rt->SetSizeDelta(size);
        rt->SetPivot(pivot);
        return o->AddComponent<T>();
    }
    // The callback is installed before a test sets any text, so the first report is caught. It
    // appends to the fixture's list, which means texts alive at the same time share that list.
    UIEmojiText* Chat(Vector2 size, int fontSize = 20) {
        auto* t = Make<UIEmojiText>("chat", size);
        t->SetFontSize(fontSize);
        t->SetLuaTemplateFunc([this](int id, int type, float a, float b, float c, float d) {
            reports.push_back({id, type, a, b, c, d});
        });
        return t;
    }
    // Bounds of quad `q` of a graphic's mesh, from the rect's lower-left corner.
    static engine::Vector4 QuadBounds(const engine::Graphic& g, int q) {
        // Vertex positions are relative to the pivot, and r.x and r.y are the lower-left corner in
        // that same space. In a 300 wide rect with a centred pivot r.x is -150, so a vertex at
        // -140 becomes 10.
        const engine::Rect r = g.rectTransform()->rect();
        // The bounds start inverted, so the first vertex replaces all four values.
        engine::Vector4 b{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (int k = 0; k < 4; ++k) {
            // There are four vertices per character of the displayed text, markup included, so a
            // character index is also a quad index: quad 43 starts at vertex 172.
            const auto& p = g.mesh().vertices()[static_cast<size_t>(q * 4 + k)].position;
            b = {std::min(b.x, p.x - r.x), std::min(b.y, p.y - r.y), std::max(b.z, p.x - r.x),
                 std::max(b.w, p.y - r.y)};
        }
        return b;
    }
    // Characters that draw nothing, such as spaces, still own a quad, but one with no area. They
    // have to be told apart before bounds are merged.
    static bool HasArea(const engine::Vector4& b) { return b.x != b.z && b.y != b.w; }

    SceneObject* canvas = nullptr;
    std::vector<Report> reports;
};

// ---- emoji text ----

TEST_F(TextWidgetsTest, EmojiTextDisplaysTheRewrittenTextAndKeysTags) {
    UIEmojiText* t = Chat({300, 60});
    t->SetText("a<t=1,3>b<t=4,go,FF0000FF>");
    // The icon tag becomes a quad placeholder carrying the font size and a width factor of 1.5;
    // the link becomes a colour span around its words.
    EXPECT_EQ(t->text(), "a<quad Size=20 Width=1.5>b<color=#FF0000FF>go</color>");
    ASSERT_EQ(t->tags().size(), 2u);
    EXPECT_EQ(t->tags()[0].StartIndex(), 1);
    // Indices count in the rewritten text, not in the source. "a" is 0, the 24 characters of the
    // quad tag fill 1 to 24, "b" is 25, so the colour tag starts at 26.
    EXPECT_EQ(t->tags()[1].StartIndex(), 26);
    EXPECT_EQ(t->lastText(), "a<t=1,3>b<t=4,go,FF0000FF>");
    EXPECT_EQ(t->lastSize(), 20);
}

TEST_F(TextWidgetsTest, EmojiTextReportsOnTheFrameAfterTheMesh) {
    UIEmojiText* t = Chat({300, 60});
    t->SetText("a<t=1,3>b<t=4,go,FF0000FF>");
    // The first frame only builds the mesh and leaves a report pending; the callback runs in the
    // following frame. Tests that want reports therefore step two frames after setting a text.
    Frames(1);
    EXPECT_TRUE(reports.empty()) << "the mesh is built late in the frame";
    EXPECT_TRUE(t->pendingReport());
    Frames(1);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].id, 3);
    EXPECT_EQ(reports[0].type, int(EmojiTagType::icon));
    // The icon's width and height are both 20 * 1.5 = 30.
    EXPECT_EQ(reports[0].a, 30);
    EXPECT_EQ(reports[0].b, 30);
    // The placeholder starts at index 1, and the quad of that first character carries the icon's
    // area.
    const engine::Vector4 icon = QuadBounds(*t, 1);
    ASSERT_TRUE(HasArea(icon));
    EXPECT_FLOAT_EQ(reports[0].c, icon.x);
    // The icon is lowered by half of what it exceeds the font size, plus 2: (30 - 20) * 0.5 + 2 =
    // 7 below the placeholder's bottom edge. This centres a tall icon on its line, give or take
    // the 2.
    EXPECT_FLOAT_EQ(reports[0].d, icon.y - ((30 - 20) * 0.5f + 2));
    // The placeholder is hidden: its quad samples the atlas's clear texel.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(t->mesh().vertices()[static_cast<size_t>(4 + k)].uv, engine::Font::kClearUv);
    // The link: one rectangle around "go" (units 43 and 44).
    EXPECT_EQ(reports[1].type, int(EmojiTagType::hyperlink));
    // This link tag holds words and a colour but no number, so its report carries id 0.
    EXPECT_EQ(reports[1].id, 0);
    // The opening colour tag is 17 characters long and starts at 26, so "g" is unit 26 + 17 = 43
    // and "o" is 44. The link's rectangle is the union of those two quads.
    const engine::Vector4 g = QuadBounds(*t, 43), o = QuadBounds(*t, 44);
    EXPECT_FLOAT_EQ(reports[1].a, std::min(g.x, o.x));
    EXPECT_FLOAT_EQ(reports[1].b, std::min(g.y, o.y));
    EXPECT_FLOAT_EQ(reports[1].c, std::max(g.z, o.z));
    EXPECT_FLOAT_EQ(reports[1].d, std::max(g.w, o.w));
    Frames(2);
    EXPECT_EQ(reports.size(), 2u) << "nothing new, nothing reported";
    // A new colour rebuilds the mesh while the text stays the same, so both tags are reported a
    // second time and the count goes from 2 to 4.
    t->SetColor({1, 0, 0, 1});
    Frames(2);
    EXPECT_EQ(reports.size(), 4u) << "every mesh rebuild reports again";
}

// One tag type at one font size with its expected icon size. `below` is how far the reported y
// lies under the placeholder's bottom edge.
struct SizeCase {
    const char* tag;
    int fontSize;
    float width, height, below;
};

TEST_F(TextWidgetsTest, EmojiTextReportedSizesAndPositions) {
    // Each `below` is (height - font size) / 2 + 2. Type 3 at size 30 is twice as wide but no
    // taller, giving 0 + 2 = 2; type 1 gives (45 - 30) / 2 + 2 = 9.5; type 2 at size 20 gives 5 +
    // 2 = 7.
    const SizeCase cases[] = {
        {"<t=3,5>", 30, 60, 30, 2},
        {"<t=1,5>", 30, 45, 45, 9.5f},
        {"<t=2,5>", 20, 30, 30, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        reports.clear();
        UIEmojiText* t = Chat({300, 100}, c.fontSize);
        // The leading "x" takes index 0, so the placeholder is quad 1 in each case.
        t->SetText(std::string("x") + c.tag);
        Frames(2);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].id, 5);
        EXPECT_EQ(reports[0].a, c.width);
        EXPECT_EQ(reports[0].b, c.height);
        const engine::Vector4 q = QuadBounds(*t, 1);
        EXPECT_FLOAT_EQ(reports[0].c, q.x);
        EXPECT_FLOAT_EQ(reports[0].d, q.y - c.below);
        // The text is removed before the next pass; left alive, it would share the canvas and
        // could add its own reports to the shared list.
        engine::DestroyImmediate(t->sceneObject());
    }
}

// The rectangles of a link that wraps: one per line, each the union of its visible quads there.
TEST_F(TextWidgetsTest, EmojiTextHyperlinkRectanglesAcrossWrappedLines) {
    // Pairs of rect width and the least number of lines expected. It is a lower bound because the
    // exact breaks depend on the font's metrics; the exact count is taken from the mesh below.
    const std::pair<float, int> widths[] = {{400, 1}, {150, 2}, {60, 3}};
    for (const auto& [width, atLeast] : widths) {
        SCOPED_TRACE(width);
        reports.clear();
        UIEmojiText* t = Chat({width, 200});
        t->SetText("<t=4,read the full rules,00AAFF>");
        Frames(2);
        const auto& chars = t->cachedTextGenerator().characters();
        // The opening colour tag is 15 characters and the link's words are 19, so the visible
        // units are 15 to 33, with `last` exclusive.
        const int first = 15, last = 15 + 19;  // "read the full rules" after "<color=#00AAFF>"
        // The map is ordered by line number, which is also the order in which the reports are
        // expected, so the two can be walked side by side.
        std::map<int, engine::Vector4> perLine;
        for (int i = first; i < last; ++i) {
            const engine::Vector4 q = QuadBounds(*t, i);
            // A quad without area would pull the union towards its own position, or add a line
            // that shows nothing, so it is left out.
            if (!HasArea(q)) continue;
            const int line = chars[static_cast<size_t>(i)].line;
            // The first visible quad on a line becomes its rectangle as it stands; later ones on
            // that line only widen it.
            auto [it, fresh] = perLine.try_emplace(line, q);
            if (!fresh)
                it->second = {std::min(it->second.x, q.x), std::min(it->second.y, q.y),
                              std::max(it->second.z, q.z), std::max(it->second.w, q.w)};
        }
        ASSERT_GE(static_cast<int>(perLine.size()), atLeast);
        ASSERT_EQ(reports.size(), perLine.size());
        size_t i = 0;
        for (const auto& [line, want] : perLine) {
            const Report& r = reports[i];
            EXPECT_EQ(r.type, 4);
            EXPECT_FLOAT_EQ(r.a, want.x) << "line " << line;
            EXPECT_FLOAT_EQ(r.b, want.y) << "line " << line;
            EXPECT_FLOAT_EQ(r.c, want.z) << "line " << line;
            EXPECT_FLOAT_EQ(r.d, want.w) << "line " << line;
            if (i > 0) {
                // y grows upwards, so a later line's top (d) must not be above the previous line's
                // bottom (b). The small tolerance absorbs float rounding.
                EXPECT_LE(r.d, reports[i - 1].b + 1e-3f)
                    << "each line's rectangle lies below the one before";
            }
            ++i;
        }
        engine::DestroyImmediate(t->sceneObject());
    }
}

// Two adjacent tags of different kinds: the icon's index has to allow for the colour markup that
// the link before it adds to the displayed text.
TEST_F(TextWidgetsTest, EmojiTextHyperlinkThenIconBothReported) {
    UIEmojiText* t = Chat({300, 60});
    t->SetText("<t=4,go,FFFFFF><t=1,9>");
    Frames(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].type, 4);
    EXPECT_EQ(reports[1].type, 1);
    EXPECT_EQ(reports[1].id, 9);
    // StartIndex counts in the displayed text and so can be used directly as a quad index. The
    // clear uv there shows that the icon's placeholder was found and hidden, not a quad of the
    // link.
    const int iconQuad = t->tags()[1].StartIndex();
    EXPECT_EQ(t->mesh().vertices()[static_cast<size_t>(iconQuad * 4)].uv, engine::Font::kClearUv);
}

// The font size is written into the placeholder markup, so a new size needs a new parse of the
// recorded source text, not just a new layout. That happens in the next frame, without another
// SetText.
TEST_F(TextWidgetsTest, EmojiTextReparsesOnAFontSizeChange) {
    UIEmojiText* t = Chat({300, 100});
    t->SetText("x<t=1,1>");
    Frames(2);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].a, 30);
    reports.clear();
    t->SetFontSize(30);
    Frames(1);
    EXPECT_EQ(t->text(), "x<quad Size=30 Width=1.5>") << "re-parsed with the new size";
    EXPECT_EQ(t->lastSize(), 30);
    Frames(1);
    ASSERT_FALSE(reports.empty());
    // 30 * 1.5 = 45. The last report is checked because it is the one made from the final mesh.
    EXPECT_EQ(reports.back().a, 45);
    EXPECT_EQ(reports.back().b, 45);
}

TEST_F(TextWidgetsTest, EmojiTextTagCutOffByTheRectangleIsNotReported) {
    // At font size 20 a rect 30 high has room for one line, so the tags on the second, third and
    // fourth lines get no visible characters. They stay in the list but are marked not Valid, and
    // only the first icon is reported.
    UIEmojiText* t = Chat({200, 30});
    t->SetText("first<t=1,1>\nsecond\nthird<t=1,2>\n<t=4,gone,FFFFFF>");
    Frames(2);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, 1);
    EXPECT_FALSE(t->tags()[1].Valid);
    EXPECT_FALSE(t->tags()[2].Valid);
}

// SetText recorded the text and size before parsing, so a failed parse left a record that did
// not match the shown text, and the next font-size change re-threw every frame.
TEST_F(TextWidgetsTest, SetTextKeepsItsRecordWhenTheParseFails) {
    UIEmojiText* t = Chat({300, 60});
    t->SetText("ok<t=1,1>");
    Frames(2);
    const std::string shown = t->text();
    // Type 9 is not a known tag and "x" is not a number. Both throw, and text, record and tags
    // must all still describe the last text that parsed.
    EXPECT_THROW(t->SetText("bad<t=9,1>"), std::invalid_argument);
    EXPECT_THROW(t->SetText("bad<t=1,x>"), std::invalid_argument);
    EXPECT_EQ(t->text(), shown);
    EXPECT_EQ(t->lastText(), "ok<t=1,1>");
    EXPECT_EQ(t->lastSize(), 20);
    ASSERT_EQ(t->tags().size(), 1u) << "the shown text's tags are kept";
    EXPECT_EQ(t->tags()[0].Id, 1);
    reports.clear();
    t->SetFontSize(24);
    // The size change re-parses the recorded text, which is still "ok<t=1,1>". Running several
    // frames with an empty error log shows that the parse works and is not failing over and over;
    // the icon becomes 24 * 1.5 = 36.
    Frames(3);
    EXPECT_EQ(log.CountAtLeast(engine::LogLevel::Error), 0u);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().a, 36);
}

TEST_F(TextWidgetsTest, EmojiTextWithoutTagsOrCallbackReportsNothing) {
    UIEmojiText* t = Chat({300, 60});
    t->SetText("plain words");
    Frames(2);
    EXPECT_TRUE(reports.empty());
    // A null callback is accepted: a text that does contain a tag then runs through its frames
    // without reporting.
    t->SetLuaTemplateFunc(nullptr);
    t->SetText("<t=1,1>");
    Frames(2);
    EXPECT_TRUE(reports.empty());
}

// Setting an equal text is not skipped as unchanged. A caller that places its icons from the
// reports can count on one after each SetText, here 1 + 1 = 2.
TEST_F(TextWidgetsTest, EmojiTextSameTextAgainStillReports) {
    UIEmojiText* t = Chat({300, 60});
    t->SetText("<t=1,1>");
    Frames(2);
    t->SetText("<t=1,1>");
    Frames(2);
    EXPECT_EQ(reports.size(), 2u);
}

// ---- number texts ----

TEST_F(TextWidgetsTest, NumberTextFormats) {
    auto* n = Make<UINumberText>("n", {200, 40});
    n->SetNumber(-1234567);
    EXPECT_EQ(n->text(), "-1234567");
    n->SetFormatThousandNumberText(1234567);
    EXPECT_EQ(n->text(), "1,234,567");
    n->SetFormatNumberWithUnit(1234567, 2);
    EXPECT_EQ(n->text(), "1.23M");
    n->SetFormatNumberWithMaxDigits(12345678, 3);
    EXPECT_EQ(n->text(), "12.3M");
    n->SetEmpty();
    EXPECT_EQ(n->text(), "");
}

TEST_F(TextWidgetsTest, SetFontByIndexTakesTheCollectionsFont) {
    auto* n = Make<UINumberText>("n", {200, 40});
    auto* u = n->sceneObject()->AddComponent<UIText>();
    (void)u;
    // The collection is looked up on the text's own object. With none there the call logs and
    // leaves the font as it was, which is still null here.
    n->SetFontByIndex(0);
    EXPECT_TRUE(log.Contains("no UIFontCollection"));
    EXPECT_EQ(n->font(), nullptr) << "unchanged";

    // The collection is added after the text and after a failed call, and is still found, so the
    // lookup happens at call time and is not fixed when the text is created.
    auto* fonts = n->sceneObject()->AddComponent<UIFontCollection>();
    auto a = std::make_shared<engine::Font>("A"), b = std::make_shared<engine::Font>("B");
    fonts->m_Fonts = {a, b};
    n->SetFontByIndex(1);
    EXPECT_EQ(n->font(), b);
    log.Clear();
    // Valid indices run from 0 to size - 1. With two fonts, 2 is the first one past the end, and
    // -1 covers the lower side.
    n->SetFontByIndex(2);
    n->SetFontByIndex(-1);
    EXPECT_EQ(n->font(), b) << "an index outside the list changes nothing";
    EXPECT_TRUE(log.Contains("outside the collection"));
}

// Tests of UIText's scaling to a maximum size. The order of calls matters: the start scale is set
// first, OnInit comes next, and only then do limits and texts take effect.
class UITextFit : public TextWidgetsTest {
protected:
    // The rect starts at 10 x 10 and the text may overflow sideways, so its preferred width is
    // that of one unbroken line. The local scale of 2 is set before OnInit and serves as the start
    // scale that later fits are measured from.
    UIText* Fitted(bool withFitter = true) {
        auto* t = Make<UIText>("win", {10, 10});
        t->SetFontSize(20);
        t->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
        if (withFitter) {
            auto* f = t->sceneObject()->AddComponent<engine::ContentSizeFitter>();
            f->SetHorizontalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
            f->SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
        }
        t->transform()->SetLocalScale({2, 2, 1});
        return t;
    }
};

// Used before OnInit the size fitting read a scale of 0 and collapsed the text to nothing.
TEST_F(UITextFit, UITextBeforeOnInitLogsAndChangesNothing) {
    UIText* t = Fitted();
    // All four calls are made without OnInit. Text, recorded length, limits and scale must keep
    // their initial values, and a message is logged instead.
    t->SetFormatThousandNumberText(1234);
    t->SetEmpty();
    t->SetMaxSize(10, 10);
    t->AutoMaxSize();
    EXPECT_EQ(t->text(), "");
    EXPECT_EQ(t->txtLength, 0);
    EXPECT_EQ(t->maxWidth(), 0);
    EXPECT_EQ(t->transform()->LocalScale().x, 2.0f);
    EXPECT_TRUE(log.Contains("before OnInit"));
}

TEST_F(UITextFit, ShrinksToTheMaximumWidthOnlyWhenTheLengthChanges) {
    UIText* t = Fitted();
    t->OnInit();
    t->SetFormatThousandNumberText(1234567);  // 9 characters
    EXPECT_EQ(t->txtLength, 9);
    EXPECT_EQ(t->transform()->LocalScale().x, 2.0f) << "no limit yet";
    const float width = t->preferredWidth();
    ASSERT_GT(width, 0);
    // The limit is the unscaled width. Shown at scale 2 the text is twice that wide, so a fit has
    // to halve the scale, but setting the limit does not start one.
    t->SetMaxSize(static_cast<int>(width), 0);
    EXPECT_EQ(t->transform()->LocalScale().x, 2.0f) << "SetMaxSize alone does not rescale";
    // "7,654,321" has 9 characters like the text before it. A refit is triggered by a change in
    // length, so the scale stays even though a limit now exists.
    t->SetFormatThousandNumberText(7654321);
    EXPECT_EQ(t->transform()->LocalScale().x, 2.0f) << "same length: scale kept";
    // AutoMaxSize fits at once, whatever the length: 2 * (width / (2 * width)) = 1 for x and y,
    // while z keeps its value.
    t->AutoMaxSize();
    EXPECT_NEAR(t->transform()->LocalScale().x, 1.0f, 1e-4f) << "2 x width shrunk into width";
    EXPECT_NEAR(t->transform()->LocalScale().y, 1.0f, 1e-4f);
    EXPECT_EQ(t->transform()->LocalScale().z, 1.0f);
    // One character instead of nine triggers a refit. The text would fit at a larger scale, but
    // the start scale of 2 is the upper bound.
    t->SetFormatThousandNumberText(5);
    EXPECT_EQ(t->transform()->LocalScale().x, 2.0f)
        << "a short text is never enlarged past the start";
}

TEST_F(UITextFit, HeightLimitAndSpacing) {
    UIText* t = Fitted();
    // The spacing component is in place before OnInit runs, and the text then reports its value of
    // 3.
    t->sceneObject()->AddComponent<UITextSpacing>()->Spacing = 3;
    t->OnInit();
    EXPECT_EQ(t->textSpacing(), 3);
    t->SetFormatThousandNumberText(1000);  // 5 characters
    auto* fitter = t->sceneObject()->GetComponent<engine::ContentSizeFitter>();
    // No frame is run in this test, so the fitter is called by hand to give the rect its preferred
    // size. Width goes first because a text's height can depend on it.
    fitter->SetLayoutHorizontal();
    fitter->SetLayoutVertical();
    // The expected width counts the spacing once for each of the 5 characters of "1,000", the last
    // included, and applies the start scale of 2 to the sum.
    const float w = 2 * (t->rectTransform()->rect().width + 3 * 5);
    const float h = 2 * t->rectTransform()->rect().height;
    t->SetMaxSize(static_cast<int>(w / 4), static_cast<int>(h / 2));
    t->AutoMaxSize();
    // The tighter limit decides and one factor is used for both axes, which keeps the proportions.
    // The width allows about 1/4 and the height about 1/2, so the scale ends near 2 * 0.25 = 0.5.
    const float s = std::min(static_cast<int>(w / 4) / w, static_cast<int>(h / 2) / h);
    EXPECT_NEAR(t->transform()->LocalScale().x, 2 * s, 1e-4f);
    EXPECT_NEAR(t->transform()->LocalScale().y, 2 * s, 1e-4f);
}

// Without a fitter OnInit logs the object's name and SetMaxSize is ignored. Texts can still be
// set, and with both limits at 0 the scale is left alone.
TEST_F(UITextFit, WithoutAFitterOnInitLogsAndLimitsStayZero) {
    UIText* t = Fitted(false);
    t->OnInit();
    EXPECT_TRUE(log.Contains(" no ContentSizeFitter => win"));
    t->SetMaxSize(5, 5);
    EXPECT_EQ(t->maxWidth(), 0);
    EXPECT_EQ(t->maxHeight(), 0);
    t->SetFormatNumberWithUnit(1500, 1);
    EXPECT_EQ(t->text(), "1.5K");
    EXPECT_EQ(t->transform()->LocalScale().x, 2.0f);
}

// ---- count-up ----

class TweenTest : public TextWidgetsTest {
protected:
    // Puts the label and the count-up on the same object, since the count-up writes to the Text
    // beside it. A second call replaces `label`, so Run then follows the newer one.
    UITweenNumber* Count() {
        label = Make<engine::Text>("count", {200, 40});
        return label->sceneObject()->AddComponent<UITweenNumber>();
    }
    // Steps one frame at a time and notes the label after each, so entry 0 is what the first frame
    // showed.
    std::vector<std::string> Run(int frames) {
        std::vector<std::string> shown;
        for (int i = 0; i < frames; ++i) {
            engine.Frame();
            shown.push_back(label->text());
        }
        return shown;
    }
    engine::Text* label = nullptr;
};

TEST_F(TweenTest, CountsInFramesAndReportsTheEnd) {
    // A fixed step of 0.5 s makes the values exact. Over a time of 2 s each frame adds 0.5 / 2 =
    // 0.25 of the way.
    engine.GetClock().SetVirtual(0.5);
    UITweenNumber* n = Count();
    int finished = 0;
    n->SetFinishCallback([&] { ++finished; });
    n->from = 0;
    n->to = 100;
    n->time = 2;
    n->prefixChar = "$";
    n->endFix = "!";
    n->Play();
    // The first frame shows the start value and progress follows after it, so 4 steps need 5
    // frames: 0, 25, 50, 75, then 100 together with the callback.
    EXPECT_EQ(Run(4), (std::vector<std::string>{"$0!", "$25!", "$50!", "$75!"}));
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(Run(1), std::vector<std::string>{"$100!"});
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(n->isPlaying());
    // Frames after the end must not call the callback a second time.
    Run(2);
    EXPECT_EQ(finished, 1);
}

TEST_F(TweenTest, CountingDownShowsTheEndValueThroughout) {
    engine.GetClock().SetVirtual(0.5);
    UITweenNumber* n = Count();
    n->from = 100;
    // A target below the start is not counted through: the label holds 40 from the first frame.
    // The run still lasts its time, with 1 s at 0.5 s per frame giving the start frame and two
    // steps.
    n->PlayTo(40, 1, UITweenNumber::ValueType::Int, "");
    EXPECT_EQ(Run(3), (std::vector<std::string>{"40", "40", "40"}));
    EXPECT_FALSE(n->isPlaying());
}

TEST_F(TweenTest, PlayWithFromEqualToShowsTheEndWithoutCallback) {
    UITweenNumber* n = Count();
    int finished = 0;
    n->SetFinishCallback([&] { ++finished; });
    // With nothing to count, Play writes the end value itself, before any frame runs. No run takes
    // place, so the finish callback is not called.
    n->from = n->to = 7;
    n->Play();
    EXPECT_EQ(label->text(), "7");
    EXPECT_FALSE(n->isPlaying());
    Run(3);
    EXPECT_EQ(finished, 0);
}

TEST_F(TweenTest, PauseFreezesProgressAndText) {
    engine.GetClock().SetVirtual(0.5);
    UITweenNumber* n = Count();
    n->PlayTo(100, 2, UITweenNumber::ValueType::Float_One, "");
    Run(2);
    EXPECT_EQ(label->text(), "25.0");
    // While paused, neither progress nor text moves, although the clock goes on.
    n->pause = true;
    const float progress = n->progress();
    EXPECT_EQ(Run(3), (std::vector<std::string>{"25.0", "25.0", "25.0"}));
    EXPECT_EQ(n->progress(), progress);
    n->pause = false;
    // Counting resumes from the stored progress. The three paused frames are not made up for, so
    // the next value is 50.0 and not a later one.
    EXPECT_EQ(Run(1), std::vector<std::string>{"50.0"});
}

// A time of 0 divided the frame's delta by zero: the count never ended (0/0) or jumped
// without its callback; it now ends inside Play.
TEST_F(TweenTest, ACountUpWithATimeOfZeroOrLessEndsAtOnce) {
    // Zero and a negative time behave alike: PlayTo shows the end value and calls the callback
    // before it returns. This differs from equal start and end values, where the callback is not
    // called.
    for (float t : {0.0f, -1.0f}) {
        UITweenNumber* n = Count();
        int finished = 0;
        n->SetFinishCallback([&] { ++finished; });
        n->PlayTo(50, t, UITweenNumber::ValueType::Int, " coins");
        EXPECT_EQ(label->text(), "50 coins");
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(n->isPlaying());
        Run(2);
        EXPECT_EQ(finished, 1);
        engine::DestroyImmediate(label->sceneObject());
    }
}

TEST_F(TweenTest, StopKeepsTheValueStopToEndJumps) {
    engine.GetClock().SetVirtual(0.5);
    UITweenNumber* n = Count();
    int finished = 0;
    n->SetFinishCallback([&] { ++finished; });
    n->PlayTo(100, 2, UITweenNumber::ValueType::Int, "");
    Run(2);
    // Two frames have shown 0 and then 25. Stop leaves that last value standing, and further
    // frames do not change it.
    n->Stop();
    EXPECT_EQ(Run(2), (std::vector<std::string>{"25", "25"}));
    n->PlayTween();
    Run(1);
    // The argument decides about the callback: false jumps to the end value silently, true jumps
    // and calls it.
    n->StopToEnd(false);
    EXPECT_EQ(label->text(), "100");
    EXPECT_EQ(finished, 0);
    n->PlayTween();
    n->StopToEnd(true);
    EXPECT_EQ(finished, 1);
    // Once the callback is unloaded, a run can still be started and ended with true, and the count
    // of finished runs stays at 1.
    n->UnloadFunction();
    n->PlayTween();
    n->StopToEnd(true);
    EXPECT_EQ(finished, 1);
}

// The message is logged when the component is added, before anything is played. Play then refuses
// to start, as there is no label to write to.
TEST_F(TweenTest, WithoutATextItLogsAndNeverShows) {
    auto* o = SceneObject::Create("bare", canvas->transform(), true);
    auto* n = o->AddComponent<UITweenNumber>();
    EXPECT_TRUE(log.Contains("未添加Text组件"));
    n->to = 5;
    n->Play();
    EXPECT_FALSE(n->isPlaying());
}

// Pins how a value becomes text. Int rounds down, so -2.5 gives -3 and 99.99 does not show 100
// early, and it is clamped to the int range. Decimals round halves away from zero, a tiny negative
// loses its sign, and an unknown type gives an empty text.
TEST(TweenValueText, Table) {
    using VT = UITweenNumber::ValueType;
    const struct {
        float value;
        VT type;
        const char* expected;
    } cases[] = {
        {2.5f, VT::Int, "2"},
        {-2.5f, VT::Int, "-3"},
        {99.99f, VT::Int, "99"},
        {3e9f, VT::Int, "2147483647"},
        {-3e9f, VT::Int, "-2147483648"},
        {2.25f, VT::Float_One, "2.3"},
        {0.125f, VT::Float_Two, "0.13"},
        {7, VT::Float_Two, "7.00"},
        {-0.001f, VT::Float_One, "0.0"},
        {5, VT(9), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UITweenNumber::ValueText(c.value, c.type), c.expected) << c.value;
}

// ---- letter spacing on a real text ----

TEST_F(TextWidgetsTest, SpacingMovesTheTextsQuads) {
    // Expected shift of each quad for a spacing of 2. The anchor decides which letter stays put:
    // the first when left aligned (q * 2), the middle one when centred ((q - 1) * 2), the last
    // when right aligned ((q - 2) * 2).
    const std::pair<engine::TextAnchor, std::vector<float>> cases[] = {
        {engine::TextAnchor::MiddleLeft, {0, 2, 4}},
        {engine::TextAnchor::MiddleCenter, {-2, 0, 2}},
        {engine::TextAnchor::MiddleRight, {-4, -2, 0}},
    };
    for (const auto& [anchor, shifts] : cases) {
        auto* plain = Make<engine::Text>("plain", {200, 40});
        auto* spaced = Make<engine::Text>("spaced", {200, 40});
        // Both texts get the same settings, so any difference between their meshes comes from the
        // spacing alone.
        for (auto* t : {plain, spaced}) {
            t->SetText("ABC");
            t->SetFontSize(20);
            t->SetAlignment(anchor);
        }
        spaced->sceneObject()->AddComponent<UITextSpacing>()->SetSpacing(2);
        Frames(1);
        ASSERT_EQ(spaced->mesh().currentVertCount(), 12);
        for (int q = 0; q < 3; ++q)
            for (int k = 0; k < 4; ++k) {
                const size_t v = static_cast<size_t>(q * 4 + k);
                EXPECT_FLOAT_EQ(spaced->mesh().vertices()[v].position.x -
                                    plain->mesh().vertices()[v].position.x,
                                shifts[static_cast<size_t>(q)]);
                // The spacing moves letters sideways only; y has to stay exactly equal.
                EXPECT_EQ(spaced->mesh().vertices()[v].position.y,
                          plain->mesh().vertices()[v].position.y);
            }
        engine::DestroyImmediate(plain->sceneObject());
        engine::DestroyImmediate(spaced->sceneObject());
    }
}

// Rows made by wrapping are not lines: the second row goes on counting from the first.
TEST_F(TextWidgetsTest, SpacingTreatsAWrappedParagraphAsOneLine) {
    auto* plain = Make<engine::Text>("plain", {36, 80});
    auto* spaced = Make<engine::Text>("spaced", {36, 80});
    for (auto* t : {plain, spaced}) {
        t->SetText("abc def");
        t->SetFontSize(16);
    }
    spaced->sceneObject()->AddComponent<UITextSpacing>()->SetSpacing(1);
    Frames(1);
    // Checks the premise: character 4 is the "d", and without a wrap before it the rest of the
    // test would prove nothing.
    ASSERT_EQ(plain->cachedTextGenerator().characters()[4].line, 1) << "\"def\" wrapped";
    // The space counts as quad 3, so "def" starts with a shift of 4 on its own row where a new
    // line would have started at 0.
    for (int q = 0; q < 7; ++q)
        EXPECT_FLOAT_EQ(spaced->mesh().vertices()[static_cast<size_t>(q * 4)].position.x -
                            plain->mesh().vertices()[static_cast<size_t>(q * 4)].position.x,
                        static_cast<float>(q))
            << "quad " << q;
}

// Spacing needs a Text on its object. Beside an Image it logs and passes the mesh through, leaving
// the four vertices of the plain quad.
TEST_F(TextWidgetsTest, SpacingWithoutATextLogsAndLeavesTheMesh) {
    auto* image = Make<engine::Image>("img", {20, 20});
    image->sceneObject()->AddComponent<UITextSpacing>();
    Frames(1);
    EXPECT_TRUE(log.Contains("Missing Text component"));
    EXPECT_EQ(image->mesh().currentVertCount(), 4);
}

}  // namespace
}  // namespace rk
