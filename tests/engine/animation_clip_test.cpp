// The clip player: curves bound to properties of the object and its children, wrap modes and
// speed on the virtual clock (0.05 s a frame), sampling, and clip events reaching registered
// C++ components in time order, across loops, and safely when a handler destroys the player.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/anim/Animation.h"
#include "engine/engine_fixture.h"
#include "engine/ui/Graphic.h"

namespace rk::engine::test {
namespace {

// Takes clip events through the C++ registry and writes them down.
class EventProbe : public Component {
    RK_COMPONENT(EventProbe)
    std::vector<std::string> seen;
    std::function<void()> onHit;
    void OnHit(std::string text) {
        // Recorded before the hook runs, so the hit is on the list even if the hook destroys this
        // object.
        seen.push_back("hit:" + text);
        if (onHit) onHit();
    }
    void OnStart() { seen.push_back("start"); }
    void OnEnd() { seen.push_back("end"); }
    void Count(int n) { seen.push_back("count:" + std::to_string(n)); }
    // Leaves no entry in seen; a test can notice it only through the log.
    void Fail() { throw std::runtime_error("probe failed on purpose"); }
};

// Links the names used in clip events to member functions. The argument type decides which event
// parameter is passed: OnHit takes the string, Count the integer, and the others none. It runs
// before each test, so registering the same name again has to be accepted.
void RegisterProbe() {
    AnimationEvents::Register<EventProbe>("OnHit", &EventProbe::OnHit);
    AnimationEvents::Register<EventProbe>("OnStart", &EventProbe::OnStart);
    AnimationEvents::Register<EventProbe>("OnEnd", &EventProbe::OnEnd);
    AnimationEvents::Register<EventProbe>("Count", &EventProbe::Count);
    AnimationEvents::Register<EventProbe>("Fail", &EventProbe::Fail);
}

// Sets only the string parameter; a test that needs the integer fills it in afterwards.
AnimationEvent Event(float time, std::string name, std::string text = {}) {
    AnimationEvent e;
    e.time = time;
    e.functionName = std::move(name);
    e.stringParameter = std::move(text);
    return e;
}

class AnimationClipTest : public EngineTest {
protected:
    void SetUp() override { RegisterProbe(); }

