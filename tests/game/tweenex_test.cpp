// TweenEX: machine tweens carry MachineID, pause and resume together, and leave other tweens be.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "game/TweenEX.h"

namespace rk {
namespace {

using engine::Ease;
using engine::Vector3;

// Each Frame call advances the virtual clock by a fixed 0.1 seconds, so positions after a number
// of frames can be computed exactly.
class TweenEXTest : public ::testing::Test {
protected:
    static engine::Engine::Options Options() {
        engine::Engine::Options o;
        o.virtualClock = true;
        o.fixedDt = 0.1;
        return o;
    }
    // MachineID is static and outlives a test. It is reset before and after each one, so the id
    // changed by one test cannot reach the next.
    void SetUp() override { TweenEX::MachineID = 10000; }
    void TearDown() override { TweenEX::MachineID = 10000; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame();
    }
    engine::Engine engine{Options()};
};

TEST_F(TweenEXTest, MachineMovePausesAndResumesOtherTweensRunOn) {
    auto* machine = engine::SceneObject::Create("machine")->transform();
    auto* other = engine::SceneObject::Create("other")->transform();
    // With linear easing, 10 units in 1 second is 1 unit per frame. The machine moves for 2
    // frames, rests for 3 and moves for 3 more, ending at 5, while the other tween is already at 5
    // when the pause ends.
    TweenEX::DOMachineMove(machine, Vector3(10, 0, 0), 1.0f).SetEase(Ease::Linear);
    engine::Tweens::DOMove(other, Vector3(10, 0, 0), 1.0f).SetEase(Ease::Linear);
    Frames(2);
    TweenEX::TweenMachinePause();
    Frames(3);
    EXPECT_NEAR(machine->Position().x, 2.0f, 1e-4);
    EXPECT_NEAR(other->Position().x, 5.0f, 1e-4);
    TweenEX::TweenMachineResume();
    Frames(3);
    EXPECT_NEAR(machine->Position().x, 5.0f, 1e-4);
}

TEST_F(TweenEXTest, ChangedMachineIdTagsLaterTweensOnly) {
    float a = 0, b = 0;
    engine::Tween first =
        TweenEX::CreateMachineTweenTo([&] { return a; }, [&](float v) { a = v; }, 1.0f, 1.0f);
    // The id can be a number or a text. A tween keeps the id that was current when it was created.
    TweenEX::MachineID = "reels";
    engine::Tween second =
        TweenEX::CreateMachineTweenTo([&] { return b; }, [&](float v) { b = v; }, 1.0f, 1.0f);
    EXPECT_EQ(first.Id(), engine::TweenId(10000));
    EXPECT_EQ(second.Id(), engine::TweenId("reels"));
    // The pause looks for the current id, now "reels", so the tween tagged 10000 plays on.
    TweenEX::TweenMachinePause();
    EXPECT_TRUE(first.IsPlaying());
    EXPECT_FALSE(second.IsPlaying());
}

TEST_F(TweenEXTest, MachineSequenceAndJumpAreTagged) {
    auto* rect = dynamic_cast<engine::RectTransform*>(
        engine::SceneObject::Create("r", nullptr, true)->transform());
    engine::Sequence seq = TweenEX::CreateMachineSequence();
    engine::Sequence jump = TweenEX::DOMachineJumpAnchorPos(rect, {100, 0}, 50, 2, 1.0f);
    EXPECT_EQ(seq.Id(), engine::TweenId(10000));
    EXPECT_EQ(jump.Id(), engine::TweenId(10000));
    // Pause returns how many tweens it stopped: the sequence and the jump, each counted once.
    EXPECT_EQ(engine::Tweens::Pause(engine::TweenId(10000)), 2);
}

}  // namespace
}  // namespace rk
