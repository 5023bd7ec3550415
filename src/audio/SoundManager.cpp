/*
 * Plays music on two fixed players and effects on pooled ones, and ties the end of a sound to a
 * timer instead of asking the player. A play call picks an id, sets up a player and starts an end
 * timer whose callback cleans up and then calls the script. Effects are tracked in two tables
 * under the same id, one for players and one for timers, and a stopped player goes to the idle
 * list for the next effect. Timer callbacks hold a Ref to the manager and check it, since they may
 * fire after it is gone.
 */
#include "audio/SoundManager.h"

#include <string>

#include "core/TimerManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/audio/AudioListener.h"

namespace rk {

using engine::AudioListener;
using engine::SceneObject;

namespace {

// Instance() and OnInit() both look the root up by this name, so they have to agree on it.
constexpr const char* kRootName = "SoundRoot";
constexpr const char* kPlayerName = "SoundPlayer";

// Without a clip there is no length to wait for: the end steps run once after the delay alone.
void LogNoClip(const char* op, float delay) {
    engine::Log::Error(std::string("xxx SoundManager.") + op +
                       ": callBack without a clip, it runs once after the delay of " +
                       std::to_string(delay) + "s");
}

}  // namespace

// Clears the pointer only if it is this object: another SoundManager, added elsewhere, must not
// unregister the working one when it dies.
SoundManager::~SoundManager() {
    if (ms_Instance == this) ms_Instance = nullptr;
}

// Unregisters first, so that a later Instance() call builds a new manager instead of returning
// this one.
void SoundManager::OnDestroy() {
    if (ms_Instance == this) ms_Instance = nullptr;
    // Every timer of ours would find no manager when it fires; a repeating one would stay on
    // the timer manager's tables for good.
    audioTimerDic.ForEach([](int32_t, int32_t& timer) { StopTimer(timer); });
    StopTimer(bgm1TimerIndex);
    StopTimer(bgm2TimerIndex);
    StopTimer(bgm1_tweenTimerIndex);
}

// Null when no engine exists, so callers must check the result. The listener and the protection
// from scene loads are given only to a root created here; a root that was already in the scene
// keeps its own setup.
SoundManager* SoundManager::Instance() {
    if (ms_Instance) return ms_Instance;
    if (!engine::Engine::Exists()) return nullptr;
    SceneObject* root = SceneObject::Find(kRootName);
    if (!root) {
        root = SceneObject::Create(kRootName);
        root->AddComponent<AudioListener>();
        // The sound lives as long as the app, across scene loads.
        engine::DontDestroyOnLoad(root);
    }
    auto* sm = root->AddComponent<SoundManager>();
    ms_Instance = sm;
    sm->OnInit();
    return sm;
}

// _soundRoot has to be set before the first GetAudioSource call, which uses it as the parent of
// new player objects.
void SoundManager::OnInit() {
    SceneObject* root = SceneObject::Find(kRootName);
    _soundRoot = root ? root->transform() : transform();
    _bgm = GetAudioSource();
    if (!_bgm2) _bgm2 = GetAudioSource();
}

// Takes the most recently idled player, or makes a new one when none is left. A reused player
// still has its old volume, loop and mute settings, so the caller has to set them all.
SoundManager::PlayerRef SoundManager::GetAudioSource() {
    while (!audioSourceCahce.empty()) {
        PlayerRef p = audioSourceCahce.back();
        audioSourceCahce.pop_back();
        if (p) return p;  // a player whose object a script destroyed is dropped
    }
    engine::Transform* parent = _soundRoot ? _soundRoot.Get() : transform();
    SceneObject* go = SceneObject::Create(kPlayerName, parent);
    return go->AddComponent<Player>();
}

// Stops the old sound first and sets clip, loop and volume before the start, so the new sound
// never begins with leftovers of the old one.
void SoundManager::Play(Player* audioSource, const Clip& clip, bool loop, float delay,
                        float volume) {
    if (!audioSource) return;
    audioSource->Stop();
    audioSource->SetClip(clip);
    audioSource->loop = loop;
    audioSource->SetVolume(volume);
    audioSource->PlayAfter(delay);
}

// A looping sound gets a repeating timer, others a timer that fires once. The -1 returned without
// a timer manager is stored like any other handle, and the end steps then never run.
int32_t SoundManager::StartEndTimer(float period, bool loop, script::OnCallBackFloat onTime) {
    TimerManager* tm = TimerManager::Instance();
    if (!tm) {
        engine::Log::Error("xxx SoundManager: no TimerManager, the end callback cannot run");
        return -1;
    }
    int32_t h = tm->GetUpdateTimer(period, std::move(onTime), !loop, false, false);
    tm->OnStartTimer(h);
    return h;
}

// The three helpers do nothing when there is no timer manager, as can happen during shutdown.
// Callers pass their stored handles without checking for -1.
void SoundManager::StopTimer(int32_t handle) {
    if (TimerManager* tm = TimerManager::Instance()) tm->OnStopTimer(handle);
}
void SoundManager::PauseTimer(int32_t handle) {
    if (TimerManager* tm = TimerManager::Instance()) tm->OnPauseTimer(handle);
}
void SoundManager::ResumeTimer(int32_t handle) {
    if (TimerManager* tm = TimerManager::Instance()) tm->OnResumeTimer(handle);
}

// ---- music ----

int32_t SoundManager::PlayMusic(bool main, Clip clip, float volume, bool loop, float delay,
                                script::OnCallBack callBack, int32_t preSoundID, Group group,
                                bool mixer) {
    // An id reserved with PreGetSoundID is used as it is; -1 draws the next one from the counter
    // that effects use too, so music and effect ids do not collide.
    int32_t id = preSoundID == -1 ? ++audioSourceIndex : preSoundID;
    (main ? bgm1IDIndex : bgm2IDIndex) = id;
    Player* player = (main ? _bgm : _bgm2).Get();
    // Without a clip the player is left as it is, although the id has already changed.
    if (clip && player) {
        if (mixer) player->SetMixerGroup(group);
        Play(player, clip, loop, delay, volume);
    }
    int32_t& endTimer = main ? bgm1TimerIndex : bgm2TimerIndex;
    // The fade belongs to the previous main track; left running, it would go on changing the
    // volume of the new one. Only the main music has fades.
    if (main) StopTimer(bgm1_tweenTimerIndex);
    // The old end timer must go even if the new call has no callBack, or it would stop the new
    // track when the old one was due to end.
    StopTimer(endTimer);
    endTimer = -1;
    // Without a callBack no end timer is made, so the player keeps its clip and the slot its id
    // after the music has run out.
    if (!callBack) return id;

    float period = delay;
    bool repeat = loop;
    if (clip) {
        // A clip of 12 s with a delay of 0.5 s ends 12.5 s after the call.
        period = clip->length() + delay;
    } else {
        LogNoClip(main ? (mixer ? "PlayBGMByMixer" : "PlayBGM")
                       : (mixer ? "PlayBGM2ByMixer" : "PlayBGM2"),
                  delay);
        repeat = false;
    }
    engine::Ref<SoundManager> self(this);
    // The cleanup comes before callBack, so a callBack that starts the next track is not undone by
    // it. A looping track is not cleaned up; its callBack just runs again at each period. The
    // group is removed only if this call set one.
    endTimer = StartEndTimer(period, repeat, [self, main, repeat, mixer, callBack](float) {
        SoundManager* sm = self.Get();
        if (!sm) return;
        if (!repeat) {
            if (Player* p = (main ? sm->_bgm : sm->_bgm2).Get()) {
                p->Stop();
                p->SetClip(nullptr);
                if (mixer) p->SetMixerGroup(nullptr);
            }
            (main ? sm->bgm1IDIndex : sm->bgm2IDIndex) = -1;
        }
        callBack();
    });
    return id;
}

// The four public forms differ only in the slot and in whether a mixer group is applied. Without
// the mixer flag the player's current group is left alone, not cleared.
int32_t SoundManager::PlayBGM(Clip clip, float volume, bool loop, float delay,
                              script::OnCallBack callBack, int32_t preSoundID) {
    return PlayMusic(true, std::move(clip), volume, loop, delay, std::move(callBack), preSoundID,
                     nullptr, false);
}
int32_t SoundManager::PlayBGMByMixer(Clip clip, float volume, bool loop, float delay,
                                     script::OnCallBack callBack, int32_t preSoundID, Group group) {
    return PlayMusic(true, std::move(clip), volume, loop, delay, std::move(callBack), preSoundID,
                     std::move(group), true);
}
int32_t SoundManager::PlayBGM2(Clip clip, float volume, bool loop, float delay,
                               script::OnCallBack callBack, int32_t preSoundID) {
    return PlayMusic(false, std::move(clip), volume, loop, delay, std::move(callBack), preSoundID,
                     nullptr, false);
}
int32_t SoundManager::PlayBGM2ByMixer(Clip clip, float volume, bool loop, float delay,
                                      script::OnCallBack callBack, int32_t preSoundID,
                                      Group group) {
    return PlayMusic(false, std::move(clip), volume, loop, delay, std::move(callBack), preSoundID,
                     std::move(group), true);
}

// Pauses the fade together with the player, so the volume does not move on while nothing is heard.
void SoundManager::PauseBGM(int32_t index) {
    if (index != -1 && index != bgm1IDIndex) return;
    PauseTimer(bgm1_tweenTimerIndex);
    if (Player* p = _bgm.Get()) p->Pause();
}
void SoundManager::ResumeBGM(int32_t index) {
    if (index != -1 && index != bgm1IDIndex) return;
    ResumeTimer(bgm1_tweenTimerIndex);
    if (Player* p = _bgm.Get()) p->UnPause();
}
// Ends the fade without running its callBack. The id stays, so a later call with the same index
// still matches.
void SoundManager::StopBGM(int32_t index) {
    if (index != -1 && index != bgm1IDIndex) return;
    StopTimer(bgm1_tweenTimerIndex);
    if (Player* p = _bgm.Get()) {
        p->Stop();
        p->SetClip(nullptr);
    }
}
void SoundManager::PauseBGM2(int32_t index) {
    if (index != -1 && index != bgm2IDIndex) return;
    if (Player* p = _bgm2.Get()) p->Pause();
}
void SoundManager::ResumeBGM2(int32_t index) {
    if (index != -1 && index != bgm2IDIndex) return;
    if (Player* p = _bgm2.Get()) p->UnPause();
}
void SoundManager::StopBGM2(int32_t index) {
    if (index != -1 && index != bgm2IDIndex) return;
    if (Player* p = _bgm2.Get()) {
        p->Stop();
        p->SetClip(nullptr);
    }
}
// With a real index this is true only while that very track holds the slot; an id from an earlier
// track gives false even if music is playing.
bool SoundManager::IsBGMPlaying(int32_t index) {
    Player* p = _bgm.Get();
    return p && p->isPlaying() && (index == -1 || index == bgm1IDIndex);
}
bool SoundManager::IsBGM2Playing(int32_t index) {
    Player* p = _bgm2.Get();
    return p && p->isPlaying() && (index == -1 || index == bgm2IDIndex);
}

// ---- fade ----

void SoundManager::TweenVolumeBGM(float from, float to, float dur, script::OnCallBack callBack) {
    if (Player* p = _bgm.Get()) p->SetVolume(from);
    if (from == to) return;
    m_fadeFrom = from;
    m_fadeTo = to;
    m_fadeDur = dur;
    // Change per second, negative when fading out: from 1 to 0 over 2 s gives -0.5.
    m_fadeSpeed = dur > 0 ? (to - from) / dur : 0;
    m_fadeElapsed = 0;
    // A new fade replaces the running one, whose callBack is then never called.
    StopTimer(bgm1_tweenTimerIndex);
    TimerManager* tm = TimerManager::Instance();
    if (!tm) {
        engine::Log::Error("xxx SoundManager: no TimerManager, the fade cannot run");
        bgm1_tweenTimerIndex = -1;
        return;
    }
    // The callback lives in the timer, so a fade that is stopped or replaced lets go of it.
    engine::Ref<SoundManager> self(this);
    bgm1_tweenTimerIndex = tm->GetUpdateTimer(
        1,
        [self, callBack = std::move(callBack)](float t) {
            SoundManager* sm = self.Get();
            // FadeStep has already stopped the timer when it returns true, so a callBack that
            // starts another fade does not get the new one stopped.
            if (sm && sm->FadeStep(t)) callBack();
        },
        false, true, true);
    tm->OnStartTimer(bgm1_tweenTimerIndex);
}

// Computes the volume from the start value and the total elapsed time, not from the previous
// volume. Fading from 1 to 0 over 2 s, the volume is 1 + 0.5 * -0.5 = 0.75 after 0.5 s.
bool SoundManager::FadeStep(float t) {
    m_fadeElapsed += t;
    // No clamp to the target: the last step may pass it by up to one frame's change. A fade of
    // no duration lands on the target at once instead of dividing by zero.
    float volume = m_fadeDur > 0 ? m_fadeFrom + m_fadeElapsed * m_fadeSpeed : m_fadeTo;
    if (Player* p = _bgm.Get()) p->SetVolume(volume);
    // With a duration of 0 this is already false on the first step, so such a fade ends there.
    if (m_fadeElapsed < m_fadeDur) return false;
    StopTimer(bgm1_tweenTimerIndex);
    return true;
}

// ---- effects ----

int32_t SoundManager::PreGetSoundID() {
    // Reserves an id that a script can know before it plays the sound; passed back as preSoundID
    // it becomes the id of that sound. The first id is 1.
    return ++audioSourceIndex;
}

int32_t SoundManager::PlayEffect(Clip clip, float volume, bool loop, float delay,
                                 script::OnCallBack callBack, int32_t preSoundID, Group group,
                                 bool mixer) {
    int32_t id = preSoundID == -1 ? ++audioSourceIndex : preSoundID;
    PlayerRef ref = GetAudioSource();
    Player* player = ref.Get();
    // A reused player takes the current mute state: MuteAll reached only the players registered
    // at the time, not the idle ones.
    player->mute = isMuteSound;
    if (mixer) player->SetMixerGroup(group);
    // A muted effect still gets its id and end timer, so its callBack comes at the same time as if
    // it had been heard.
    if (!isMuteSound) {
        Play(player, clip, loop, delay, volume);
    } else {
        // Registered but not started; it keeps what it was given so the getters answer.
        player->Stop();
        player->SetClip(clip);
        player->loop = loop;
        player->SetVolume(volume);
    }
    if (PlayerRef* old = audioSourceDic.Find(id))
        *old = ref;
    else
        audioSourceDic.Insert(id, ref);

    float period = delay;
    bool repeat = loop;
    if (clip) {
        period = clip->length() + delay;
    } else {
        // Logged only when a callBack is affected, but the timer below starts in both cases.
        if (callBack) LogNoClip(mixer ? "PlaySoundByMixer" : "PlaySound", delay);
        repeat = false;
    }
    engine::Ref<SoundManager> self(this);
    // Unlike music, an effect gets an end timer even without a callBack, because the timer is what
    // returns the player to the idle list.
    int32_t timer = StartEndTimer(period, repeat, [self, id, repeat, callBack](float) {
        SoundManager* sm = self.Get();
        if (!sm) return;
        // Runs before callBack, so by then the id is free and the player is idle, and a sound
        // started from callBack can reuse it. A looping effect stays registered until it is
        // stopped.
        if (!repeat) sm->StopSound(id);
        callBack();
    });
    if (int32_t* old = audioTimerDic.Find(id))
        *old = timer;
    else
        audioTimerDic.Insert(id, timer);
    return id;
}

int32_t SoundManager::PlaySound(Clip audioClip, float volume, bool loop, float delay,
                                script::OnCallBack callBack, int32_t preSoundID) {
    return PlayEffect(std::move(audioClip), volume, loop, delay, std::move(callBack), preSoundID,
                      nullptr, false);
}
int32_t SoundManager::PlaySoundByMixer(Clip audioClip, float volume, bool loop, float delay,
                                       script::OnCallBack callBack, int32_t preSoundID,
                                       Group group) {
    return PlayEffect(std::move(audioClip), volume, loop, delay, std::move(callBack), preSoundID,
                      std::move(group), true);
}

// Null both for an unknown id and for a player whose object has been destroyed.
SoundManager::Player* SoundManager::RegisteredPlayer(int32_t soundId) {
    PlayerRef* r = audioSourceDic.Find(soundId);
    return r ? r->Get() : nullptr;
}

int32_t SoundManager::EndTimerOf(int32_t soundId) {
    int32_t* t = audioTimerDic.Find(soundId);
    return t ? *t : -1;
}

// Does nothing for an unknown id, so stopping twice does no harm. The script's callBack is not
// called from here. The timer is stopped as well, or it would later act on whatever is registered
// under the id.
void SoundManager::StopSound(int32_t soundId) {
    if (PlayerRef* r = audioSourceDic.Find(soundId)) {
        if (Player* p = r->Get()) {
            p->Stop();
            p->SetClip(nullptr);
            // PlaySound does not set a group, so one left here would carry over to the next effect
            // on this player.
            p->SetMixerGroup(nullptr);
            // The reference is copied to the idle list before the entry it points into is removed.
            // A destroyed player is not kept.
            audioSourceCahce.push_back(*r);
        }
        audioSourceDic.Remove(soundId);
    }
    if (int32_t* t = audioTimerDic.Find(soundId)) {
        StopTimer(*t);
        audioTimerDic.Remove(soundId);
    }
}

// The end timer pauses with the player; if it ran on, its end steps would cut off a sound that
// still had time left after resuming.
void SoundManager::PauseSound(int32_t soundId) {
    Player* p = RegisteredPlayer(soundId);
    if (!p) return;
    p->Pause();
    if (int32_t* t = audioTimerDic.Find(soundId)) PauseTimer(*t);
}

void SoundManager::ResumeSound(int32_t soundId) {
    Player* p = RegisteredPlayer(soundId);
    if (!p) return;
    p->UnPause();
    if (int32_t* t = audioTimerDic.Find(soundId)) ResumeTimer(*t);
}

void SoundManager::PauseAllSound() {
    // PauseSound changes no table, so it can be called during the walk over audioSourceDic.
    audioSourceDic.ForEach([this](int32_t id, PlayerRef&) { PauseSound(id); });
    if (Player* p = _bgm.Get()) p->Pause();
}

void SoundManager::ResumeAllSound() {
    audioSourceDic.ForEach([this](int32_t id, PlayerRef&) { ResumeSound(id); });
    if (Player* p = _bgm.Get()) p->UnPause();
}

// Repeats the steps of StopSound instead of calling it, because StopSound removes entries from the
// table being walked here. The tables are cleared afterwards in one go, and no effect's callBack
// runs.
void SoundManager::StopAllSound() {
    audioSourceDic.ForEach([this](int32_t id, PlayerRef& ref) {
        if (Player* p = ref.Get()) {
            p->Stop();
            p->SetClip(nullptr);
            p->SetMixerGroup(nullptr);
            audioSourceCahce.push_back(ref);
        }
        if (int32_t* t = audioTimerDic.Find(id)) StopTimer(*t);
    });
    audioSourceDic.Clear();
    audioTimerDic.Clear();
    // The music players only stop here and keep their clips, which StopBGM and StopBGM2 would
    // drop.
    if (Player* p = _bgm.Get()) p->Stop();
    if (Player* p = _bgm2.Get()) p->Stop();
}

bool SoundManager::IsPlaying(int32_t soundId) {
    Player* p = RegisteredPlayer(soundId);
    return p && p->isPlaying();
}

// ---- mute and volume ----

void SoundManager::MuteAll(bool mute, bool includeBGM) {
    audioSourceDic.ForEach([mute](int32_t, PlayerRef& ref) {
        if (Player* p = ref.Get()) p->mute = mute;
    });
    // Remembered for effects played later, which are registered but not started while this is set.
    // Unmuting does not start those afterwards.
    isMuteSound = mute;
    if (includeBGM) MuteBGM(mute);
}

// Leaves isMuteSound alone, so effects are not affected.
void SoundManager::MuteBGM(bool mute) {
    if (Player* p = _bgm.Get()) p->mute = mute;
    if (Player* p = _bgm2.Get()) p->mute = mute;
}

// Sets what is playing now and what GetBGMVolume answers; the next play call brings its own
// volume, and a running fade overwrites this one at its next step.
void SoundManager::SetBGMVolume(float volume) {
    _bgmVolume = volume;
    if (Player* p = _bgm.Get()) p->SetVolume(volume);
    if (Player* p = _bgm2.Get()) p->SetVolume(volume);
}

// The volume the main player has right now, which during a fade differs from GetBGMVolume; 0
// without a player.
float SoundManager::GetCurrentBGMVolume() const {
    Player* p = _bgm.Get();
    return p ? p->volume() : 0;
}

// Reaches the registered effects only; one played later uses the volume passed with it.
void SoundManager::SetAllSoundVolume(float volume) {
    _soundVolume = volume;
    audioSourceDic.ForEach([volume](int32_t, PlayerRef& ref) {
        if (Player* p = ref.Get()) p->SetVolume(volume);
    });
}

float SoundManager::GetSoundVolume(int32_t soundId) {
    Player* p = RegisteredPlayer(soundId);
    return p ? p->volume() : 0;
}

void SoundManager::SetSoundVolumeById(int32_t soundId, float volume) {
    if (Player* p = RegisteredPlayer(soundId)) p->SetVolume(volume);
}

void SoundManager::Dispose() {
    // The players are left as they are, but the end timers go with their handles: a forgotten
    // looping one could never be stopped, and a forgotten one-shot would still stop whatever a
    // later call registered under its id.
    audioTimerDic.ForEach([](int32_t, int32_t& timer) { StopTimer(timer); });
    audioSourceDic.Clear();
    audioTimerDic.Clear();
    // Idle players are forgotten too, so the next effect creates a new one. The id counter is not
    // reset, so ids handed out earlier are not drawn again.
    audioSourceCahce.clear();
}

}  // namespace rk