    // x of the object goes 0 -> 10 over 1 s.
    std::shared_ptr<AnimationClip> MoveClip(AnimWrapMode mode = AnimWrapMode::Default) {
        auto clip = std::make_shared<AnimationClip>();
        // This name matters: a clip played as the default is later found with GetState under it.
        clip->name = "move";
        clip->wrapMode = mode;
        // An empty path means the playing object itself. At 0.05 s a frame, x grows by 0.5 each
        // frame at speed 1.
        clip->SetCurve("", "localPosition.x", AnimationCurve::Linear(0, 0, 1, 10));
        return clip;
    }
    // Does not call Play. The component starts its default clip by itself on the coming frames, so
    // a test that wants control has to clear playAutomatically first.
    Animation* Player(SceneObject* o, std::shared_ptr<AnimationClip> clip) {
        auto* a = o->AddComponent<Animation>();
        a->clip = std::move(clip);
        return a;
    }
    float X(SceneObject* o) { return o->transform()->LocalPosition().x; }
};

TEST_F(AnimationClipTest, WrapModesAndSpeedOnTheEngineClock) {
    // Expected x follows from frames * 0.05 * speed. Looping for 25 frames is 1.25 s, so 0.25 s
    // into the cycle and x 2.5; ping-pong for 30 frames is 1.5 s, so 0.5 s from the start again
    // and x 5. At speed -1, 4 frames go back from 1 s to 0.8 s and x is 8.
    struct Case {
        const char* what;
        AnimWrapMode mode;
        float speed;
        int frames;
        float x;
        bool playing;
    };
    const Case cases[] = {
        {"once, halfway", AnimWrapMode::Once, 1, 10, 5.0f, true},
        {"once, past the end: the end pose, stopped", AnimWrapMode::Once, 1, 25, 10.0f, false},
        {"default plays once", AnimWrapMode::Default, 1, 30, 10.0f, false},
        {"clamp forever holds the end and plays on", AnimWrapMode::ClampForever, 1, 30, 10.0f,
         true},
        {"loop, a quarter into the second cycle", AnimWrapMode::Loop, 1, 25, 2.5f, true},
        {"ping-pong, halfway back", AnimWrapMode::PingPong, 1, 30, 5.0f, true},
        {"speed 2, a quarter second", AnimWrapMode::Once, 2, 5, 5.0f, true},
        {"speed -1 starts at the end", AnimWrapMode::Once, -1, 4, 8.0f, true},
        {"speed -1 ends at the start", AnimWrapMode::Once, -1, 30, 0.0f, false},
        {"speed 0 holds", AnimWrapMode::Loop, 0, 10, 0.0f, true},
    };
    for (const auto& c : cases) {
        SceneObject* o = SceneObject::Create("o");
        Animation* a = Player(o, MoveClip(c.mode));
        a->playAutomatically = false;
        a->AddClip(a->clip, "move");
        // The state exists as soon as the clip is added. The speed is set before Play because a
        // negative speed makes the clip start from its end.
        a->GetState("move")->speed = c.speed;
        ASSERT_TRUE(a->Play("move"));
        Frames(c.frames);
        EXPECT_NEAR(X(o), c.x, 1e-3f) << c.what;
        EXPECT_EQ(a->IsPlaying("move"), c.playing) << c.what;
        // Removed at once, so the next case does not run beside this object of the same name.
        DestroyImmediate(o);
    }
}

TEST_F(AnimationClipTest, PlaysByItselfAndDrivesChildrenRotationColourAndActiveState) {
    SceneObject* root = SceneObject::Create("root");
    // The last argument asks for a RectTransform, which the anchoredPosition curve and the cast
    // further down rely on.
    SceneObject* child = SceneObject::Create("child", root->transform(), true);
    SceneObject* grand = SceneObject::Create("grand", child->transform());
    auto* image = child->AddComponent<Image>();
    auto clip = std::make_shared<AnimationClip>();
    // Paths are child names joined by slashes, counted from the object that holds the player.
    clip->SetCurve("child", "color.a", AnimationCurve::Linear(0, 1, 1, 0));
    clip->SetCurve("child", "anchoredPosition.y", AnimationCurve::Linear(0, 0, 1, -20));
    clip->SetCurve("child/grand", "localScale.y", AnimationCurve::Linear(0, 1, 1, 3));
    clip->SetCurve("child/grand", "localEulerAngles.z", AnimationCurve::Linear(0, 0, 1, 270));
    // The infinite out tangent holds 1 up to the key at 0.8 s instead of easing towards 0.
    clip->SetCurve("child/grand", "active",
                   AnimationCurve({Keyframe(0, 1, 0, std::numeric_limits<float>::infinity()),
                                   Keyframe(0.8f, 0)}));
    // No object has this path. The curve must be passed over without holding up the others.
    clip->SetCurve("missing/path", "localPosition.x", AnimationCurve::Linear(0, 0, 1, 1));
    Player(root, clip);
    Frames(10);  // 0.5 s
    EXPECT_NEAR(image->color().a, 0.5f, 1e-4f);
    EXPECT_NEAR(dynamic_cast<RectTransform*>(child->transform())->AnchoredPosition().y, -10.0f,
                1e-3f);
    EXPECT_NEAR(grand->transform()->LocalScale().y, 2.0f, 1e-4f);
    EXPECT_NEAR(grand->transform()->LocalEulerAngles().z, 135.0f, 1e-2f);
    EXPECT_TRUE(grand->ActiveSelf());
    // 17 frames in all. The angle is then 0.85 * 270 = 229.5.
    Frames(7);  // 0.85 s
    EXPECT_FALSE(grand->ActiveSelf()) << "the step curve switched it off at 0.8 s";
    EXPECT_NEAR(grand->transform()->LocalEulerAngles().z, 229.5f, 1e-2f)
        << "an inactive child still takes its curves";
}

TEST_F(AnimationClipTest, EulerAxesAreBuiltTogetherSoNoneDrifts) {
    SceneObject* o = SceneObject::Create("o");
    auto clip = std::make_shared<AnimationClip>();
    clip->wrapMode = AnimWrapMode::Loop;
    // At x 90 the y and z turns act about the same axis, so angles read back from the rotation are
    // ambiguous. Setting one axis at a time from such a read-back would drift.
    clip->SetCurve("", "localEulerAngles.x", AnimationCurve::Constant(0, 1, 90));
    clip->SetCurve("", "localEulerAngles.z", AnimationCurve::Linear(0, 0, 1, 360));
    Player(o, clip);
    // 0.35 s of a full turn per second is 126 degrees.
    Frames(7);
    const Vector3 e = o->transform()->LocalEulerAngles();
    // x 90 with z 126: each axis keeps its curve's value although the Euler read-back of such a
    // rotation could name it differently.
    const Quaternion want = Quaternion::Euler(90, 0, 126);
    const Quaternion got = o->transform()->LocalRotation();
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_NEAR(std::fabs(Quaternion::Dot(want, got)), 1.0f, 1e-4f)
        << e.x << " " << e.y << " " << e.z;
}

TEST_F(AnimationClipTest, SampleAppliesATimeWithoutEvents) {
    SceneObject* o = SceneObject::Create("o");
    auto* probe = o->AddComponent<EventProbe>();
    auto clip = MoveClip();
    // Sampling at 0.75 jumps past this event, which must stay silent.
    clip->AddEvent(Event(0.5f, "OnHit", "x"));
    Animation* a = Player(o, clip);
    a->playAutomatically = false;
    a->AddClip(clip, "move");
    EXPECT_TRUE(a->Sample("move", 0.75f));
    EXPECT_NEAR(X(o), 7.5f, 1e-4f);
    EXPECT_FALSE(a->Sample("none", 0.1f));
    // A clip can pose an object directly, without going through the player.
    clip->SampleAnimation(o, 0.2f);
    EXPECT_NEAR(X(o), 2.0f, 1e-4f);
    // Frames run to show that sampling neither queued the event nor started playback.
    Frames(3);
    EXPECT_TRUE(probe->seen.empty());
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(a->Play("none"));
    EXPECT_TRUE(log.Contains("no clip named 'none'"));
}

TEST_F(AnimationClipTest, EventsReachComponentsInTimeOrderOncePerPass) {
    SceneObject* o = SceneObject::Create("o");
    auto* probe = o->AddComponent<EventProbe>();
    auto clip = MoveClip(AnimWrapMode::Loop);
    // Added from last to first on purpose: the order of firing comes from the times, not from the
    // calls.
    clip->AddEvent(Event(1.0f, "OnEnd"));
    clip->AddEvent(Event(0.5f, "OnHit", "mid"));
    clip->AddEvent(Event(0.0f, "OnStart"));
    Player(o, clip);
    Frames(42);  // 2.1 s: three starts, two middles, two ends
    // The end of one cycle and the start of the next fall at the same moment, and the end is
    // reported first.
    const std::vector<std::string> want = {"start",   "hit:mid", "end",  "start",
                                           "hit:mid", "end",     "start"};
    EXPECT_EQ(probe->seen, want);
}

TEST_F(AnimationClipTest, PingPongEventsFireOnTheWayThereAndBack) {
    SceneObject* o = SceneObject::Create("o");
    auto* probe = o->AddComponent<EventProbe>();
    auto clip = MoveClip(AnimWrapMode::PingPong);
    clip->AddEvent(Event(0.25f, "OnHit", "q"));
    clip->AddEvent(Event(1.0f, "OnEnd"));
    Player(o, clip);
    // A full there-and-back takes 2 s, so the event at 0.25 s is met again at 2 - 0.25 = 1.75 s.
    // The one at the turning point fires once, not once for each direction.
    Frames(41);  // 2.05 s: there (0.25, 1.0), back (1.75)
    const std::vector<std::string> want = {"hit:q", "end", "hit:q"};
    EXPECT_EQ(probe->seen, want);
}

TEST_F(AnimationClipTest, EventsPassParametersAndAFailingOneDoesNotStopTheRest) {
    SceneObject* o = SceneObject::Create("o");
    auto* probe = o->AddComponent<EventProbe>();
    auto clip = MoveClip();
    auto count = Event(0.1f, "Count");
    count.intParameter = 7;
    clip->AddEvent(count);
    // All four events share one time and keep the order in which they were added. The last must
    // arrive although this one throws and the next has no receiver.
    clip->AddEvent(Event(0.1f, "Fail"));
    clip->AddEvent(Event(0.1f, "Nobody"));
    clip->AddEvent(Event(0.1f, "OnHit", "after"));
    Player(o, clip);
    Frames(3);
    const std::vector<std::string> want = {"count:7", "hit:after"};
    EXPECT_EQ(probe->seen, want);
    EXPECT_TRUE(log.Contains("probe failed on purpose"));
    EXPECT_TRUE(log.Contains("AnimationEvent 'Nobody' on 'o' has no receiver"));
}

// Regression: a handler that destroyed the playing object left the player walking freed
// states and the rest of the frame's events.
TEST_F(AnimationClipTest, AHandlerDestroyingThePlayersObjectEndsTheFrameSafely) {
    SceneObject* o = SceneObject::Create("o");
    auto* probe = o->AddComponent<EventProbe>();
    // The hook runs from inside the player's own event loop, so the player must notice the
    // destruction before it touches its states again.
    probe->onHit = [o] { Destroy(o); };
    auto clip = MoveClip(AnimWrapMode::Loop);
    clip->AddEvent(Event(0.1f, "OnHit", "a"));
    // Due in the same frame as the first event, so it is still pending when the object is
    // destroyed.
    clip->AddEvent(Event(0.1f, "OnHit", "b"));
    Player(o, clip);
    Frames(5);
    EXPECT_EQ(SceneObject::Find("o"), nullptr);
}

// Regression: a clip of length 0 that loops divided by its length.
TEST_F(AnimationClipTest, AZeroLengthClipFiresItsEventsOncePerPlay) {
    SceneObject* o = SceneObject::Create("o");
    auto* probe = o->AddComponent<EventProbe>();
    auto clip = std::make_shared<AnimationClip>();
    clip->wrapMode = AnimWrapMode::Loop;
    // A single key at time 0 gives the clip a length of 0.
    clip->SetCurve("", "localPosition.x", AnimationCurve({Keyframe(0, 4)}));
    clip->AddEvent(Event(0.0f, "OnStart"));
    Animation* a = Player(o, clip);
    Frames(5);
    EXPECT_EQ(probe->seen, std::vector<std::string>{"start"});
    EXPECT_NEAR(X(o), 4.0f, 1e-5f);
    // The clip asks to loop, but with no length to go round it counts as finished after one pass.
    EXPECT_FALSE(a->isPlaying());
    a->Play();
    Frames(2);
    // A new Play is a new pass, so the start event fires a second time.
    EXPECT_EQ(probe->seen.size(), 2u);
}

// Regression: a tiny looping clip at a huge speed sent an unbounded number of events in a frame.
TEST_F(AnimationClipTest, AHugeSpeedBoundsTheEventsOfOneFrame) {
    SceneObject* o = SceneObject::Create("o");
    auto* probe = o->AddComponent<EventProbe>();
    auto clip = MoveClip(AnimWrapMode::Loop);
    clip->AddEvent(Event(0.5f, "OnStart"));
    Animation* a = Player(o, clip);
    a->playAutomatically = false;
    a->Play();
    // The clip was not added by name, so its state is looked up after Play. One frame now covers
    // 0.05 * 1,000,000 = 50,000 s, or 50,000 cycles with one event each, of which only some 60 to
    // 70 may be sent.
    a->GetState("move")->speed = 1e6f;
    Frames(1);
    EXPECT_LE(probe->seen.size(), 70u);
    EXPECT_GE(probe->seen.size(), 60u) << "the cycles nearest the new time still fire";
    EXPECT_TRUE(log.Contains("cycles in one frame"));
}

TEST_F(AnimationClipTest, ALoopingStateKeepsItsTimeWithinOneCycle) {
    SceneObject* o = SceneObject::Create("o");
    Animation* a = Player(o, MoveClip(AnimWrapMode::Loop));
    // Fifty whole cycles, so x is back at its start.
    Frames(1000);  // 50 s
    auto state = a->GetState("move");
    ASSERT_NE(state, nullptr);
    EXPECT_GE(state->time, 0.0f);
    // The time is wrapped and not left to grow, since a float loses its fine steps as it gets
    // large.
    EXPECT_LT(state->time, 1.0f);
    EXPECT_NEAR(X(o), 0.0f, 1e-2f);
}

// Regression: swapping one curve of a playing clip for another (same count) left the player
// driving the old property through a pointer into the reshuffled list.
TEST_F(AnimationClipTest, CurvesChangedWhilePlayingAreBoundAgain) {
    SceneObject* o = SceneObject::Create("o");
    auto clip = MoveClip(AnimWrapMode::Loop);
    Player(o, clip);
    Frames(2);
    // An empty curve removes the binding. Together with the next call the count stays at one, so a
    // changed count cannot be the signal to bind again.
    clip->SetCurve("", "localPosition.x", AnimationCurve());
    clip->SetCurve("", "localScale.x", AnimationCurve::Linear(0, 1, 1, 3));
    Frames(2);  // 0.2 s
    // At 0.2 s the new curve gives 1 + 2 * 0.2 = 1.4, on the clip's running time and not from a
    // fresh start.
    EXPECT_NEAR(o->transform()->LocalScale().x, 1.4f, 1e-4f);
    EXPECT_NEAR(X(o), 1.0f, 1e-4f) << "x stays where the removed curve left it";
}

// Regression: playing a default clip whose name another added clip held replaced that clip.
TEST_F(AnimationClipTest, TheDefaultClipNeverReplacesANamedOne) {
    SceneObject* o = SceneObject::Create("o");
    auto* a = o->AddComponent<Animation>();
    auto named = MoveClip();
    a->AddClip(named, "move");
    a->clip = MoveClip();  // also called "move"
    ASSERT_TRUE(a->Play());
    // Both clips are called "move", yet they stay two entries: the added one keeps the name and
    // the default is listed with a suffix.
    EXPECT_EQ(a->GetClipCount(), 2);
    EXPECT_EQ(a->GetState("move")->clip(), named);
    EXPECT_TRUE(a->IsPlaying("move (default)"));
}

TEST_F(AnimationClipTest, UnscaledTimeIgnoresTheTimeScale) {
    engine.GetClock().SetTimeScale(0.5);
    SceneObject* scaled = SceneObject::Create("scaled");
    Player(scaled, MoveClip());
    SceneObject* real = SceneObject::Create("real");
    Player(real, MoveClip())->ignoreTimeScale = true;
    // 0.2 s of real time is 0.1 s at half scale, hence x 1 for the scaled player and 2 for the
    // other.
    Frames(4);
    EXPECT_NEAR(X(scaled), 1.0f, 1e-4f);
    EXPECT_NEAR(X(real), 2.0f, 1e-4f);
}

TEST_F(AnimationClipTest, MisuseIsAClearError) {
    AnimationClip clip;
    EXPECT_THROW(clip.SetCurve("", "position.w", AnimationCurve::Linear(0, 0, 1, 1)),
                 std::invalid_argument);
    EXPECT_THROW(clip.AddEvent(Event(0.1f, "")), std::invalid_argument);
    // A NaN time could not be put in order among the other events.
    EXPECT_THROW(clip.AddEvent(Event(std::numeric_limits<float>::quiet_NaN(), "X")),
                 std::invalid_argument);
    SceneObject* o = SceneObject::Create("o");
    auto* a = o->AddComponent<Animation>();
    EXPECT_THROW(a->AddClip(nullptr, "x"), std::invalid_argument);
    EXPECT_THROW(a->AddClip(std::make_shared<AnimationClip>(), ""), std::invalid_argument);
    // Bad arguments throw, while playing without a default clip merely returns false.
    EXPECT_FALSE(a->Play()) << "no default clip";
    // The length follows the curves: the last key at 2 s sets it, and removing the only curve
    // takes it back to 0.
    clip.SetCurve("", "localPosition.x", AnimationCurve::Linear(0, 0, 2, 1));
    EXPECT_EQ(clip.length(), 2.0f);
    clip.SetCurve("", "localPosition.x", AnimationCurve());
    EXPECT_EQ(clip.curves().size(), 0u) << "an empty curve removes the binding";
    EXPECT_EQ(clip.length(), 0.0f);
}

TEST_F(AnimationClipTest, ACloneHasItsOwnStates) {
    SceneObject* o = SceneObject::Create("o");
    Animation* a = Player(o, MoveClip(AnimWrapMode::Loop));
    Frames(4);
    SceneObject* copy = SceneObject::Instantiate(*o);
    // The original is now at 0.3 s and the copy at 0.1 s, so x is 3 and 1. The copy did not take
    // over the 0.2 s already played.
    Frames(2);
    EXPECT_NEAR(X(o), 3.0f, 1e-3f);
    EXPECT_NEAR(X(copy), 1.0f, 1e-3f) << "the copy plays from its own start";
    EXPECT_NE(copy->GetComponent<Animation>()->GetState("move"), a->GetState("move"));
}

}  // namespace
}  // namespace rk::engine::test
