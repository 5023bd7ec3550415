/*
 * Checks that lines drawn through the free DrawLine land in the running engine's DebugDraw, last
 * for their duration and vanish on shutdown. The ageing test draws from a component's Update,
 * counts the lines in a Render hook, then steps frames until the list is empty. The last test has
 * no engine and passes explicit times to a DebugDraw of its own.
 */
#include "engine/DebugDraw.h"

#include "engine_fixture.h"

namespace rk::engine::test {
namespace {

size_t LinesNow() {
    return Engine::Current().GetDebugDraw().Lines().size();
}

TEST_F(EngineTest, DebugLineKeepsWhatWasDrawn) {
    DrawLine({1, 2, 3}, {4, 5, 6}, Color::Red(), 2.0f);
    const auto& lines = engine.GetDebugDraw().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].start, Vector3(1, 2, 3));
    EXPECT_EQ(lines[0].end, Vector3(4, 5, 6));
    EXPECT_EQ(lines[0].color, Color::Red());
    EXPECT_FLOAT_EQ(lines[0].duration, 2.0f);
}

// dt is 0.05: a line drawn at t lasts through every frame whose time is at most t + duration.
struct AgeCase {
    float duration;
    int framesSeen;  // frames after the drawing one that still hold the line
};

TEST_F(EngineTest, DebugLinesAgeByUnscaledTimeAtFrameStart) {
    // With 0.05 per frame, 0.12 covers the frames at +0.05 and +0.10 but not +0.15, hence 2; 0.26
    // reaches +0.25, hence 5. Zero and negative durations still show in the drawing frame.
    const AgeCase cases[] = {{0.0f, 0}, {-1.0f, 0}, {0.12f, 2}, {0.26f, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        engine.GetDebugDraw().Clear();
        SceneObject* o = SceneObject::Create("drawer");
        auto* rec = o->AddComponent<Recorder>(nullptr, "d");
        bool drawn = false;
        rec->onUpdate = [&](Recorder&) {
            if (!drawn) DrawLine({}, {1, 0, 0}, Color::Green(), c.duration);
            drawn = true;
        };
        size_t seenAtRender = 0;
        int hook = engine.AddFrameHook(FramePhase::Render, [&] { seenAtRender = LinesNow(); });
        engine.RequestRender();
        engine.Frame();
        EXPECT_EQ(seenAtRender, 1u) << "drawn in Update, shown by the same frame's render";
        engine.RemoveFrameHook(hook);
        engine.GetClock().SetTimeScale(0.0);  // a paused game does not freeze the overlay
        int seen = 0;
        for (int i = 0; i < 10; ++i) {
            engine.Frame();
            if (LinesNow() == 0) break;
            ++seen;
        }
        EXPECT_EQ(seen, c.framesSeen);
        engine.GetClock().SetTimeScale(1.0);
        Destroy(o);
        // Destruction waits for the end of a frame, so one runs here while the locals that
        // onUpdate refers to are still alive.
        engine.Frame();
    }
}

TEST_F(EngineTest, ShutdownClearsDebugLines) {
    DrawLine({}, {1, 1, 1}, Color::White(), 10.0f);
    engine.Shutdown();
    EXPECT_TRUE(engine.GetDebugDraw().Lines().empty());
}

TEST(DebugDraw, WithoutAnEngineDrawingDoesNothing) {
    ASSERT_FALSE(Engine::Exists());
    DrawLine({}, {1, 0, 0}, Color::Red(), 1.0f);
    DebugDraw own;
    // Drawn at 5.0 for 1.0: the line is still held at exactly 6.0 and gone at 6.01.
    own.AddLine({}, {0, 1, 0}, Color::Blue(), 1.0f, 5.0);
    own.Age(6.0);
    EXPECT_EQ(own.Lines().size(), 1u);
    own.Age(6.01);
    EXPECT_TRUE(own.Lines().empty());
}

}  // namespace
}  // namespace rk::engine::test
