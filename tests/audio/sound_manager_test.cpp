// The sound manager driven frame by frame on the virtual clock (1/16 s frames). Clip lengths and
// delays are multiples of a frame, so an end timer of L seconds fires in frame L * 16.
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "audio_fixture.h"
#include "engine/audio/AudioListener.h"

namespace rk::test {
namespace {

using engine::AudioListener;
using engine::AudioMixerGroup;
using engine::AudioPlayer;
using engine::SceneObject;

// The manager is fetched once per test, before the test body. Callbacks leave their tags in calls,
// which lets a test check which ones ran, how often and in which order.
class SoundManagerTest : public AudioTest {
protected:
    SoundManager* sm = SoundManager::Instance();
    std::vector<std::string> calls;

    // The tag is copied into the callback, so it outlives the call that made it. The fixture
    // itself is captured by pointer.
    script::OnCallBack Note(std::string tag) {
        return [this, tag] { calls.push_back(tag); };
    }
    // Joins the tags in the order they arrived and empties the list, so a check covers what
    // happened since the previous one. An empty string means that no callback ran.
    std::string Calls() {
        std::string s;
        for (auto& c : calls) s += (s.empty() ? "" : ",") + c;
        calls.clear();
        return s;
    }
};

// The manager and the listener sit on the root itself, while each music player has an object of
// its own below it.
TEST_F(SoundManagerTest, InstanceLivesOnSoundRootWithAListenerAndTwoMusicPlayers) {
    SceneObject* root = SceneObject::Find("SoundRoot");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(sm->sceneObject(), root);
    EXPECT_NE(root->GetComponent<AudioListener>(), nullptr);
    EXPECT_EQ(sm->soundRoot(), root->transform());
    ASSERT_NE(sm->bgm(), nullptr);
    ASSERT_NE(sm->bgm2(), nullptr);
    EXPECT_NE(sm->bgm(), sm->bgm2());
    EXPECT_EQ(sm->bgm()->sceneObject()->Name(), "SoundPlayer");
    EXPECT_EQ(sm->bgm()->transform()->Parent(), root->transform());
    EXPECT_EQ(SoundManager::Instance(), sm) << "made once";
    // One added elsewhere (as the start-up component does) is not the working instance.
    auto* other = SceneObject::Create("App")->AddComponent<SoundManager>();
    EXPECT_NE(SoundManager::Instance(), other);
    EXPECT_EQ(SoundManager::Instance(), sm);
}

// Destroying the root takes the manager with it, so the next Instance() has to build another one.
// From then on sm is dead and the test uses made.
TEST_F(SoundManagerTest, AnExistingSoundRootIsUsedAsItIs) {
    engine::DestroyImmediate(sm->sceneObject());
    ASSERT_EQ(SceneObject::Find("SoundRoot"), nullptr);
    SceneObject* mine = SceneObject::Create("SoundRoot");
    SoundManager* made = SoundManager::Instance();
    EXPECT_EQ(made->sceneObject(), mine);
    EXPECT_EQ(mine->GetComponent<AudioListener>(), nullptr) << "a listener only on a new root";
}

// Passing -1 asks for the next id from a counter shared by effects and music. PreGetSoundID takes
// 4 from that counter, so playing with 4 later must not advance it again, and the next effect gets
// 5.
TEST_F(SoundManagerTest, IdsAreSharedByMusicAndEffectsAndReservedIdsAreUsedUnchanged) {
    auto c = Clip(1.0);
    EXPECT_EQ(sm->PlaySound(c, 1, false, 0, nullptr, -1), 1);
    EXPECT_EQ(sm->PlaySound(c, 1, false, 0, nullptr, -1), 2);
    EXPECT_EQ(sm->PlayBGM(c, 1, true, 0, nullptr, -1), 3);
    int32_t reserved = sm->PreGetSoundID();
    EXPECT_EQ(reserved, 4);
    EXPECT_EQ(sm->PlayBGM2(c, 1, true, 0, nullptr, reserved), 4);
    EXPECT_EQ(sm->SecondMusicId(), 4);
    EXPECT_EQ(sm->PlaySound(c, 1, false, 0, nullptr, -1), 5) << "not advanced again";
}

// The end comes at 1/4 + 1/8 = 3/8 s, which is frame 6. By the time the callback has run, the id
// is forgotten and the player is back in the pool without its clip.
TEST_F(SoundManagerTest, AnEffectEndsAfterLengthPlusDelayReturnsItsPlayerAndCallsBack) {
    int32_t id = sm->PlaySound(Clip(0.25), 0.5f, false, 0.125, Note("end"), -1);
    // The player is fetched while the id is still registered, because the lookup gives null once
    // the effect has ended.
    AudioPlayer* p = sm->RegisteredPlayer(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->sceneObject()->Name(), "SoundPlayer");
    EXPECT_TRUE(sm->IsPlaying(id)) << "playing while it waits out its delay";
    EXPECT_FLOAT_EQ(sm->GetSoundVolume(id), 0.5f);
    Frames(5);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(p->isPlaying());
    Frames(1);  // 6/16 s = 1/4 + 1/8
    EXPECT_EQ(Calls(), "end");
    EXPECT_EQ(sm->RegisteredPlayer(id), nullptr);
    EXPECT_FALSE(sm->IsPlaying(id));
    EXPECT_EQ(sm->GetSoundVolume(id), 0.0f);
    EXPECT_EQ(sm->IdleCount(), 1u);
    EXPECT_EQ(p->clip(), nullptr);
    EXPECT_FALSE(p->isPlaying());
    Frames(10);
    EXPECT_EQ(Calls(), "") << "once";
}

// Stopping a and then b leaves b on top of the pool, so b's player is reused first. The third
// effect finds the pool empty and gets a new player, which makes 2 + 3 = 5 children.
TEST_F(SoundManagerTest, IdlePlayersAreReusedLastInFirstOutWithoutTheirOldGroup) {
    auto group = std::make_shared<AudioMixerGroup>("Sfx");
    int32_t a = sm->PlaySound(Clip(1.0), 1, false, 0, nullptr, -1);
    int32_t b = sm->PlaySoundByMixer(Clip(1.0), 1, false, 0, nullptr, -1, group);
    AudioPlayer* pa = sm->RegisteredPlayer(a);
    AudioPlayer* pb = sm->RegisteredPlayer(b);
    EXPECT_EQ(pb->mixerGroup(), group);
    sm->StopSound(a);
    sm->StopSound(b);
    // A group left on a pooled player would colour the next effect that happens to reuse it.
    EXPECT_EQ(pb->mixerGroup(), nullptr) << "StopSound removes the group";
    EXPECT_EQ(sm->RegisteredPlayer(sm->PlaySound(Clip(1.0), 1, false, 0, nullptr, -1)), pb);
    EXPECT_EQ(sm->RegisteredPlayer(sm->PlaySound(Clip(1.0), 1, false, 0, nullptr, -1)), pa);
    AudioPlayer* fresh = sm->RegisteredPlayer(sm->PlaySound(Clip(1.0), 1, false, 0, nullptr, -1));
    EXPECT_NE(fresh, pa);
    EXPECT_NE(fresh, pb);
    EXPECT_EQ(sm->soundRoot()->ChildCount(), 5) << "two music players and three effect players";
}

// The ids tried are one that has already been stopped, one that was not handed out, and -1. The
// idle count of 1 at the end shows that stopping twice does not put the player into the pool
// twice.
TEST_F(SoundManagerTest, AStoppedEffectNeverCallsBackAndUnknownIdsAreIgnored) {
    int32_t id = sm->PlaySound(Clip(0.25), 1, false, 0, Note("end"), -1);
    // The timer has to be read before StopSound, because it is found through the registration that
    // StopSound removes.
    int32_t timer = sm->EndTimerOf(id);
    sm->StopSound(id);
    EXPECT_FALSE(timers->IsTimerRunning(timer));
    Frames(8);
    EXPECT_EQ(Calls(), "");
    for (int32_t unknown : {id, 999, -1}) {
        sm->StopSound(unknown);
        sm->PauseSound(unknown);
        sm->ResumeSound(unknown);
        sm->SetSoundVolumeById(unknown, 0.3f);
        EXPECT_FALSE(sm->IsPlaying(unknown));
        EXPECT_EQ(sm->GetSoundVolume(unknown), 0.0f);
    }
    EXPECT_EQ(sm->IdleCount(), 1u);
}

// An end timer knows its sound by id and not by player. When the first timer fires in frame 4 it
// calls its own callback but stops the second player, which is then the one under that id. The
// first player is in neither the registry nor the pool.
TEST_F(SoundManagerTest, AReplacedRegistrationLeavesTheEarlierPlayerAndItsTimerStopsTheNewOne) {
    int32_t id = sm->PreGetSoundID();
    sm->PlaySound(Clip(0.25), 1, false, 0, Note("first"), id);
    AudioPlayer* first = sm->RegisteredPlayer(id);
    EXPECT_EQ(sm->PlaySound(Clip(1.0), 1, false, 0, Note("second"), id), id);
    AudioPlayer* second = sm->RegisteredPlayer(id);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isPlaying()) << "the earlier player is not stopped";
    EXPECT_EQ(sm->IdleCount(), 0u) << "nor put back";
    Frames(4);  // the first end timer falls due and stops what is registered under the id
    EXPECT_EQ(Calls(), "first");
    EXPECT_EQ(sm->RegisteredPlayer(id), nullptr);
    EXPECT_FALSE(second->isPlaying());
    // Just the second player came back. The first was replaced in the registry and does not return
    // to the pool.
    EXPECT_EQ(sm->IdleCount(), 1u);
    Frames(16);
    EXPECT_EQ(Calls(), "") << "the second timer went with the registration";
}

// The callback repeats after length plus delay, 4 + 2 = 6 frames, although the clip itself turns
// over every 4 frames once it has started.
TEST_F(SoundManagerTest, ALoopingEffectCallsBackEveryTurnUntilStopped) {
    int32_t id = sm->PlaySound(Clip(0.25), 1, true, 0.125, Note("turn"), -1);
    AudioPlayer* p = sm->RegisteredPlayer(id);
    Frames(6);
    EXPECT_EQ(Calls(), "turn");
    EXPECT_TRUE(sm->IsPlaying(id));
    Frames(6);
    EXPECT_EQ(Calls(), "turn") << "every length + delay";
    EXPECT_TRUE(p->loop);
    EXPECT_TRUE(p->isPlaying());
    sm->StopSound(id);
    Frames(12);
    EXPECT_EQ(Calls(), "");
}

// Two of the four frames have run when the effect is paused. The ten paused frames don't count, so
// the end comes two frames after resuming.
TEST_F(SoundManagerTest, PausingAnEffectHoldsBackItsEndAndResumingGoesOn) {
    int32_t id = sm->PlaySound(Clip(0.25), 1, false, 0, Note("end"), -1);
    Frames(2);
    sm->PauseSound(id);
    EXPECT_FALSE(sm->IsPlaying(id));
    Frames(10);
    EXPECT_EQ(Calls(), "");
    sm->ResumeSound(id);
    EXPECT_TRUE(sm->IsPlaying(id));
    Frames(1);
    EXPECT_EQ(Calls(), "");
    Frames(1);
    EXPECT_EQ(Calls(), "end");
}

// An effect started while muted does not run its player, so its end can't depend on playback. The
// timer alone brings the callback after 4 frames, and the volume asked for is still remembered.
TEST_F(SoundManagerTest, MutedEffectsAreRegisteredUnheardAndStillCallBack) {
    sm->MuteAll(true, false);
    EXPECT_TRUE(sm->IsMuteSound());
    int32_t id = sm->PlaySound(Clip(0.25), 0.7f, false, 0, Note("end"), -1);
    EXPECT_EQ(id, 1);
    AudioPlayer* p = sm->RegisteredPlayer(id);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isPlaying()) << "not started";
    EXPECT_TRUE(p->mute);
    EXPECT_FLOAT_EQ(sm->GetSoundVolume(id), 0.7f);
    Frames(4);
    EXPECT_EQ(Calls(), "end");
    EXPECT_EQ(device.HeardSeconds(p), 0.0);
    EXPECT_FALSE(sm->bgm()->mute) << "music is left alone without includeBGM";
}

