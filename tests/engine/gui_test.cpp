// The immediate-mode GUI pass and the software drawing of its boxes.
#include <gtest/gtest.h>

#include "engine/gui/GuiRaster.h"
#include "engine_fixture.h"

namespace rk::engine::test {
namespace {

// Journals its callbacks in the order the engine makes them and issues one box per OnGUI call, so
// the journal shows the order and the box list shows how often the pass asked.
class Painter : public Component {
    RK_COMPONENT(Painter)
    Painter(Journal* j, Rect r) : journal(j), rect(r) {}
    // Borrowed, and dereferenced in both callbacks without a null check, so it must outlive the
    // component.
    Journal* journal;
    Rect rect;
    GuiStyle style{{SolidTexture(1, 1, 10, 20, 30, 255)}};

protected:
    void LateUpdate() override { journal->push_back("LateUpdate"); }
    void OnGUI() override {
        journal->push_back("OnGUI");
        Engine::Current().GetGui().Box(rect, style, "label");
    }
};

using GuiTest = EngineTest;

TEST_F(GuiTest, ThePassRunsAfterLateUpdateAndBeforeTheEndOfFrame) {
    auto* p = SceneObject::Create("a")->AddComponent<Painter>(&journal, Rect{1, 2, 3, 4});
    engine.AddFrameHook(FramePhase::ImmediateGui, [&] {
        journal.push_back("hook sees " + std::to_string(engine.GetGui().Boxes().size()));
    });
    // The lambda takes the journal as a parameter instead of capturing it: parameters are copied
    // into the coroutine's own frame, while captures would die with the temporary lambda before
    // the routine resumes.
    p->StartRoutine([](Journal* j) -> Routine {
        co_await WaitForEndOfFrame();
        j->push_back("end of frame");
    }(&journal));
    engine.Frame();
    EXPECT_EQ(journal, (Journal{"LateUpdate", "OnGUI", "hook sees 1", "end of frame"}));
    // The box list stays readable after the frame has returned.
    ASSERT_EQ(engine.GetGui().Boxes().size(), 1u);
    EXPECT_EQ(engine.GetGui().Boxes()[0].rect, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(engine.GetGui().Boxes()[0].text, "label");
}

TEST_F(GuiTest, EachPassStartsEmptyAndBoxesOutsideAPassAreIgnored) {
    SceneObject::Create("a")->AddComponent<Painter>(&journal, Rect{0, 0, 5, 5});
    SceneObject::Create("b")->AddComponent<Painter>(&journal, Rect{5, 5, 5, 5});
    // Two painters over three frames would leave six boxes if the list were not emptied for each
    // pass.
    Frames(3);
    ASSERT_EQ(engine.GetGui().Boxes().size(), 2u);
    EXPECT_EQ(engine.GetGui().Boxes()[1].rect, (Rect{5, 5, 5, 5}));  // creation order
    engine.GetGui().Box({0, 0, 1, 1}, GuiStyle{});
    EXPECT_EQ(engine.GetGui().Boxes().size(), 2u);
    EXPECT_TRUE(log.Contains("GUI box drawn outside the GUI pass"));
}

// A pixel is covered when its centre lies in the box. The first box spans -2 to 2, which takes in
// centres 0.5 and 1.5 but not 2.5, so (1,1) is red and (2,2) stays empty.
TEST(GuiRaster, CoverageClippingTintAndBlending) {
    auto red = SolidTexture(1, 1, 255, 0, 0, 255);
    auto half = SolidTexture(1, 1, 0, 0, 255, 128);
    std::vector<GuiBox> boxes = {
        {{-2.0f, -2.0f, 4.0f, 4.0f}, red, Color::White(), ""},  // clipped at the top left
        {{2.5f, 0.0f, 1.0f, 1.0f}, red, Color::White(), ""},    // pixel 2: its centre 2.5 is inside
        {{3.0f, 3.0f, 1.0f, 1.0f}, half, Color::White(), ""},   // blended over nothing
        {{0.0f, 0.0f, 1.0f, 1.0f}, half, Color::White(), ""},   // blended over red
        {{3.0f, 0.0f, 1.0f, 1.0f}, red, Color(0, 1, 1, 1), ""},  // tinted to black
        {{0.0f, 3.0f, 0.0f, 5.0f}, red, Color::White(), ""},     // empty: nothing
    };
    const auto f = RenderGuiBoxes(4, 4, boxes);
    // Reads one pixel as four ints; the buffer holds RGBA bytes row by row, four pixels to a row.
    auto px = [&](int x, int y) {
        const uint8_t* p = &f[(size_t(y) * 4 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(px(1, 1), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(px(2, 2), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(px(2, 0), (std::vector<int>{255, 0, 0, 255}));
    // Over an empty pixel the colour keeps its full 255 and only the alpha is 128; it is not
    // multiplied in.
    EXPECT_EQ(px(3, 3), (std::vector<int>{0, 0, 255, 128}));
    // Alpha 128 of 255 leaves red 255 * 127 / 255 = 127 and adds blue 128; the opaque pixel below
    // keeps the alpha at 255.
    EXPECT_EQ(px(0, 0), (std::vector<int>{127, 0, 128, 255}));
    EXPECT_EQ(px(3, 0), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(px(0, 3), (std::vector<int>{0, 0, 0, 0}));
}

TEST(GuiRaster, TheBackgroundIsStretchedNearestPixel) {
    auto t = std::make_shared<Texture>(
        2, 1, std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255});  // red, green
    const GuiBox box{{0, 0, 4, 2}, t, Color::White(), ""};
    const auto f = RenderGuiBoxes(4, 2, std::span<const GuiBox>(&box, 1));
    // Each of the two texels covers two columns, so x 0 and 1 check the red byte, x 2 and 3 the
    // green one. Smooth filtering would mix the colours at x 1 and 2 and miss 255.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(f[(y * 4 + x) * 4 + (x < 2 ? 0 : 1)], 255);
}

}  // namespace
}  // namespace rk::engine::test
