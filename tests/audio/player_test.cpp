// Players on the null (here: recording) device: playback position driven by the clock, loops,
// delays, pause, stop, and what is heard through mute, mixer groups and the listener.
#include "audio_fixture.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixerGroup.h"

namespace rk::test {
namespace {

using engine::AudioListener;
using engine::AudioMixerGroup;
using engine::AudioPlayer;
using engine::SceneObject;

// Both members are set up after the AudioTest constructor and before the test body, the listener
// first. The pointers are borrowed from scene objects, so a test that destroys an object must not
// use its pointer afterwards.
class PlayerTest : public AudioTest {
protected:
    AudioListener* listener = SceneObject::Create("Ears")->AddComponent<AudioListener>();
    AudioPlayer* player = SceneObject::Create("P")->AddComponent<AudioPlayer>();
};

// A frame is 1/16 s, so the clip covers exactly eight. After seven it still plays, and the eighth
// ends it and puts the position back to 0.
TEST_F(PlayerTest, ANonLoopingClipAdvancesWithTheClockAndStopsAtItsEnd) {
    player->SetClip(Clip(0.5));
    player->Play();
    EXPECT_TRUE(player->isPlaying());
    Frames(3);
    EXPECT_FLOAT_EQ(player->time(), 3 * kFrame);
    Frames(4);
    EXPECT_TRUE(player->isPlaying()) << "7/16 s of a 1/2 s clip";
    Frames(1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->time(), 0.0f);
    EXPECT_DOUBLE_EQ(device.HeardSeconds(player), 0.5) << "exactly the clip, not the last frame";
}

// After five frames the position is 5/16 - 4/16 = 1/16 s. The wrap must not lose sound: the device
// still receives the full 5/16 s.
TEST_F(PlayerTest, ALoopingClipWrapsAndKeepsPlaying) {
    player->SetClip(Clip(0.25));
    player->loop = true;
    player->Play();
    Frames(5);  // 5/16 s = one turn and 1/16 s
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FLOAT_EQ(player->time(), 1 * kFrame);
    EXPECT_DOUBLE_EQ(device.HeardSeconds(player), 5 * kFrame);
    // A long frame covering several turns hands over every turn and lands inside the clip.
    player->Advance(1.0);
    // The position was 1/16 s and a whole second is four turns of 1/4 s, so it comes back to the
    // same place.
    EXPECT_FLOAT_EQ(player->time(), 1 * kFrame);
    EXPECT_DOUBLE_EQ(device.HeardSeconds(player), 5 * kFrame + 1.0);
}

// The delay of 0.1 s ends inside the second frame, since 1/16 = 0.0625 and 2/16 = 0.125. The
// remaining 0.025 s must go to the clip, or each delayed start would be late by part of a frame.
TEST_F(PlayerTest, PlayAfterWaitsInRealTimeThenStartsWithTheRestOfTheFrame) {
    player->SetClip(Clip(1.0));
    player->PlayAfter(0.1);  // not a whole number of frames
    EXPECT_TRUE(player->isPlaying()) << "playing while it waits";
    EXPECT_TRUE(player->isDelayed());
    Frames(1);
    EXPECT_EQ(player->time(), 0.0f);
    Frames(1);  // 1/8 s passed: the clip has run for 1/40 s
    EXPECT_FALSE(player->isDelayed());
    EXPECT_NEAR(player->time(), 0.125 - 0.1, 1e-6);
}

// With a time scale of 0 game time stands still, yet four frames still move the position by 4/16
// s.
TEST_F(PlayerTest, TheGameClockStoppingDoesNotStopSound) {
    engine.GetClock().SetTimeScale(0);
    player->SetClip(Clip(1.0));
    player->Play();
    Frames(4);
    EXPECT_FLOAT_EQ(player->time(), 4 * kFrame);
}

// UnPause resumes a player that was paused while playing and does nothing otherwise. The three
// frames spent paused leave no trace in the position: it goes from 2/16 to 3/16 s.
TEST_F(PlayerTest, PauseHoldsThePositionUnpauseGoesOnStopRewinds) {
    player->SetClip(Clip(1.0));
    player->UnPause();
    EXPECT_FALSE(player->isPlaying()) << "UnPause does not start a stopped player";
    player->Play();
    Frames(2);
    player->Pause();
    EXPECT_FALSE(player->isPlaying());
    Frames(3);
    EXPECT_FLOAT_EQ(player->time(), 2 * kFrame);
    player->UnPause();
    Frames(1);
    EXPECT_FLOAT_EQ(player->time(), 3 * kFrame);
    player->Stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->time(), 0.0f);
    player->Pause();
    player->UnPause();
    EXPECT_FALSE(player->isPlaying()) << "pausing a stopped player does nothing";
}

// Setting a clip stops playback even if the new one is just as long. Play without a clip is a
// quiet no-op.
TEST_F(PlayerTest, ANewClipStopsWhatPlaysAndNoClipPlaysNothing) {
    player->SetClip(Clip(1.0));
    player->Play();
    player->SetClip(Clip(1.0, "other"));
    EXPECT_FALSE(player->isPlaying());
    player->SetClip(nullptr);
    player->Play();
    EXPECT_FALSE(player->isPlaying());
}

// With the player's volume clamped to 1, the gain is 1 * 0.5 * 0.5 * 0.5 = 0.125: player, group,
// parent group and listener. Unclamped it would be 0.25.
TEST_F(PlayerTest, GainIsVolumeTimesGroupsAndListenerAndZeroWhenAnyIsMuted) {
    auto master = std::make_shared<AudioMixerGroup>("Master");
    auto sfx = std::make_shared<AudioMixerGroup>("Sfx", master);
    master->SetVolume(0.5f);
    sfx->SetVolume(0.5f);
    listener->volume = 0.5f;
    player->SetVolume(2.0f);
    EXPECT_EQ(player->volume(), 1.0f) << "clamped to 0..1";
    player->SetMixerGroup(sfx);
    EXPECT_FLOAT_EQ(player->Gain(), 0.125f);
    master->SetMute(true);
    EXPECT_EQ(player->Gain(), 0.0f) << "a muted parent silences the group";
    master->SetMute(false);
    player->mute = true;
    EXPECT_EQ(player->Gain(), 0.0f);
    player->mute = false;

    // Gain() is a calculation on request, so this part checks that the slice handed to the device
    // carries the same value.
    player->SetClip(Clip(1.0));
    player->Play();
    Frames(1);
    ASSERT_FALSE(device.slices.empty());
    EXPECT_FLOAT_EQ(device.slices.back().gain, 0.125f);
}

// A paused listener freezes the position, but a missing one does not: time runs on and the device
// hears nothing. No frame passes between the unpausing and the loss of the last listener, so the
// heard time stays 0.
TEST_F(PlayerTest, WithoutAListenerPlayersAdvanceUnheardAndAPausedListenerHoldsThem) {
    player->SetClip(Clip(1.0));
    player->Play();
    listener->pause = true;
    Frames(2);
    EXPECT_EQ(player->time(), 0.0f);
    listener->pause = false;
    auto* spare = SceneObject::Create("Spare")->AddComponent<AudioListener>();
    EXPECT_EQ(AudioListener::Active(), listener) << "the oldest is in use";
    // The destroyed component leaves the list at once, without waiting for a frame. The pointer in
    // listener is dead from here on.
    engine::DestroyImmediate(listener->sceneObject());
    EXPECT_EQ(AudioListener::Active(), spare) << "the next one takes over";
    engine::DestroyImmediate(spare->sceneObject());
    EXPECT_EQ(AudioListener::Active(), nullptr);
    Frames(2);
    EXPECT_FLOAT_EQ(player->time(), 2 * kFrame);
    EXPECT_EQ(device.HeardSeconds(player), 0.0);
}

TEST_F(PlayerTest, DisablingThePlayerOrDeactivatingItsObjectStopsIt) {
    player->SetClip(Clip(1.0));
    player->Play();
    player->SetEnabled(false);
    EXPECT_FALSE(player->isPlaying());
    player->SetEnabled(true);
    // Played again so that the second half starts from a playing player and tests deactivation by
    // itself.
    player->Play();
    player->sceneObject()->SetActive(false);
    EXPECT_FALSE(player->isPlaying());
}

}  // namespace
}  // namespace rk::test