// MuteAll changes the registered effect players, and a pooled one keeps the flag it had when it
// was put back. PlaySound therefore has to set the flag anew on reuse, in both directions.
TEST_F(SoundManagerTest, AReusedIdlePlayerTakesTheCurrentMuteState) {
    // Muted while registered, then idle: MuteAll(false) does not reach it.
    int32_t a = sm->PlaySound(Clip(1.0), 1, false, 0, nullptr, -1);
    AudioPlayer* p = sm->RegisteredPlayer(a);
    sm->MuteAll(true, true);
    EXPECT_TRUE(p->mute);
    EXPECT_TRUE(sm->bgm()->mute);
    EXPECT_TRUE(sm->bgm2()->mute);
    sm->StopSound(a);
    sm->MuteAll(false, false);
    EXPECT_TRUE(p->mute) << "idle players are not reached";
    int32_t b = sm->PlaySound(Clip(1.0), 1, false, 0, nullptr, -1);
    // The rest of the test relies on getting the same player back, so a different one ends it
    // here.
    ASSERT_EQ(sm->RegisteredPlayer(b), p);
    EXPECT_FALSE(p->mute);
    Frames(2);
    EXPECT_DOUBLE_EQ(device.HeardSeconds(p), 2 * kFrame);
    // And the other way: an unmuted idle player reused while effects are muted is muted.
    sm->StopSound(b);
    sm->MuteAll(true, false);
    ASSERT_EQ(sm->RegisteredPlayer(sm->PlaySound(Clip(1.0), 1, false, 0, nullptr, -1)), p);
    EXPECT_TRUE(p->mute);
}

