/*
 * Checks how Input changes from frame to frame. Queued events have no effect until the next Frame,
 * which applies them before Update runs; down and up queries then hold for that frame alone, while
 * the held state lasts until a release. The input tests therefore queue first, run a frame, and
 * read the state afterwards. The last test covers the defaults of Screen and its safe area.
 */
#include "engine_fixture.h"

namespace rk::engine::test {
namespace {

// Latches whether Update ever saw the Escape press, so the test can ask after the frame what was
// visible during it.
class KeyProbe : public Component {
    RK_COMPONENT(KeyProbe)
    bool sawDown = false;

protected:
    void Update() override {
        sawDown = sawDown || Engine::Current().GetInput().GetKeyDown(KeyCode::Escape);
    }
};

TEST_F(EngineTest, KeyDownIsTrueOnlyInTheFrameItWentDown) {
    Input& in = engine.GetInput();
    auto* probe = SceneObject::Create("o")->AddComponent<KeyProbe>();
    engine.Frame();
    in.QueueKeyDown(KeyCode::Escape);
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Escape));  // applied at the next frame
    engine.Frame();
    EXPECT_TRUE(probe->sawDown);  // visible to Update of that frame
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(in.GetKey(KeyCode::Escape));
    EXPECT_TRUE(in.AnyKeyDown());
    // With nothing new queued the press edge is gone, but the key still counts as held.
    engine.Frame();
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(in.GetKey(KeyCode::Escape));
    EXPECT_FALSE(in.AnyKeyDown());
    in.QueueKeyUp(KeyCode::Escape);
    engine.Frame();
    EXPECT_TRUE(in.GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(in.GetKey(KeyCode::Escape));
    engine.Frame();
    EXPECT_FALSE(in.GetKeyUp(KeyCode::Escape));
}

TEST_F(EngineTest, DownAndUpInOneFrameBothShow) {
    Input& in = engine.GetInput();
    in.QueueKeyDown(KeyCode::Space);
    in.QueueKeyUp(KeyCode::Space);
    in.QueueKeyDown(KeyCode::A);
    in.QueueKeyDown(KeyCode::A);  // a repeat is not a second press
    // Space ends the frame released, yet both edges show; code that polled only GetKey would miss
    // such a short tap.
    engine.Frame();
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(in.GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(in.GetKey(KeyCode::Space));
    EXPECT_TRUE(in.GetKey(KeyCode::A));
}

TEST_F(EngineTest, PointerAndMouseButtons) {
    Input& in = engine.GetInput();
    in.QueuePointer({100, 200});
    in.QueuePointerButton(0, true);
    engine.Frame();
    EXPECT_EQ(in.MousePosition(), Vector2(100, 200));
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButton(0));
    // A pointer button can also be read as a key.
    EXPECT_TRUE(in.GetKey(KeyCode::Mouse0));
    EXPECT_FALSE(in.GetMouseButton(1));
    in.QueuePointer({110, 210});
    in.QueuePointerButton(0, false);
    engine.Frame();
    EXPECT_EQ(in.MousePosition(), Vector2(110, 210));
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));
    EXPECT_FALSE(in.GetMouseButton(7));  // out of range reads false
}

// Seven events are queued but only five samples come out: move, press 0, move, press 2, release 0.
// The key and the repeated press leave none.
TEST_F(EngineTest, PointerSamplesKeepTheOrderOfOneFrame) {
    Input& in = engine.GetInput();
    using Kind = Input::PointerSample::Kind;
    in.QueuePointer({10, 20});
    in.QueuePointerButton(0, true);
    in.QueueKeyDown(KeyCode::A);     // keys are no pointer samples
    in.QueuePointerButton(0, true);  // already down: no change, no sample
    in.QueuePointer({30, 40});
    in.QueuePointerButton(2, true);
    in.QueuePointerButton(0, false);
    engine.Frame();
    const auto s = in.PointerSamplesThisFrame();
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].kind, Kind::Move);
    EXPECT_EQ(s[0].position, Vector2(10, 20));
    EXPECT_EQ(s[1].kind, Kind::ButtonDown);
    EXPECT_EQ(s[1].button, 0);
    // Each sample keeps the position at its own moment. The pointer ends this frame at (30, 40),
    // but the first press still reports (10, 20).
    EXPECT_EQ(s[1].position, Vector2(10, 20)) << "where the pointer was at the press";
    EXPECT_EQ(s[2].kind, Kind::Move);
    EXPECT_EQ(s[3].button, 2);
    EXPECT_EQ(s[4].kind, Kind::ButtonUp);
    EXPECT_EQ(s[4].position, Vector2(30, 40));
    engine.Frame();
    EXPECT_TRUE(in.PointerSamplesThisFrame().empty()) << "only the frame that applied them";
}

TEST_F(EngineTest, ScreenDefaultsAndResolution) {
    Screen& s = engine.GetScreen();
    EXPECT_EQ(s.Width(), 1080);
    EXPECT_EQ(s.Height(), 1920);
    EXPECT_FLOAT_EQ(s.Dpi(), 420);
    EXPECT_EQ(s.SafeArea(), Rect(0, 0, 1080, 1920));
    s.SetSafeArea({0, 80, 1080, 1760});
    // A new resolution resets the safe area to the whole screen, so the custom one set just before
    // is lost; a caller who wants one must set it after the resolution.
    s.SetResolution(1920, 1080);
    EXPECT_EQ(s.SafeArea(), Rect(0, 0, 1920, 1080));
}

}  // namespace
}  // namespace rk::engine::test
