// Sequences on the virtual clock (0.05 s per frame): placement of appended, joined, inserted and
// prepended items, callbacks, intervals, loops, kill semantics and the jump sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tween/Tween.h"
#include "engine_fixture.h"

namespace rk::engine::test {
namespace {

// Runs sequences frame by frame and compares the animated floats, callback logs and scene objects
// with values worked out from the timeline. Each test builds a sequence, advances it with Frames,
// and looks at it part way and again at or after its end. The tweens write into the fixture's
// floats, and their linear ease makes a value at a given time a plain proportion. Anything to be
// nested must go into the sequence before its first frame.
class TweenSequenceTest : public EngineTest {
protected:
    float a = 0.0f, b = 0.0f, c = 0.0f;
    // The closures hold v by reference, so v must outlive the tween; the fixture's members do. The
    // start value comes from the getter rather than from an argument.
    static Tween Linear(float& v, float end, float duration) {
        return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, end, duration)
            .SetEase(Ease::Linear);
    }
};

TEST_F(TweenSequenceTest, AppendJoinAndInsertPlaceItemsOnOneTimeline) {
    Sequence s = Tweens::NewSequence();
    s.Append(Linear(a, 10, 0.2f)).Join(Linear(b, 10, 0.1f)).Append(Linear(c, 10, 0.2f));
    // Timeline so far: a from 0 to 0.2, b from 0 to 0.1, c from 0.2 to 0.4. This item runs from
    // 0.3 to 0.5 and so sets the total length.
    s.Insert(0.3f, Tweens::Virtual(0, 1, 0.2f, {}));
    EXPECT_FLOAT_EQ(s.Duration(), 0.5f);
    Frames(2);  // 0.1 s
    EXPECT_NEAR(a, 5.0f, 1e-4);
    EXPECT_NEAR(b, 10.0f, 1e-4);
    EXPECT_FLOAT_EQ(c, 0.0f);
    c = 4.0f;   // c starts at 0.2 s from what it is then
    Frames(3);  // 0.25 s
    EXPECT_FLOAT_EQ(a, 10.0f);
    // A quarter of the way from 4 to 10: 4 + 0.25 * 6 = 5.5.
    EXPECT_NEAR(c, 5.5f, 1e-4);
    Frames(5);
    EXPECT_FLOAT_EQ(c, 10.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenSequenceTest, CallbacksAndIntervalsFireAtTheirTimes) {
    std::vector<std::string> seen;
    // Copies the name into the callback but refers to the list, which must outlive the sequence.
    auto note = [&](std::string what) { return [&seen, what] { seen.push_back(what); }; };
    Sequence s = Tweens::NewSequence();
    s.AppendCallback(note("start"))
        .AppendInterval(0.1f)
        .AppendCallback(note("after interval"))
        .Append(Linear(a, 1, 0.1f))
        .InsertCallback(0.05f, note("inserted"))
        .AppendCallback(note("end"))
        .OnComplete(note("complete"));
    // Only the interval and the tween take time, 0.1 s apiece; callbacks add none.
    EXPECT_FLOAT_EQ(s.Duration(), 0.2f);
    Frames(1);
    // The first frame covers 0 to 0.05 s including both ends. Order follows time, not the order of
    // the calls that added the items.
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "inserted"}));
    Frames(1);
    EXPECT_EQ(seen.back(), "after interval");
    Frames(2);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"start", "inserted", "after interval", "end", "complete"}));
}