// With -1 the query asks whether the main music plays at all, and with an id whether it is that
// piece. At the end, 8 frames in, the id goes back to -1 and the player gives up its clip and
// group.
TEST_F(SoundManagerTest, MusicEndsAfterLengthPlusDelayClearsItsIdAndCallsBack) {
    auto group = std::make_shared<AudioMixerGroup>("Music");
    int32_t id = sm->PlayBGMByMixer(Clip(0.5), 0.8f, false, 0, Note("end"), -1, group);
    EXPECT_EQ(sm->MainMusicId(), id);
    EXPECT_TRUE(sm->IsBGMPlaying(-1));
    EXPECT_TRUE(sm->IsBGMPlaying(id));
    EXPECT_FALSE(sm->IsBGMPlaying(id + 1));
    EXPECT_EQ(sm->bgm()->mixerGroup(), group);
    EXPECT_FLOAT_EQ(sm->GetCurrentBGMVolume(), 0.8f);
    Frames(8);
    EXPECT_EQ(Calls(), "end");
    EXPECT_EQ(sm->MainMusicId(), -1);
    EXPECT_EQ(sm->bgm()->clip(), nullptr);
    EXPECT_EQ(sm->bgm()->mixerGroup(), nullptr);
    EXPECT_FALSE(sm->IsBGMPlaying(-1));
}

