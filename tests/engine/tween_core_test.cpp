// Tweens on the engine's virtual clock (0.05 s per frame): values, delay, loops, ids, kill and
// complete semantics, callbacks and destroyed targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tween/Tween.h"
#include "engine_fixture.h"

namespace rk::engine::test {
namespace {

// Drives tweens frame by frame on a clock that adds 0.05 s per frame and checks the values they
// write, the callbacks they fire and which handles stay alive. Tweens either run through the
// getter and setter on the fixture's float or act on a scene object's transform. Expected
// midpoints follow from the frame count, so tests that check them set a linear ease. Active counts
// are global to the tween system, so they take in each tween a test has started and not yet ended.
class TweenTest : public EngineTest {
protected:
    SceneObject* MakeObject(const char* name = "obj") { return SceneObject::Create(name); }
    float value = 0.0f;
    // The lambdas capture the fixture, so a test that assigns the float before the tween starts
    // also chooses its start value.
    Tween FloatTo(float end, float duration) {
        return Tweens::To([this] { return value; }, [this](float v) { value = v; }, end, duration);
    }
};

TEST_F(TweenTest, LinearFloatReachesEndAndCompletesOnce) {
    int completes = 0;
    Tween t = FloatTo(10.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completes; });
    // One frame is 0.05 s of 0.5 s, a tenth of the way to 10.
    Frames(1);
    EXPECT_NEAR(value, 1.0f, 1e-4);
    Frames(4);
    EXPECT_NEAR(value, 5.0f, 1e-4);
    Frames(5);
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
    // Extra frames after the end show that completion is not reported again.
    Frames(3);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    Tween t = FloatTo(10.0f, 0.5f).SetEase(Ease::Linear).SetDelay(0.2f);
    Frames(2);  // 0.1 s: still waiting
    // Changed during the delay on purpose: a start value read at creation would be 0 and give 5 at
    // the halfway check, not 7.
    value = 4.0f;
    Frames(2);  // 0.2 s: starts from 4, no progress yet
    EXPECT_FLOAT_EQ(value, 4.0f);
    Frames(5);  // 0.25 s into 0.5 s
    EXPECT_NEAR(value, 7.0f, 1e-4);
    EXPECT_TRUE(t.IsActive());
}

TEST_F(TweenTest, TransformScaleShortcutTargetsTheTransform) {
    SceneObject* o = MakeObject();
    Tween t = Tweens::DOScale(o->transform(), 0.5f, 0.1f).SetEase(Ease::Linear);
    EXPECT_EQ(t.Target(), TweenTarget(o->transform()));
    Frames(1);
    // Half of the 0.1 s has passed, so the scale is midway between 1 and 0.5.
    EXPECT_NEAR(o->transform()->LocalScale().x, 0.75f, 1e-5);
    Frames(1);
    EXPECT_EQ(o->transform()->LocalScale(), Vector3(0.5f, 0.5f, 0.5f));
}

TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
    SceneObject* o = MakeObject();
    int completes = 0, kills = 0;
    Tweens::DOLocalMove(o->transform(), Vector3(10, 0, 0), 1.0f)
        .OnComplete([&] { ++completes; })
        .OnKill([&] { ++kills; });
    Frames(2);
    // The tween still has most of its second left; losing its target must fire the kill callback
    // but not the complete callback, and log no warning.
    Destroy(o);
    Frames(3);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    EXPECT_EQ(log.CountAtLeast(LogLevel::Warning), 0u);
}

