// The screen adapter's bars, as the GUI pass records them and as the software renderer draws them.
#include <gtest/gtest.h>

#include "device/ScreenAdapter.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/gui/GuiRaster.h"
#include "engine/render/Png.h"
#include "support/TestSupport.h"

namespace rk::test {
namespace {

using engine::Rect;

// Checks the bars that ScreenAdapter draws at two opposite screen edges, from the recorded GUI
// boxes through to pixels and a saved PNG. A test sets the resolution, creates an adapter with its
// orientation flags and runs a frame; the GUI pass records boxes, which the tests compare as
// rectangles or hand to the software renderer. Boxes are those of the latest frame, so a change to
// the adapter or screen shows only after another Frame call. Coordinates start at the top left.
class ScreenAdapterTest : public ::testing::Test {
protected:
    ScreenAdapter* Adapter(bool left, bool right, bool portrait) {
        auto* a = engine::SceneObject::Create("root")->AddComponent<ScreenAdapter>();
        a->SetData(left, right, portrait);
        return a;
    }
    // Reduces the recorded boxes to their rectangles in drawing order, so comparisons also fix
    // which bar comes first.
    std::vector<Rect> Drawn() {
        std::vector<Rect> out;
        for (const auto& b : engine.GetGui().Boxes()) out.push_back(b.rect);
        return out;
    }

    LogCapture log;
    engine::Engine engine;
};

TEST_F(ScreenAdapterTest, BarsForEachFlagAndScreen) {
    const struct {
        const char* name;
        bool left, right, portrait;
        int w, h;
        std::vector<Rect> bars;
    } cases[] = {
        {"portrait 600x960",
         false,
         false,
         true,
         600,
         960,
         {{138, 0, 324, 60}, {138, 910, 324, 50}}},
        {"portrait 1080x1920",
         false,
         false,
         true,
         1080,
         1920,
         {{378, 0, 324, 60}, {378, 1870, 324, 50}}},
        {"left 960x600", true, false, false, 960, 600, {{0, 138, 60, 324}, {910, 138, 50, 324}}},
        {"right 960x600", false, true, false, 960, 600, {{0, 138, 50, 324}, {900, 138, 60, 324}}},
        {"left wins over right",
         true,
         true,
         false,
         960,
         600,
         {{0, 138, 60, 324}, {910, 138, 50, 324}}},
        {"portrait wins over landscape",
         true,
         true,
         true,
         600,
         960,
         {{138, 0, 324, 60}, {138, 910, 324, 50}}},
        {"no flag", false, false, false, 600, 960, {}},
        {"odd width", false, false, true, 601, 961, {{138.5f, 0, 324, 60}, {138.5f, 911, 324, 50}}},
    };
    // Bars are 324 long and centred: (600 - 324) / 2 = 138, and an odd width of 601 keeps the half
    // pixel at 138.5. In portrait the top bar is 60 thick and the bottom one 50, starting at 960 -
    // 50 = 910. The landscape flags choose which side gets the 60: left puts it at x 0, right at
    // 960 - 60 = 900.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.GetScreen().SetResolution(c.w, c.h);
        ScreenAdapter* a = Adapter(c.left, c.right, c.portrait);
        engine.Frame();
        EXPECT_EQ(Drawn(), c.bars);
        // Destroyed at once, since an adapter left alive would add its own bars to the next case's
        // frame.
        engine::DestroyImmediate(a->sceneObject());
    }
}

TEST_F(ScreenAdapterTest, BarsAreOpaqueYellowWithoutTextAndFollowTheThicknessFields) {
    engine.GetScreen().SetResolution(600, 960);
    ScreenAdapter* a = Adapter(false, false, true);
    // Stops the test here if there is no texture, because the following lines dereference it.
    ASSERT_TRUE(a->tex2D);
    EXPECT_EQ(a->tex2D->width(), 5);
    EXPECT_EQ(a->tex2D->height(), 5);
    // The colour is packed as red, green, blue, alpha: 255, 235, 4 and 255.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(a->tex2D->GetPixel(x, y), 0xFFEB04FFu);
    EXPECT_EQ(a->style.normal.background, a->tex2D);
    // Changed after SetData and still honoured, so thickness is read while drawing. The bottom bar
    // moves with it, to 960 - 30 = 930.
    a->topHeight = 80;
    a->bottomHeight = 30;
    engine.Frame();
    ASSERT_EQ(engine.GetGui().Boxes().size(), 2u);
    for (const auto& b : engine.GetGui().Boxes()) {
        EXPECT_EQ(b.background, a->tex2D);
        EXPECT_TRUE(b.text.empty());
    }
    EXPECT_EQ(Drawn(), (std::vector<Rect>{{138, 0, 324, 80}, {138, 930, 324, 30}}));
}

TEST_F(ScreenAdapterTest, EachFrameRedrawsAndADisabledAdapterDrawsNothing) {
    engine.GetScreen().SetResolution(600, 960);
    ScreenAdapter* a = Adapter(false, false, true);
    for (int i = 0; i < 3; ++i) engine.Frame();
    // Two boxes after three frames, not six: a frame replaces the recorded list instead of adding
    // to it.
    EXPECT_EQ(engine.GetGui().Boxes().size(), 2u);
    engine.GetScreen().SetResolution(960, 600);  // turned: the next pass uses the new size
    a->SetData(false, true, false);
    engine.Frame();
    EXPECT_EQ(Drawn(), (std::vector<Rect>{{0, 138, 50, 324}, {900, 138, 60, 324}}));
    a->SetEnabled(false);
    engine.Frame();
    // The list is emptied even when nothing draws, so the bars of the previous frame do not
    // linger.
    EXPECT_TRUE(engine.GetGui().Boxes().empty());
}

TEST_F(ScreenAdapterTest, TheSoftwareRendererFillsExactlyTheBars) {
    engine.GetScreen().SetResolution(600, 960);
    Adapter(false, false, true);
    engine.Frame();
    const auto& boxes = engine.GetGui().Boxes();
    std::vector<uint8_t> frame = engine::RenderGuiBoxes(600, 960, boxes);
    // Four bytes per pixel, stored row by row from the top, which is the layout the two lambdas
    // below index into.
    ASSERT_EQ(frame.size(), 600u * 960u * 4u);
    auto yellow = [&](int x, int y) {
        // Widened to size_t before multiplying, so the offset is computed in the index type.
        const uint8_t* p = &frame[(size_t(y) * 600 + x) * 4];
        return p[0] == 255 && p[1] == 235 && p[2] == 4 && p[3] == 255;
    };
    // Pixels outside the bars stay fully transparent, not black with an opaque alpha.
    auto empty = [&](int x, int y) {
        const uint8_t* p = &frame[(size_t(y) * 600 + x) * 4];
        return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
    };
    // Top bar x 138 to 462, y 0 to 60; bottom bar x 138 to 462, y 910 to 960.
    for (auto [x, y] : {std::pair{138, 0},
                        {461, 0},
                        {138, 59},
                        {461, 59},
                        {300, 30},
                        {138, 910},
                        {461, 959},
                        {300, 935}})
        EXPECT_TRUE(yellow(x, y)) << x << "," << y;
    // Probes just outside the edges. A bar's far edge is exclusive: 138 + 324 = 462 is already
    // empty while 461 is filled, and row 60 is the first one below the top bar.
    for (auto [x, y] :
         {std::pair{137, 0}, {462, 0}, {138, 60}, {300, 480}, {137, 959}, {462, 910}, {300, 909}})
        EXPECT_TRUE(empty(x, y)) << x << "," << y;
    // The probes touch few pixels, so the total catches stray or missing ones elsewhere: 19440 for
    // the top bar plus 16200 for the bottom one, 35640 in all.
    size_t count = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 600; ++x) count += yellow(x, y);
    EXPECT_EQ(count, 324u * 60u + 324u * 50u);
}

