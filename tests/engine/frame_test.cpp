/*
 * Pins down what one Engine::Frame does: the order of its phases, how the clock advances, and how
 * many fixed steps it takes. The tests observe this from outside, through frame hooks, Recorder
 * components and a coroutine that write into one journal, or by counting Physics hook calls, one
 * per fixed step. Virtual time makes the expected numbers exact. The rest covers refused clock
 * values, the tick counter, the one-engine rule and the quit request.
 */
#include <cmath>

#include "engine_fixture.h"

namespace rk::engine::test {
namespace {

// Shows where in the frame a coroutine resumes. Its journal pointer must be set before the routine
// first resumes, since the loop writes through it unchecked.
class Looper : public Component {
    RK_COMPONENT(Looper)
    Journal* journal = nullptr;
    // Each wait comes before its note, so nothing is written until a frame resumes the routine:
    // once between Update and LateUpdate, and once after the immediate GUI.
    Routine Loop() {
        for (;;) {
            co_await WaitForNextFrame{};
            journal->push_back("routine:nextFrame");
            co_await WaitForEndOfFrame{};
            journal->push_back("routine:endOfFrame");
        }
    }
};

TEST_F(EngineTest, FrameRunsPhasesInOrder) {
    SceneObject* o = SceneObject::Create("o");
    auto* rec = o->AddComponent<Recorder>(&journal, "rec");
    auto* victim = o->AddComponent<Recorder>(&journal, "victim");
    auto* looper = o->AddComponent<Looper>();
    looper->journal = &journal;
    looper->StartRoutine(looper->Loop());
    const std::pair<FramePhase, const char*> phases[] = {
        {FramePhase::FrameStart, "FrameStart"}, {FramePhase::PointerDispatch, "Pointer"},
        {FramePhase::Physics, "Physics"},       {FramePhase::UiRebuild, "UiRebuild"},
        {FramePhase::Render, "Render"},         {FramePhase::ImmediateGui, "Gui"},
    };
    for (auto [phase, name] : phases) {
        engine.AddFrameHook(phase, [this, n = std::string(name)] { journal.push_back(n); });
    }
    victim->SetEnabled(false);  // quiet until it is destroyed
    // Drops what the components noted during set-up, so the comparison begins with the frame
    // itself.
    journal.clear();

    engine.RequestRender();
    engine.Frame();  // dt 0.05, step 0.02: 2 fixed steps; nothing has started yet
    // Physics appears twice without rec:FixedUpdate, because fixed steps come before Start and a
    // component gets no FixedUpdate until it has started.
    const Journal first = {
        "FrameStart", "Pointer",           "Physics",        "Physics",   "rec:Start",
        "rec:Update", "routine:nextFrame", "rec:LateUpdate", "UiRebuild", "Render",
        "Gui",        "routine:endOfFrame"};
    EXPECT_EQ(journal, first);

    journal.clear();
    // Destroying the victim in the middle of Update must not take effect there: its OnDestroy is
    // expected last, after the end-of-frame routines. It was disabled beforehand, so no OnDisable
    // is expected.
    rec->onUpdate = [victim](Recorder&) { Destroy(victim); };
    engine.Frame();  // 3 fixed steps; no render asked for
    // The 0.01 left from the first frame plus 0.05 makes 0.06, hence three steps. Render is
    // missing because the earlier request served one frame only.
    const Journal second = {"FrameStart",
                            "Pointer",
                            "rec:FixedUpdate",
                            "Physics",
                            "rec:FixedUpdate",
                            "Physics",
                            "rec:FixedUpdate",
                            "Physics",
                            "rec:Update",
                            "routine:nextFrame",
                            "rec:LateUpdate",
                            "UiRebuild",
                            "Gui",
                            "routine:endOfFrame",
                            "victim:OnDestroy"};
    EXPECT_EQ(journal, second);
}

TEST_F(EngineTest, FrameHookCanBeRemovedFromInsideAHook) {
    int calls = 0;
    int token = 0;
    // The lambda captures token by reference because its value is assigned only after the hook has
    // been registered; the hook first runs in a later frame.
    token = engine.AddFrameHook(FramePhase::UiRebuild, [&] {
        ++calls;
        engine.RemoveFrameHook(token);
    });
    Frames(3);
    EXPECT_EQ(calls, 1);
}

TEST_F(EngineTest, ClockAdvancesByVirtualDelta) {
    Clock& clock = engine.GetClock();
    EXPECT_EQ(clock.FrameCount(), 0);
    // Quarters and halves are exact in binary, so the sums below carry no rounding error.
    clock.SetVirtual(0.25);
    Frames(4);
    EXPECT_EQ(clock.FrameCount(), 4);
    EXPECT_DOUBLE_EQ(clock.Time(), 1.0);
    EXPECT_DOUBLE_EQ(clock.DeltaTime(), 0.25);
    EXPECT_DOUBLE_EQ(clock.RealtimeSinceStartup(), 1.0);

    clock.SetTimeScale(0.5);
    engine.Frame();
    EXPECT_DOUBLE_EQ(clock.DeltaTime(), 0.125);
    EXPECT_DOUBLE_EQ(clock.UnscaledDeltaTime(), 0.25);
    // Four frames of 0.25 give 1.0, and the half-speed frame adds 0.125 scaled but 0.25 unscaled.
    // The three paused frames below then add 0.75 to the unscaled time only, reaching 2.0.
    EXPECT_DOUBLE_EQ(clock.Time(), 1.125);
    EXPECT_DOUBLE_EQ(clock.UnscaledTime(), 1.25);

    clock.SetTimeScale(0.0);
    int fixed = 0;
    engine.AddFrameHook(FramePhase::Physics, [&] { ++fixed; });
    Frames(3);
    EXPECT_DOUBLE_EQ(clock.Time(), 1.125);  // frozen
    EXPECT_DOUBLE_EQ(clock.UnscaledTime(), 2.0);
    EXPECT_EQ(fixed, 0);
    EXPECT_EQ(clock.FrameCount(), 8);
}

// One clock setting and the number of Physics calls expected in each successive frame.
struct FixedCase {
    double frameDelta;
    double step;
    std::vector<int> perFrame;
};

TEST(EngineClock, FixedStepsComeFromTheAccumulator) {
    const FixedCase cases[] = {
        {0.05, 0.02, {2, 3, 2, 3, 2, 3}},
        {0.01, 0.02, {0, 1, 0, 1}},
        {1.0 / 60, 1.0 / 60, {1, 1, 1, 1, 1, 1, 1, 1}},  // float drift must not drop a step
        {0.1, 0.02, {5, 5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameDelta << " / " << c.step);
        Engine::Options o;
        o.fixedDt = c.frameDelta;
        o.fixedStep = c.step;
        // A new engine for each case starts with an empty accumulator; it is destroyed at the end
        // of the pass, as two may not exist together.
        Engine engine(o);
        int steps = 0;
        engine.AddFrameHook(FramePhase::Physics, [&] { ++steps; });
        std::vector<int> got;
        for (size_t i = 0; i < c.perFrame.size(); ++i) {
            steps = 0;
            engine.Frame();
            got.push_back(steps);
        }
        EXPECT_EQ(got, c.perFrame);
    }
}

struct CatchUpCase {
    double frameDelta;
    double step;
    double timeScale;
    int steps;  // in each of the first frames
};

// Regression: Time.timeScale = 1e300, or a 1e308 frame delta, made one frame's fixed-step
// catch-up loop run (practically) forever; a frame now covers at most the maximum delta.
TEST(EngineClock, FixedCatchUpOfAFrameIsBoundedByTheMaximumDelta) {
    const CatchUpCase cases[] = {
        {1e308, 0.02, 1, 16},  // 0.3333 s of 0.02 s steps
        {0.02, 0.02, 1e300, 16}, {1.0, 0.02, 1, 16},
        {1.0, 0.5, 1, 1},   // a step longer than the maximum still runs once a frame
        {0.1, 0.02, 1, 5},  // within the bound nothing changes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameDelta << " / " << c.step << " x" << c.timeScale);
        Engine::Options o;
        o.fixedDt = c.frameDelta;
        o.fixedStep = c.step;
        Engine engine(o);
        engine.GetClock().SetTimeScale(c.timeScale);
        int steps = 0;
        engine.AddFrameHook(FramePhase::Physics, [&] { ++steps; });
        // Several frames are checked because 16 steps use 0.32 of 0.3333. Were the remaining
        // 0.0133 added on top of the next capped frame, that frame would run 17 steps.
        for (int frame = 0; frame < 3; ++frame) {
            steps = 0;
            engine.Frame();
            EXPECT_EQ(steps, c.steps) << "frame " << frame;
        }
    }
}

TEST(EngineClock, ValuesThatWouldStallTheClockAreRefused) {
    Clock clock(true, 0.02, 0.02, 0.3333);
    const double nan = std::nan(""), inf = HUGE_VAL;
    // The last two values are positive but below the minimum step, so a check for greater than
    // zero alone would not refuse them.
    for (double bad : {nan, inf, 0.0, -1.0, 1e-300, Clock::kMinFixedDeltaTime / 2})
        EXPECT_THROW(clock.SetFixedDeltaTime(bad), std::invalid_argument) << bad;
    for (double bad : {nan, inf, -inf}) {
        EXPECT_THROW(clock.SetTimeScale(bad), std::invalid_argument) << bad;
        EXPECT_THROW(clock.SetVirtual(bad), std::invalid_argument) << bad;
    }
    for (double bad : {nan, inf, -1.0})
        EXPECT_THROW(clock.SetMaxDeltaTime(bad), std::invalid_argument) << bad;
    EXPECT_DOUBLE_EQ(clock.FixedDeltaTime(), 0.02) << "a refused value changes nothing";
    EXPECT_DOUBLE_EQ(clock.TimeScale(), 1.0);
    // The minimum itself is accepted; the bound is inclusive.
    clock.SetFixedDeltaTime(Clock::kMinFixedDeltaTime);
    EXPECT_DOUBLE_EQ(clock.FixedDeltaTime(), Clock::kMinFixedDeltaTime);
    // The loop above already demands the throw for NaN; this part checks that the message names
    // the setting.
    try {
        clock.SetFixedDeltaTime(nan);
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("fixed delta time"), std::string::npos) << e.what();
    }
}

class FixedProbe : public Component {
    RK_COMPONENT(FixedProbe)
    double seen = -1;
    void FixedUpdate() override { seen = Engine::Current().GetClock().DeltaTime(); }
};

TEST_F(EngineTest, DeltaTimeInsideFixedStepIsTheFixedStep) {
    auto* probe = SceneObject::Create("p")->AddComponent<FixedProbe>();
    // Two frames are needed: in the first, the fixed steps run before the probe has started, so
    // seen would still be -1.
    Frames(2);
    EXPECT_DOUBLE_EQ(probe->seen, 0.02);
    // Once the fixed steps are done, DeltaTime reports the frame's delta again.
    EXPECT_DOUBLE_EQ(engine.GetClock().DeltaTime(), 0.05);
}

TEST_F(EngineTest, RealClockClampsToMaxDelta) {
    Clock& clock = engine.GetClock();
    clock.SetReal();
    clock.SetMaxDeltaTime(0.0);  // any measured delta clamps to exactly 0
    engine.Frame();
    EXPECT_FALSE(clock.IsVirtual());
    EXPECT_DOUBLE_EQ(clock.DeltaTime(), 0.0);
    EXPECT_EQ(clock.FrameCount(), 1);
}

TEST(TickCount, IsMonotonicModuloWrap) {
    int32_t a = TickCountMs();
    int32_t b = TickCountMs();
    // Unsigned subtraction stays correct across the wrap: from 2147483647 to -2147483648 it yields
    // 1, where signed arithmetic would overflow. A counter running backwards would give a huge
    // difference and fail.
    EXPECT_LT(static_cast<uint32_t>(b) - static_cast<uint32_t>(a), 1000u);
}

TEST(EngineInstance, CreateDestroyCreateAndOnlyOneAtATime) {
    {
        Engine first;
        SceneObject::Create("a");
        EXPECT_EQ(&Engine::Current(), &first);
        // The second constructor must throw while the first engine lives. Leaving the block
        // destroys the first, and the next engine starts with no objects and frame count 0.
        EXPECT_THROW(Engine second, std::logic_error);
    }
    EXPECT_FALSE(Engine::Exists());
    Engine again;
    EXPECT_EQ(again.ObjectCount(), 0u);
    EXPECT_EQ(again.GetClock().FrameCount(), 0);
    again.Frame();
    EXPECT_EQ(again.GetClock().FrameCount(), 1);
}

TEST_F(EngineTest, QuitRequestCarriesTheExitCode) {
    EXPECT_FALSE(engine.QuitRequested());
    // The request is visible at once, without a frame having to run.
    engine.RequestQuit(3);
    EXPECT_TRUE(engine.QuitRequested());
    EXPECT_EQ(engine.ExitCode(), 3);
}

}  // namespace
}  // namespace rk::engine::test