// Twelve frames are three turns of four. The looping timer leaves the id in place, so the music
// can still be addressed by it.
TEST_F(SoundManagerTest, LoopingMusicOnlyCallsBackEveryTurn) {
    int32_t id = sm->PlayBGM2(Clip(0.25), 1, true, 0, Note("turn"), -1);
    Frames(12);
    EXPECT_EQ(Calls(), "turn,turn,turn");
    EXPECT_EQ(sm->SecondMusicId(), id);
    EXPECT_TRUE(sm->IsBGM2Playing(id));
}

// Music differs from effects here: PauseBGM holds the player but not the end timer. With 2 + 5 = 7
// frames gone nothing has happened, and the 8th brings the callback and clears the id of music
// that never reached its end.
TEST_F(SoundManagerTest, PauseBGMDoesNotHoldBackTheEndCallback) {
    sm->PlayBGM(Clip(0.5), 1, false, 0, Note("end"), -1);
    Frames(2);
    sm->PauseBGM(-1);
    EXPECT_FALSE(sm->IsBGMPlaying(-1));
    Frames(5);
    EXPECT_EQ(Calls(), "");
    EXPECT_FLOAT_EQ(sm->bgm()->time(), 2 * kFrame) << "the player itself is held";
    Frames(1);  // 8/16 s of real time since PlayBGM
    EXPECT_EQ(Calls(), "end");
    EXPECT_EQ(sm->MainMusicId(), -1);
}

// StopBGM checks the id first and ignores one that doesn't match. A match drops the clip, but the
// id stays until the end timer fires at its usual time, so the callback of stopped music still
// arrives.
TEST_F(SoundManagerTest, StopBGMKeepsTheIdAndTheEndTimer) {
    int32_t id = sm->PlayBGM(Clip(0.5), 1, false, 0, Note("end"), -1);
    sm->StopBGM(id + 7);
    EXPECT_TRUE(sm->IsBGMPlaying(id)) << "another id does nothing";
    sm->StopBGM(id);
    EXPECT_FALSE(sm->IsBGMPlaying(-1));
    EXPECT_EQ(sm->bgm()->clip(), nullptr);
    EXPECT_EQ(sm->MainMusicId(), id);
    Frames(8);
    EXPECT_EQ(Calls(), "end");
}

// The old end timer must go even when the new call brings no callback, or it would fire in frame 4
// and clear the id of the new music. An end timer of -1 means there is none.
TEST_F(SoundManagerTest, ANewMusicCallReplacesTheEndTimerAndWithoutACallbackLeavesNone) {
    sm->PlayBGM(Clip(0.25), 1, false, 0, Note("old"), -1);
    int32_t oldTimer = sm->MainMusicEndTimer();
    sm->PlayBGM(Clip(0.5), 1, false, 0, nullptr, -1);
    EXPECT_FALSE(timers->IsTimerRunning(oldTimer));
    EXPECT_EQ(sm->MainMusicEndTimer(), -1);
    Frames(10);
    EXPECT_EQ(Calls(), "");
    EXPECT_NE(sm->MainMusicId(), -1) << "no end timer, so the id stays";
}

// The main music and the effects are paused together, but the second music is left out. Twenty
// frames would outlast the 16-frame effect, and as none of them count, the callback needs a full
// 16 after resuming.
TEST_F(SoundManagerTest, PauseAllSoundLeavesTheSecondMusicPlaying) {
    int32_t fx = sm->PlaySound(Clip(1.0), 1, false, 0, Note("fx"), -1);
    sm->PlayBGM(Clip(1.0), 1, true, 0, nullptr, -1);
    sm->PlayBGM2(Clip(1.0), 1, true, 0, nullptr, -1);
    sm->PauseAllSound();
    EXPECT_FALSE(sm->IsPlaying(fx));
    EXPECT_FALSE(sm->IsBGMPlaying(-1));
    EXPECT_TRUE(sm->IsBGM2Playing(-1));
    Frames(20);
    EXPECT_EQ(Calls(), "") << "the effect's end timer is paused too";
    sm->ResumeAllSound();
    EXPECT_TRUE(sm->IsPlaying(fx));
    EXPECT_TRUE(sm->IsBGMPlaying(-1));
    Frames(16);
    EXPECT_EQ(Calls(), "fx");
}