TEST_F(TweenSequenceTest, PrependMovesEverythingLater) {
    Sequence s = Tweens::NewSequence();
    // Prepending shifts what is already there: a moves to 0.1, then the interval pushes b to 0.1
    // and a to 0.2.
    s.Append(Linear(a, 10, 0.1f)).Prepend(Linear(b, 10, 0.1f)).PrependInterval(0.1f);
    EXPECT_FLOAT_EQ(s.Duration(), 0.3f);
    Frames(2);
    EXPECT_FLOAT_EQ(b, 0.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(b, 10.0f);
    EXPECT_FLOAT_EQ(a, 0.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(a, 10.0f);
}

TEST_F(TweenSequenceTest, RestartLoopsReplayFromTheStartAndRerunCallbacks) {
    int calls = 0, steps = 0;
    Sequence s = Tweens::NewSequence();
    s.Append(Linear(a, 10, 0.2f)).InsertCallback(0.0f, [&] { ++calls; });
    s.SetLoops(3, LoopType::Restart).OnStepComplete([&] { ++steps; });
    Frames(5);  // 0.25 s: a quarter into the second loop
    EXPECT_NEAR(a, 2.5f, 1e-4);
    // The callback sits at time 0 of the loop, so it has run for the second loop while just one
    // loop has ended.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(steps, 1);
    Frames(7);
    EXPECT_FLOAT_EQ(a, 10.0f);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenSequenceTest, YoyoLoopsPlayTheTimelineBackwards) {
    Sequence s = Tweens::NewSequence();
    // One pass takes 0.2 s and the second runs back over it, so 0.4 s returns both floats to 0.
    s.Append(Linear(a, 10, 0.1f)).Append(Linear(b, 10, 0.1f)).SetLoops(2, LoopType::Yoyo);
    Frames(5);  // 0.05 s back from the end: b half way down, a still at its end
    EXPECT_NEAR(b, 5.0f, 1e-4);
    EXPECT_FLOAT_EQ(a, 10.0f);
    Frames(3);
    EXPECT_FLOAT_EQ(a, 0.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenSequenceTest, KillCompletesOrDropsTheChildren) {
    int childKills = 0, childCompletes = 0;
    Sequence s = Tweens::NewSequence();
    Tween child = Linear(a, 10, 0.2f).OnKill([&] { ++childKills; });
    s.Append(child).Append(Linear(b, 10, 0.2f).OnComplete([&] { ++childCompletes; }));
    EXPECT_TRUE(child.IsNested());
    child.Kill();  // a nested tween belongs to its sequence
    EXPECT_TRUE(child.IsActive());
    Frames(1);
    // At 0.05 s b has not begun; completing the sequence must still bring it to its end and run
    // its OnComplete.
    s.Kill(true);
    EXPECT_FLOAT_EQ(a, 10.0f);
    EXPECT_FLOAT_EQ(b, 10.0f);
    EXPECT_EQ(childCompletes, 1);
    // One kill, from the sequence: the refused child.Kill() above did not run the callback.
    EXPECT_EQ(childKills, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenSequenceTest, DestroyedChildTargetEndsOnlyThatChild) {
    SceneObject* o = SceneObject::Create("o");
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::DOLocalMoveX(o->transform(), 5, 0.1f)).Append(Linear(a, 10, 0.1f));
    Frames(1);
    Destroy(o);
    // 0.25 s in total, enough for a's slot from 0.1 to 0.2 s to play after the first child has
    // lost its target.
    Frames(4);
    EXPECT_FLOAT_EQ(a, 10.0f);
    EXPECT_EQ(log.CountAtLeast(LogLevel::Warning), 0u);
}

TEST_F(TweenSequenceTest, AStartedTweenIsNotTakenIn) {
    Tween running = Linear(a, 10, 1.0f);
    Frames(1);
    Sequence s = Tweens::NewSequence();
    s.Append(running);
    EXPECT_FALSE(running.IsNested());
    // The refused tween leaves no slot behind, so the sequence stays empty.
    EXPECT_FLOAT_EQ(s.Duration(), 0.0f);
    EXPECT_TRUE(log.Contains("already started"));
}

TEST_F(TweenSequenceTest, JumpHopsOverTheLineAndLandsOnTheEnd) {
    SceneObject* o = SceneObject::Create("jumper", nullptr, true);
    auto* rt = dynamic_cast<RectTransform*>(o->transform());
    rt->SetAnchoredPosition({0, 0});
    // Two hops in 0.4 s: 0.2 s a hop, with 0.1 s up and 0.1 s down. The hop height of 50 is added
    // to the straight line from start to end.
    Sequence s = Tweens::DOJumpAnchorPos(rt, {100, 20}, 50, 2, 0.4f);
    EXPECT_EQ(s.Target(), TweenTarget(rt));
    Frames(1);  // 0.05 s: half way up the first hop (OutQuad: 0.75 of its height)
    // An eighth of the time has passed, so the line is at (12.5, 2.5).
    EXPECT_NEAR(rt->AnchoredPosition().x, 12.5f, 1e-3);
    EXPECT_NEAR(rt->AnchoredPosition().y, 2.5f + 37.5f, 1e-3);
    Frames(1);  // 0.1 s: the top of the first hop
    EXPECT_NEAR(rt->AnchoredPosition().y, 5.0f + 50.0f, 1e-3);
    Frames(2);  // 0.2 s: landing between the hops, on the line
    EXPECT_NEAR(rt->AnchoredPosition().y, 10.0f, 1e-3);
    Frames(4);
    // Exact equality: the last step must land on the end without rounding error from the hops.
    EXPECT_EQ(rt->AnchoredPosition(), Vector2(100, 20));
    EXPECT_FALSE(s.IsActive());
}

}  // namespace
}  // namespace rk::engine::test