TEST_F(ScreenAdapterTest, TheDrawnFrameSavesAsAPngThatDecodesToTheBars) {
    engine.GetScreen().SetResolution(960, 600);
    Adapter(true, false, false);
    engine.Frame();
    TempDir dir;
    const auto path = (dir.Path() / "frame.png").string();
    std::string error;
    ASSERT_TRUE(engine::SaveGuiFramePng(path, 960, 600, engine.GetGui().Boxes(), &error)) << error;
    const auto bytes = ReadFile(path);
    // The decoder takes unsigned bytes, so the file content is viewed through a cast without
    // copying; bytes must stay alive during the call.
    auto frame = engine::DecodePng(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &error);
    ASSERT_TRUE(frame) << error;
    EXPECT_EQ(frame->width(), 960);
    EXPECT_EQ(frame->height(), 600);
    // Landscape left: the 60-pixel bar at the left, the 50-pixel one at the right.
    EXPECT_EQ(frame->GetPixel(0, 138), 0xFFEB04FFu);
    EXPECT_EQ(frame->GetPixel(59, 461), 0xFFEB04FFu);
    // Pixel 60 is the first past the left bar. Reading 0 here shows that transparency survives the
    // save and decode, just as the yellow pixels keep their full alpha.
    EXPECT_EQ(frame->GetPixel(60, 300), 0u);
    EXPECT_EQ(frame->GetPixel(910, 300), 0xFFEB04FFu);
    EXPECT_EQ(frame->GetPixel(909, 300), 0u);
    EXPECT_EQ(frame->GetPixel(0, 137), 0u);
    // A missing parent directory makes the save return false with a message, and it is not created
    // on the way.
    EXPECT_FALSE(engine::SaveGuiFramePng((dir.Path() / "no/such/dir/f.png").string(), 960, 600,
                                         engine.GetGui().Boxes(), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace rk::test