// The fade is due after 2 frames and the music after 4, which gives the order "faded,music".
// Unlike PauseBGM and StopBGM, the calls for all sound leave the fade running, so the volume still
// reaches 1.
TEST_F(SoundManagerTest, PausingOrStoppingAllSoundHoldsNeitherTheMusicEndNorTheFade) {
    for (bool stop : {false, true}) {
        sm->PlayBGM(Clip(0.25), 1, false, 0, Note("music"), -1);
        sm->TweenVolumeBGM(0, 1, 2 * kFrame, Note("faded"));
        if (stop)
            sm->StopAllSound();
        else
            sm->PauseAllSound();
        EXPECT_FALSE(sm->IsBGMPlaying(-1)) << stop;
        Frames(4);
        EXPECT_EQ(Calls(), "faded,music") << stop;
        EXPECT_EQ(sm->MainMusicId(), -1) << stop;
        EXPECT_FLOAT_EQ(sm->GetCurrentBGMVolume(), 1.0f) << stop;
    }
}

// Effects lose their registration, timer and clip, whether looping or not. Music keeps its clip
// here, unlike after StopBGM, and its id and end timer stay as well.
TEST_F(SoundManagerTest, StopAllSoundIdlesEveryEffectAndStopsMusicKeepingItsTimers) {
    int32_t a = sm->PlaySound(Clip(0.25), 1, false, 0, Note("a"), -1);
    sm->PlaySoundByMixer(Clip(0.25), 1, true, 0, Note("b"), -1,
                         std::make_shared<AudioMixerGroup>("Sfx"));
    int32_t music = sm->PlayBGM(Clip(0.5), 1, false, 0, Note("music"), -1);
    sm->PlayBGM2(Clip(0.5), 1, true, 0, nullptr, -1);
    AudioPlayer* pa = sm->RegisteredPlayer(a);
    sm->StopAllSound();
    EXPECT_EQ(sm->RegisteredCount(), 0u);
    EXPECT_EQ(sm->IdleCount(), 2u);
    EXPECT_FALSE(pa->isPlaying());
    EXPECT_EQ(pa->clip(), nullptr);
    EXPECT_FALSE(sm->IsBGMPlaying(-1));
    EXPECT_FALSE(sm->IsBGM2Playing(-1));
    EXPECT_NE(sm->bgm()->clip(), nullptr) << "music clips stay";
    EXPECT_EQ(sm->MainMusicId(), music);
    Frames(8);
    EXPECT_EQ(Calls(), "music") << "effect timers stopped, the music's runs on";
}

// Dispose empties the registry and the pool but does not touch the players, so sounds already
// started go on. The timers have to end: they act by id, and a repeating one would go on without a
// registration to stop it through.
TEST_F(SoundManagerTest, DisposeForgetsEffectsWithoutStoppingThemAndEndsTheirTimers) {
    int32_t id = sm->PlaySound(Clip(0.25), 1, false, 0, Note("end"), -1);
    int32_t loopId = sm->PlaySound(Clip(0.25), 1, true, 0, Note("turn"), -1);
    AudioPlayer* p = sm->RegisteredPlayer(id);
    AudioPlayer* looping = sm->RegisteredPlayer(loopId);
    int32_t endTimer = sm->EndTimerOf(id);
    int32_t loopTimer = sm->EndTimerOf(loopId);
    // Played and stopped at once to put one player into the pool, so that the idle count of 0
    // after Dispose means something.
    sm->StopSound(sm->PlaySound(Clip(1.0), 1, false, 0, nullptr, -1));  // one idle player
    sm->Dispose();
    EXPECT_EQ(sm->RegisteredCount(), 0u);
    EXPECT_EQ(sm->IdleCount(), 0u);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_FALSE(sm->IsPlaying(id));
    EXPECT_FALSE(timers->IsTimerRunning(endTimer));
    EXPECT_FALSE(timers->IsTimerRunning(loopTimer)) << "nothing could stop it later";
    // A later effect under the forgotten id is not stopped by the forgotten timer.
    sm->PlaySound(Clip(1.0), 1, false, 0, nullptr, id);
    // Eight frames go well past frame 4, when the forgotten timer would have stopped the new
    // effect under the same id.
    Frames(8);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(sm->IsPlaying(id));
    EXPECT_TRUE(looping->isPlaying()) << "the players themselves are left alone";
}

// The effect is already unregistered when its callback runs, so the StopSound inside finds
// nothing. The sound started next under the same id must survive the rest of the timer's handling,
// so no cleanup may follow the callback.
TEST_F(SoundManagerTest, EndCallbacksMayStopPlayAndDisposeFromInside) {
    int32_t id = sm->PreGetSoundID();
    sm->PlaySound(
        Clip(0.25), 1, false, 0,
        [&] {
            calls.push_back("first");
            sm->StopSound(id);
            sm->PlaySound(Clip(0.25), 1, false, 0, Note("again"), id);
        },
        id);
    Frames(4);
    EXPECT_EQ(Calls(), "first");
    EXPECT_TRUE(sm->IsPlaying(id)) << "played again under the same id";
    Frames(4);
    EXPECT_EQ(Calls(), "again");
    EXPECT_EQ(sm->RegisteredCount(), 0u);

    // Here a repeating timer is ended from inside its own callback. It must not be set up again
    // after the callback returns.
    sm->PlaySound(
        Clip(0.125), 1, true, 0,
        [&] {
            calls.push_back("turn");
            sm->Dispose();
        },
        -1);
    Frames(2);
    EXPECT_EQ(Calls(), "turn");
    Frames(8);
    EXPECT_EQ(Calls(), "") << "the disposed loop's timer went with it";
}