TEST_F(TweenTest, IdsCompareByValue) {
    // Integer and floating ids compare by number, while a number never equals its text form here.
    // String ids are case-sensitive, and an empty id does not even equal another empty one, so it
    // cannot serve as a match.
    struct Case {
        TweenId set, ask;
        bool same;
    };
    const std::vector<Case> cases = {
        {10000, 10000, true},
        {10000, 10001, false},
        {10000, 10000.0, true},
        {10000, "10000", false},
        {"reel", std::string("reel"), true},
        {"reel", "Reel", false},
        {1.5, 1.5, true},
        {TweenId(), TweenId(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.set == c.ask, c.same) << c.set.ToString();

    FloatTo(1.0f, 1.0f).SetId(7);
    FloatTo(1.0f, 1.0f).SetId(std::string("seven"));
    EXPECT_EQ(Tweens::Kill(TweenId(7)), 1);
    EXPECT_EQ(Tweens::Kill(TweenId("seven")), 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, KillWithCompleteWritesTheEndAndCallsComplete) {
    int completes = 0, kills = 0;
    SceneObject* o = MakeObject();
    Tweens::DOScale(o->transform(), 2.0f, 1.0f).OnComplete([&] { ++completes; }).OnKill([&] {
        ++kills;
    });
    Tweens::DOLocalMoveX(o->transform(), 5.0f, 1.0f).OnComplete([&] { ++completes; });
    Frames(1);
    // The count covers both tweens on the transform. Only the scale tween has a kill callback,
    // which is why two completions go with one kill.
    EXPECT_EQ(Tweens::Kill(TweenTarget(o->transform()), true), 2);
    EXPECT_EQ(o->transform()->LocalScale(), Vector3(2, 2, 2));
    EXPECT_FLOAT_EQ(o->transform()->LocalPosition().x, 5.0f);
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(kills, 1);
}

TEST_F(TweenTest, KillWithoutCompleteLeavesTheValueWhereItIs) {
    int completes = 0, kills = 0;
    Tween t = FloatTo(10.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completes; });
    t.OnKill([&] { ++kills; });
    Frames(2);
    t.Kill();
    // Two frames are 0.1 s of 1 s, so the value stays at 1 instead of jumping to 10.
    EXPECT_NEAR(value, 1.0f, 1e-4);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(kills, 1);
    t.Kill();  // a dead handle does nothing
    EXPECT_EQ(kills, 1);
}

TEST_F(TweenTest, LoopEnds) {
    struct Case {
        LoopType type;
        int loops;
        float expectEnd;
    };
    // 0 -> 10, linear, 0.2 s per loop.
    const std::vector<Case> cases = {
        {LoopType::Restart, 3, 10.0f},
        {LoopType::Yoyo, 2, 0.0f},
        {LoopType::Yoyo, 3, 10.0f},
        {LoopType::Incremental, 3, 30.0f},
    };
    for (const Case& c : cases) {
        // Each case shares the fixture's float, and the tween reads its start from it, so a
        // leftover end value would shift the next case.
        value = 0.0f;
        int steps = 0;
        bool done = false;
        FloatTo(10.0f, 0.2f)
            .SetEase(Ease::Linear)
            .SetLoops(c.loops, c.type)
            .OnStepComplete([&] { ++steps; })
            .OnComplete([&] { done = true; });
        // A loop of 0.2 s takes four frames. An even yoyo count finishes back at 0 and an odd one
        // at 10, while incremental adds 10 per loop and reaches 30 after three.
        Frames(4 * c.loops);
        EXPECT_TRUE(done) << int(c.type) << " x" << c.loops;
        EXPECT_NEAR(value, c.expectEnd, 1e-4) << int(c.type) << " x" << c.loops;
        EXPECT_EQ(steps, c.loops);
    }
}

TEST_F(TweenTest, YoyoMidwayGoesBack) {
    FloatTo(10.0f, 0.2f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    // The first loop uses 0.2 s, leaving 0.05 s of the return trip: 10 - 2.5 = 7.5.
    Frames(5);  // 0.25 s: a quarter back
    EXPECT_NEAR(value, 7.5f, 1e-4);
}

TEST_F(TweenTest, EndlessLoopsKeepGoingUntilKilled) {
    Tween t = FloatTo(1.0f, 0.1f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Restart);
    // Two frames make a loop, so 41 frames give 20 full loops and stop halfway through the next,
    // away from a loop boundary.
    Frames(41);
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(t.CompletedLoops(), 20);
    // An endless tween has no total length and reports -1.
    EXPECT_FLOAT_EQ(t.Duration(), -1.0f);
    t.Kill();
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, PauseAndPlayByIdAndTarget) {
    SceneObject* o = MakeObject();
    Tween a = FloatTo(10.0f, 1.0f).SetEase(Ease::Linear).SetId("a");
    Tweens::DOLocalMoveX(o->transform(), 10.0f, 1.0f).SetEase(Ease::Linear);
    Frames(2);
    EXPECT_EQ(Tweens::Pause(TweenId("a")), 1);
    EXPECT_EQ(Tweens::Pause(TweenTarget(o->transform())), 1);
    Frames(4);
    EXPECT_NEAR(value, 1.0f, 1e-4);
    EXPECT_NEAR(o->transform()->LocalPosition().x, 1.0f, 1e-4);
    EXPECT_FALSE(a.IsPlaying());
    // A paused tween is found only when the second argument is true; by default it does not count
    // as tweening.
    EXPECT_TRUE(Tweens::IsTweening(TweenId("a"), true));
    EXPECT_FALSE(Tweens::IsTweening(TweenId("a")));
    EXPECT_EQ(Tweens::Play(TweenId("a")), 1);
    Frames(2);
    EXPECT_NEAR(value, 2.0f, 1e-4);
    // Resuming by id leaves the transform's tween paused, so its position has not moved.
    EXPECT_NEAR(o->transform()->LocalPosition().x, 1.0f, 1e-4);
}

TEST_F(TweenTest, UnscaledTimeIgnoresTimeScale) {
    float scaled = 0.0f;
    Tweens::To([&] { return scaled; }, [&](float v) { scaled = v; }, 10.0f, 1.0f)
        .SetEase(Ease::Linear);
    FloatTo(10.0f, 1.0f).SetEase(Ease::Linear).SetUnscaled();
    // Four frames are 0.2 s unscaled but 0.1 s at half speed, hence 2 against 1.
    engine.GetClock().SetTimeScale(0.5);
    Frames(4);
    EXPECT_NEAR(scaled, 1.0f, 1e-4);
    EXPECT_NEAR(value, 2.0f, 1e-4);
}

TEST_F(TweenTest, SnappingRoundsWrittenValues) {
    SceneObject* o = MakeObject();
    Tweens::DOLocalMove(o->transform(), Vector3(10, 3, 0), 1.0f, true).SetEase(Ease::Linear);
    Frames(3);  // 1.5, 0.45
    // The written values are rounded: 1.5 becomes 2 and 0.45 becomes 0.
    EXPECT_EQ(o->transform()->LocalPosition(), Vector3(2, 0, 0));
}

TEST_F(TweenTest, CallbackOrderAndAThrowingCallbackIsLogged) {
    std::vector<std::string> seen;
    FloatTo(1.0f, 0.1f)
        .OnStart([&] { seen.push_back("start"); })
        .OnUpdate([&] {
            seen.push_back("update");
            throw std::runtime_error("boom");
        })
        .OnComplete([&] { seen.push_back("complete"); })
        .OnKill([&] { seen.push_back("kill"); });
    Frames(3);
    // The tween lasts two frames, and the exception thrown in the first update stops neither the
    // second update nor the completion. The kill callback comes last, after complete.
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "update", "update", "complete", "kill"}));
    EXPECT_TRUE(log.Contains("boom"));
}

