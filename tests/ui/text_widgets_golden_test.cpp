// Pictures of the text widgets: a chat line whose icons are placed where the emoji text
// reported them and whose hyperlink wraps (underlined per reported rectangle), and amounts in
// thousands and compact forms, with letter spacing left, centred and right.
#include <gtest/gtest.h>

#include <vector>

#include "engine/SceneObject.h"
#include "engine/engine_fixture.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "support/Golden.h"
#include "ui/UIEmojiText.h"
#include "ui/UINumberText.h"
#include "ui/UITextSpacing.h"

namespace rk::test {
namespace {

using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;

// Fixture for the golden pictures. A test creates its FrameRenderer, builds a scene with Screen
// and the static helpers, steps frames so the meshes exist, then composes an image and compares it
// with the stored one by name.
class TextWidgetsGolden : public engine::test::EngineTest {
protected:
    // The screen target is set through a static function, so it does not belong to the fixture
    // object; resetting it to null keeps one test's target from being carried into the next.
    void TearDown() override { engine::Graphics::SetScreenTarget(nullptr); }

    // Sets the resolution before the canvas is created and makes the dark background the first
    // child, so that widgets added later are drawn over it. The background takes the screen's size
    // in pixels.
    SceneObject* Screen(int w, int h) {
        engine.GetScreen().SetResolution(w, h);
        SceneObject* root = SceneObject::Create("Canvas", nullptr, true);
        root->AddComponent<engine::Canvas>();
        SceneObject* bg = SceneObject::Create("bg", root->transform(), true);
        Rect(bg)->SetSizeDelta({float(w), float(h)});
        bg->AddComponent<engine::Image>()->SetColor({0.08f, 0.1f, 0.18f, 1});
        return root;
    }
    // The cast gives null for an object with a plain Transform, and callers use the result
    // unchecked, so pass only objects created with `true` as the third argument, as the ones here
    // are.
    static RectTransform* Rect(SceneObject* o) {
        return dynamic_cast<RectTransform*>(o->transform());
    }
    // A coloured box at (x, y) from the lower-left corner of `parent`'s rect.
    static void Box(SceneObject* parent, float x, float y, float w, float h, engine::Color c) {
        SceneObject* o = SceneObject::Create("box", parent->transform(), true);
        RectTransform* rt = Rect(o);
        // Both anchors and the pivot sit at the lower-left corner, so the anchored position is the
        // box's own lower-left corner. That is the origin the reported coordinates use, so they
        // can be passed on unconverted.
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({x, y});
        rt->SetSizeDelta({w, h});
        o->AddComponent<engine::Image>()->SetColor(c);
    }
};

TEST_F(TextWidgetsGolden, ChatLineWithIconsAndAWrappedHyperlink) {
    engine::FrameRenderer renderer(engine);
    SceneObject* root = Screen(180, 72);
    SceneObject* line = SceneObject::Create("chat", root->transform(), true);
    Rect(line)->SetSizeDelta({170, 64});
    auto* chat = line->AddComponent<EmojiText::UIEmojiText>();
    chat->SetFontSize(14);
    int reports = 0;
    chat->SetLuaTemplateFunc([&](int id, int type, float a, float b, float c, float d) {
        ++reports;
        if (type == int(EmojiText::EmojiTagType::hyperlink)) {
            // For a hyperlink the four numbers are left, bottom, right and top. The width is
            // therefore c - a, and the bar is 1 high, starting 2 below the reported bottom.
            Box(line, a, b - 2, c - a, 1, {1, 0.8f, 0, 1});  // underline
        } else {
            const engine::Color colour =
                id == 1 ? engine::Color{0.9f, 0.3f, 0.3f, 1} : engine::Color{0.3f, 0.8f, 0.4f, 1};
            // For an icon the order differs: a and b are the size, c and d the lower-left corner.
            // At font size 14 both icons are 14 * 1.5 = 21 wide.
            Box(line, c, d, a, b, colour);
        }
    });
    chat->SetText("gg <t=1,1> read <t=4,the full rules of the bonus,FFCC00> now <t=2,2>!");
    Frames(2);  // the mesh, then the report
    // Two icons give two reports and the link gives one per line it touches, 2 + 2 = 4. Checking
    // this first separates a change in wrapping from a change in drawing.
    ASSERT_EQ(reports, 4) << "two icons and a link over two lines";
    // The boxes were created by the callback during the second frame, so one more rendered frame
    // is needed before they can appear in the picture.
    engine.RequestRender();
    Frames(1);
    auto shot = renderer.Compose();
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(MatchesGolden(*shot, "text_widgets_chat"));
}

TEST_F(TextWidgetsGolden, SpacedAndCompactNumbers) {
    engine::FrameRenderer renderer(engine);
    SceneObject* root = Screen(160, 96);
    struct Row {
        float y;
        engine::TextAnchor anchor;
        float spacing;
    };
    // Rows are 18 high and 18 apart, so they touch without overlapping.
    const Row rows[] = {{36, engine::TextAnchor::MiddleLeft, 0},
                        {18, engine::TextAnchor::MiddleLeft, 0},
                        {0, engine::TextAnchor::MiddleLeft, 3},
                        {-18, engine::TextAnchor::MiddleCenter, 3},
                        {-36, engine::TextAnchor::MiddleRight, 3}};
    std::vector<UINumberText*> texts;
    for (const Row& r : rows) {
        SceneObject* o = SceneObject::Create("amount", root->transform(), true);
        Rect(o)->SetSizeDelta({150, 18});
        Rect(o)->SetAnchoredPosition({0, r.y});
        auto* t = o->AddComponent<UINumberText>();
        t->SetFontSize(13);
        t->SetAlignment(r.anchor);
        // The first two rows get no spacing component at all, so they show the plain layout beside
        // the spaced ones.
        if (r.spacing != 0) o->AddComponent<UITextSpacing>()->SetSpacing(r.spacing);
        texts.push_back(t);
    }
    texts[0]->SetFormatThousandNumberText(1234567);
    texts[1]->SetFormatNumberWithUnit(1234567, 2);
    texts[2]->SetFormatNumberWithMaxDigits(12345678, 3);
    texts[3]->SetFormatThousandNumberText(-4500);
    // With no decimals 999.999K rounds up to 1000K. The unit is chosen before rounding, so the
    // text does not move on to 1M.
    texts[4]->SetFormatNumberWithUnit(999999, 0);
    EXPECT_EQ(texts[1]->text(), "1.23M");
    EXPECT_EQ(texts[2]->text(), "12.3M");
    EXPECT_EQ(texts[4]->text(), "1000K");
    engine.RequestRender();
    Frames(1);
    auto shot = renderer.Compose();
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(MatchesGolden(*shot, "text_widgets_numbers"));
}

}  // namespace
}  // namespace rk::test
