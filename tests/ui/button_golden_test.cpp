// The buttons' feedback as pictures, a sequence of four 96x64 frames driven by one pointer
// timeline: idle; the orange button held (shrunk to 0.95 and darkened, its brown mark darkened
// with it); a drag that starts on the grey grip, a UIDragButton lying over the striped list,
// scrolling the list behind it by 20 px while the grip shows its press; and the release, the grip
// restored and the list left where the drag took it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "pointer_fixture.h"
#include "support/Golden.h"
#include "ui/UIButton.h"

namespace rk {
namespace {

using engine::Color;
using engine::SceneObject;

class ButtonPictures : public test::PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        engine.GetScreen().SetResolution(96, 64);
        renderer = std::make_unique<engine::FrameRenderer>(engine);
    }
    void TearDown() override {
        renderer.reset();
        engine::Graphics::SetScreenTarget(nullptr);
    }
    // Plays the timeline, drawing its last frame.
    std::shared_ptr<engine::Texture> Shot(std::string_view timeline, int frames) {
        if (frames > 1) Play(timeline, frames - 1);
        engine.RequestRender();
        Play(frames > 1 ? "" : timeline, 1);
        return renderer->Compose();
    }
    std::unique_ptr<engine::FrameRenderer> renderer;
};

TEST_F(ButtonPictures, APressAndADragPassedThroughToTheListBehind) {
    canvasObject->AddComponent<engine::Image>()->SetColor(Color(0.1f, 0.1f, 0.16f, 1));

    SceneObject* ok = Element("ok", {24, 32}, {36, 36}, Color(0.95f, 0.55f, 0.1f, 1));
    Element("mark", ok->transform(), {18, 18}, {18, 8}, Color(0.3f, 0.1f, 0.05f, 1));
    auto* okButton = ok->AddComponent<UIButton>();
    okButton->playAnim = true;
    okButton->normalColor = Color(0.95f, 0.55f, 0.1f, 1);
    okButton->pressedColor = Color(0.7f, 0.4f, 0.08f, 1);

    SceneObject* view = Element("view", {68, 32}, {44, 56}, Color(0.2f, 0.2f, 0.25f, 1));
    view->AddComponent<engine::RectMask2D>();
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    SceneObject* content = SceneObject::Create("content", view->transform(), true);
    auto* rt = Rect(content);
    rt->SetAnchorMin({0, 1});
    rt->SetAnchorMax({1, 1});
    rt->SetPivot({0.5f, 1});
    rt->SetSizeDelta({0, 84});
    rt->SetAnchoredPosition({0, 0});
    const Color rows[] = {{0.9f, 0.3f, 0.3f, 1}, {0.3f, 0.8f, 0.3f, 1}, {0.3f, 0.5f, 0.9f, 1},
                          {0.9f, 0.8f, 0.2f, 1}, {0.8f, 0.3f, 0.8f, 1}, {0.2f, 0.8f, 0.8f, 1}};
    for (int i = 0; i < 6; ++i)
        Element("row", content->transform(), {22, 84 - 7 - 14.0f * i}, {40, 12}, rows[i]);
    scroll->SetContent(rt);
    scroll->horizontal = false;
    scroll->inertia = false;

    SceneObject* grip = Element("grip", {68, 32}, {20, 48}, Color(0.85f, 0.85f, 0.85f, 1));
    auto* gripButton = grip->AddComponent<UIDragButton>();
    gripButton->playAnim = true;
    gripButton->penetrable = true;
    gripButton->normalColor = Color(0.85f, 0.85f, 0.85f, 1);
    gripButton->pressedColor = Color(0.45f, 0.45f, 0.45f, 1);
    engine.Frame();

    const auto idle = Shot("", 1);
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(test::MatchesGolden(*idle, "ui_buttons_seq_1_idle"));

    const auto held = Shot("1 pointer 24 32\n1 button 0 down\n", 3);
    EXPECT_TRUE(okButton->isPressing);
    EXPECT_TRUE(test::MatchesGolden(*held, "ui_buttons_seq_2_pressed"));

    const auto dragging = Shot(
        "1 button 0 up\n2 pointer 68 20\n2 button 0 down\n3 pointer 68 32\n4 pointer 68 42\n"
        "5 pointer 68 52\n",
        6);
    EXPECT_TRUE(okButton->isClick);
    EXPECT_TRUE(gripButton->isPressing);
    EXPECT_NEAR(rt->AnchoredPosition().y, 20.0f, 1e-3f) << "the list behind followed the drag";
    EXPECT_TRUE(test::MatchesGolden(*dragging, "ui_buttons_seq_3_dragging"));

    const auto released = Shot("1 button 0 up\n", 3);
    EXPECT_FALSE(gripButton->isPressing);
    EXPECT_FALSE(gripButton->isClick) << "a drag is no click";
    EXPECT_NEAR(rt->AnchoredPosition().y, 20.0f, 1e-3f);
    EXPECT_TRUE(test::MatchesGolden(*released, "ui_buttons_seq_4_released"));
}

}  // namespace
}  // namespace rk