TEST_F(TweenTest, CallbackMayKillItsOwnTween) {
    // Declared before the tween is built because the callback captures the handle by reference and
    // needs it assigned by the time a frame runs.
    Tween t;
    int updates = 0;
    t = FloatTo(1.0f, 1.0f).OnUpdate([&] {
        ++updates;
        t.Kill();
        // A new tween may take the freed slot at once; the old handle stays dead.
        FloatTo(2.0f, 1.0f);
    });
    Frames(3);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(t.IsActive());
    // The one left is the replacement created inside the callback.
    EXPECT_EQ(Tweens::ActiveCount(), 1);
}

TEST_F(TweenTest, EngineShutdownDropsTweensWithoutCallbacks) {
    int kills = 0;
    FloatTo(1.0f, 1.0f).OnKill([&] { ++kills; });
    engine.Shutdown();
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    // Shutdown differs from a kill: the tween is gone, yet its kill callback never ran.
    EXPECT_EQ(kills, 0);
}

TEST_F(TweenTest, GotoWritesThatMomentAndPausesUnlessAsked) {
    Tween t = FloatTo(10.0f, 1.0f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    Frames(1);
    // With two yoyo loops of 1 s, 1.25 s lies a quarter into the way back, so 7.5 is written at
    // once, without waiting for a frame.
    t.Goto(1.25f);
    EXPECT_NEAR(value, 7.5f, 1e-4);
    EXPECT_FALSE(t.IsPlaying());
    Frames(2);
    EXPECT_NEAR(value, 7.5f, 1e-4);
    // Passing true keeps it playing, so the next frame moves on from 0.5 s to 0.55 s.
    t.Goto(0.5f, true);
    Frames(1);
    EXPECT_NEAR(value, 5.5f, 1e-4);
}

TEST_F(TweenTest, KeptTweenRestartsFromItsStart) {
    int completes = 0;
    // Without auto-kill the finished tween stays active and its handle can still be restarted; it
    // then lasts until it is killed explicitly.
    Tween t = FloatTo(10.0f, 0.1f).SetEase(Ease::Linear).SetAutoKill(false).OnComplete([&] {
        ++completes;
    });
    Frames(3);
    EXPECT_TRUE(t.IsActive());
    EXPECT_TRUE(t.IsComplete());
    EXPECT_FLOAT_EQ(value, 10.0f);
    t.Restart();
    // Restart writes the original start value straight away, before a frame runs, and does not
    // take the current 10 as a new start.
    EXPECT_FLOAT_EQ(value, 0.0f);
    Frames(1);
    EXPECT_NEAR(value, 5.0f, 1e-4);
    Frames(1);
    EXPECT_EQ(completes, 2);
    t.Kill();
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, RelativeEndIsAnOffsetFromTheStart) {
    value = 3.0f;
    FloatTo(2.0f, 0.1f).SetRelative().SetEase(Ease::Linear);
    Frames(2);
    // The start of 3 plus the offset of 2 gives 5.
    EXPECT_FLOAT_EQ(value, 5.0f);
}

TEST_F(TweenTest, CompleteOfAnEndlessTweenEndsItsCurrentLoop) {
    int completes = 0;
    Tween t = FloatTo(10.0f, 0.2f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
    t.OnComplete([&] { ++completes; });
    Frames(5);  // 0.25 s: in the second loop
    t.Complete();
    // The second incremental loop runs from 10 to 20, so completing there lands on 20 and ends the
    // tween despite its endless loops.
    EXPECT_FLOAT_EQ(value, 20.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KillAllWithCompleteFinishesEveryTween) {
    float other = 0.0f;
    FloatTo(10.0f, 1.0f);
    Tweens::To([&] { return other; }, [&](float v) { other = v; }, 4.0f, 1.0f).SetDelay(5.0f);
    // No frame has run and the second tween is still in its 5 s delay, yet both are counted and
    // both write their end values.
    EXPECT_EQ(Tweens::KillAll(true), 2);
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_FLOAT_EQ(other, 4.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

}  // namespace
}  // namespace rk::engine::test