// Two timers due in the same frame run in the order in which they were started. Each must cope
// with a player that is gone: the callback still runs and the registration or id is still cleared,
// but no dead player may enter the pool.
TEST_F(SoundManagerTest, EndTimersOfPlayersWhoseObjectsWereDestroyedStillCallBack) {
    int32_t fx = sm->PlaySound(Clip(0.25), 1, false, 0, Note("fx"), -1);
    sm->PlayBGM(Clip(0.25), 1, false, 0, Note("music"), -1);
    engine::DestroyImmediate(sm->RegisteredPlayer(fx)->sceneObject());
    engine::DestroyImmediate(sm->bgm()->sceneObject());
    Frames(4);
    EXPECT_EQ(Calls(), "fx,music");
    EXPECT_EQ(sm->RegisteredCount(), 0u);
    EXPECT_EQ(sm->IdleCount(), 0u) << "nothing destroyed goes to the pool";
    EXPECT_EQ(sm->MainMusicId(), -1);
    // Without a main player the call still sets its end timer from the clip's length, so whoever
    // waits for the callback is not left hanging.
    sm->PlayBGM(Clip(0.25), 1, false, 0, Note("later"), -1);
    EXPECT_FALSE(sm->IsBGMPlaying(-1)) << "no main player, nothing plays";
    Frames(4);
    EXPECT_EQ(Calls(), "later");
}

// The four timers are the looping effect's, one for each music player and the fade's. Three of
// them repeat and would call into a destroyed manager if they stayed. After the destruction sm is
// dead, so just the timer service and the fixture's own list are used.
TEST_F(SoundManagerTest, DestroyingTheManagerEndsItsTimers) {
    sm->PlaySound(Clip(0.25), 1, true, 0, Note("fx"), -1);
    sm->PlayBGM(Clip(0.25), 1, true, 0, Note("music"), -1);
    sm->PlayBGM2(Clip(0.25), 1, true, 0, Note("music2"), -1);
    sm->TweenVolumeBGM(0, 1, 10, Note("faded"));
    Frames(1);
    EXPECT_EQ(timers->ActiveCount(0), 4u);
    engine::DestroyImmediate(sm->sceneObject());
    Frames(2);
    EXPECT_EQ(timers->ActiveCount(0), 0u) << "no repeating timer is left behind";
    EXPECT_EQ(Calls(), "");
}

// The music volume goes to both music players. SetAllSoundVolume changes the effects registered at
// that moment and is not kept as a setting, so the effect started afterwards has its own 0.75.
TEST_F(SoundManagerTest, VolumesOfMusicAndEffects) {
    int32_t fx = sm->PlaySound(Clip(1.0), 0.9f, false, 0, nullptr, -1);
    sm->SetBGMVolume(0.25f);
    EXPECT_FLOAT_EQ(sm->GetBGMVolume(), 0.25f);
    EXPECT_FLOAT_EQ(sm->bgm()->volume(), 0.25f);
    EXPECT_FLOAT_EQ(sm->bgm2()->volume(), 0.25f);
    sm->SetAllSoundVolume(0.5f);
    EXPECT_FLOAT_EQ(sm->GetSoundVolume(fx), 0.5f);
    sm->SetSoundVolumeById(fx, 0.125f);
    EXPECT_FLOAT_EQ(sm->GetSoundVolume(fx), 0.125f);
    int32_t later = sm->PlaySound(Clip(1.0), 0.75f, false, 0, nullptr, -1);
    EXPECT_FLOAT_EQ(sm->GetSoundVolume(later), 0.75f) << "later effects use their own volume";
}

// The volume changes by 0.5 / 0.3 a second, about 0.104 a frame. After four frames it is 0.417,
// and the fifth brings 0.521 and ends the fade. The last step is not cut back to the target of
// 0.5.
TEST_F(SoundManagerTest, AFadeStepsEachFrameAndItsLastStepMayPassTheTarget) {
    sm->PlayBGM(Clip(4.0), 1, true, 0, nullptr, -1);
    sm->TweenVolumeBGM(0, 0.5f, 0.3f, Note("faded"));
    // The starting volume is set by the call itself, before any frame has run.
    EXPECT_EQ(sm->GetCurrentBGMVolume(), 0.0f);
    const float speed = 0.5f / 0.3f;
    for (int k = 1; k <= 4; ++k) {
        Frames(1);
        EXPECT_NEAR(sm->GetCurrentBGMVolume(), k * kFrame * speed, 1e-5) << k;
    }
    EXPECT_EQ(Calls(), "");
    Frames(1);  // 5/16 s >= 0.3 s
    EXPECT_EQ(Calls(), "faded");
    float last = sm->GetCurrentBGMVolume();
    EXPECT_GT(last, 0.5f);
    EXPECT_LE(last - 0.5f, kFrame * speed + 1e-5) << "by at most one frame's change";
    Frames(3);
    EXPECT_EQ(sm->GetCurrentBGMVolume(), last);
    EXPECT_EQ(Calls(), "");
}

// With nothing to change no timer is started, so the callback is dropped even though a duration
// was given. Code that waits for a fade must not depend on it in this case.
TEST_F(SoundManagerTest, AFadeToTheSameVolumeSetsItAndNeverCallsBack) {
    sm->TweenVolumeBGM(0.4f, 0.4f, 1.0f, Note("faded"));
    EXPECT_FLOAT_EQ(sm->GetCurrentBGMVolume(), 0.4f);
    EXPECT_EQ(sm->FadeTimer(), -1);
    Frames(30);
    EXPECT_EQ(Calls(), "");
}

// A change divided by a duration of 0 gives no usable speed, so the target has to be reached
// without it. The callback comes in the next frame.
TEST_F(SoundManagerTest, AFadeOfNoDurationLandsOnItsTarget) {
    sm->TweenVolumeBGM(1.0f, 0.25f, 0, Note("faded"));
    Frames(1);
    EXPECT_FLOAT_EQ(sm->GetCurrentBGMVolume(), 0.25f);
    EXPECT_EQ(Calls(), "faded");
}

// Fades follow the game clock, while end timers follow real time. At a time scale of 2 one frame
// counts as 2/16 s, which is the whole duration, so a single step finishes the fade.
TEST_F(SoundManagerTest, AFadeRunsOnGameTime) {
    engine.GetClock().SetTimeScale(0);
    sm->TweenVolumeBGM(0, 1, 2 * kFrame, Note("faded"));
    Frames(8);
    EXPECT_EQ(sm->GetCurrentBGMVolume(), 0.0f) << "held by a stopped game clock";
    EXPECT_EQ(Calls(), "");
    engine.GetClock().SetTimeScale(2);
    Frames(1);
    EXPECT_EQ(Calls(), "faded") << "two frames' worth of game time in one";
    EXPECT_FLOAT_EQ(sm->GetCurrentBGMVolume(), 1.0f);
}

// Two of sixteen frames take the volume from 1 to 0.875. The four paused frames leave it there,
// and the frame after resuming lowers it again. StopBGM then ends the fade where it is, without
// jumping to the target.
TEST_F(SoundManagerTest, PausingTheMusicHoldsTheFadeAndStoppingEndsItWithoutCallback) {
    sm->PlayBGM(Clip(4.0), 1, true, 0, nullptr, -1);
    sm->TweenVolumeBGM(1.0f, 0.0f, 1.0f, Note("faded"));
    Frames(2);
    float held = sm->GetCurrentBGMVolume();
    sm->PauseBGM(-1);
    Frames(4);
    EXPECT_EQ(sm->GetCurrentBGMVolume(), held);
    sm->ResumeBGM(-1);
    Frames(1);
    EXPECT_LT(sm->GetCurrentBGMVolume(), held);
    sm->StopBGM(-1);
    held = sm->GetCurrentBGMVolume();
    Frames(20);
    EXPECT_EQ(sm->GetCurrentBGMVolume(), held);
    EXPECT_EQ(Calls(), "") << "a stopped fade never calls back";
}

TEST_F(SoundManagerTest, AStoppedOrReplacedFadeLetsGoOfItsCallback) {
    // What a script closure would keep alive.
    auto held = std::make_shared<int>(0);
    // held and the copy inside this callback make a use count of 2. A fade that still kept its
    // callback would raise it to 3.
    auto holding = [held] {};
    sm->TweenVolumeBGM(0, 1, 1, holding);
    sm->StopBGM(-1);
    // One frame passes before the count is checked, so letting go may wait until the timers next
    // run.
    Frames(1);
    EXPECT_EQ(held.use_count(), 2) << "only our own copy";
    sm->TweenVolumeBGM(0, 1, 1, holding);
    sm->TweenVolumeBGM(1, 0, 1, nullptr);
    Frames(1);
    EXPECT_EQ(held.use_count(), 2);
}

// The fade would have lasted 16 frames, and 20 more pass after the new music starts. If it were
// still running it would overwrite the 0.3 and call back.
TEST_F(SoundManagerTest, ANewMainMusicEndsTheRunningFade) {
    sm->TweenVolumeBGM(0.0f, 1.0f, 1.0f, Note("faded"));
    Frames(2);
    sm->PlayBGM(Clip(1.0), 0.3f, true, 0, nullptr, -1);
    Frames(20);
    EXPECT_FLOAT_EQ(sm->GetCurrentBGMVolume(), 0.3f);
    EXPECT_EQ(Calls(), "");
}

// The new fade is started while the old one is finishing. The old one must have cleared its state
// before the callback, or it would wipe out the fade just begun and "down" would not arrive.
TEST_F(SoundManagerTest, AFadeCallbackMayStartTheNextFade) {
    sm->TweenVolumeBGM(0.0f, 0.5f, 2 * kFrame, [this] {
        calls.push_back("up");
        sm->TweenVolumeBGM(0.5f, 0.0f, 2 * kFrame, Note("down"));
    });
    Frames(2);
    EXPECT_EQ(Calls(), "up");
    Frames(2);
    EXPECT_EQ(Calls(), "down");
    EXPECT_FLOAT_EQ(sm->GetCurrentBGMVolume(), 0.0f);
}

// Without a clip there is no length, so the timer covers the delay alone: 0.25 s is 4 frames. The
// loop flag is ignored, because a repeating callback would have no sound to go with it.
TEST_F(SoundManagerTest, MusicWithACallbackButNoClipCallsBackOnceAfterTheDelayAndSaysSo) {
    int32_t id = sm->PlayBGM(nullptr, 1, true, 0.25f, Note("end"), -1);
    EXPECT_TRUE(log.Contains("xxx SoundManager.PlayBGM: callBack without a clip")) << "logged";
    EXPECT_EQ(sm->MainMusicId(), id);
    Frames(3);
    EXPECT_EQ(Calls(), "");
    Frames(1);
    EXPECT_EQ(Calls(), "end");
    EXPECT_EQ(sm->MainMusicId(), -1);
    Frames(8);
    EXPECT_EQ(Calls(), "") << "once, even when asked to loop";

    // The log names the function that was called, and with no delay the callback comes in the next
    // frame.
    sm->PlayBGM2ByMixer(nullptr, 1, false, 0, Note("second"), -1, nullptr);
    EXPECT_TRUE(log.Contains("xxx SoundManager.PlayBGM2ByMixer: callBack without a clip"));
    Frames(1);
    EXPECT_EQ(Calls(), "second");

    // An effect likewise: unregistered after the delay, then the callback, once.
    int32_t fx = sm->PlaySound(nullptr, 1, true, 0.125f, Note("fx"), -1);
    EXPECT_TRUE(log.Contains("xxx SoundManager.PlaySound: callBack without a clip"));
    EXPECT_FALSE(sm->IsPlaying(fx));
    Frames(2);
    EXPECT_EQ(Calls(), "fx");
    EXPECT_EQ(sm->RegisteredPlayer(fx), nullptr);
    Frames(4);
    EXPECT_EQ(Calls(), "");
    // The earlier calls logged the same text, so the log is emptied before checking that it stays
    // away.
    log.Clear();
    sm->PlaySound(nullptr, 1, false, 0, nullptr, -1);
    EXPECT_FALSE(log.Contains("without a clip")) << "no callback, nothing to say";
}

// Both effects end in the same frame and the failing one was started first. The exception must
// stop at the timers, or the second effect would be neither ended nor called back.
TEST_F(SoundManagerTest, AFailingEndCallbackIsLoggedByTheTimersAndPlayGoesOn) {
    int32_t id = sm->PlaySound(
        Clip(0.25), 1, false, 0, [] { throw std::runtime_error("callback broke"); }, -1);
    int32_t other = sm->PlaySound(Clip(0.25), 1, false, 0, Note("other"), -1);
    Frames(4);
    // The exception text follows the prefix without a space, and the check expects exactly that.
    EXPECT_TRUE(log.Contains("error: timer callBackcallback broke"));
    EXPECT_EQ(sm->RegisteredPlayer(id), nullptr) << "stopped before the callback ran";
    EXPECT_EQ(Calls(), "other");
    EXPECT_EQ(sm->RegisteredPlayer(other), nullptr);
}

// The counterpart to fades: with the game clock stopped, the end still comes after 4 frames of
// real time.
TEST_F(SoundManagerTest, EndTimersCountRealTimeSoAStoppedGameClockDoesNotHoldThem) {
    engine.GetClock().SetTimeScale(0);
    sm->PlaySound(Clip(0.25), 1, false, 0, Note("end"), -1);
    Frames(4);
    EXPECT_EQ(Calls(), "end");
}

// The pool keeps a player by reference, so its object can be destroyed while it sits there. The
// next effect has to pass over the dead entry and get a live player that really plays.
TEST_F(SoundManagerTest, APlayerDestroyedByAScriptIsNotReused) {
    int32_t id = sm->PlaySound(Clip(1.0), 1, false, 0, nullptr, -1);
    AudioPlayer* p = sm->RegisteredPlayer(id);
    sm->StopSound(id);
    engine::DestroyImmediate(p->sceneObject());
    int32_t next = sm->PlaySound(Clip(1.0), 1, false, 0, nullptr, -1);
    ASSERT_NE(sm->RegisteredPlayer(next), nullptr);
    EXPECT_TRUE(sm->IsPlaying(next));
}

}  // namespace
}  // namespace rk::test
