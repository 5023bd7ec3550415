#pragma once
// Music and sound effects for the scripts: two music players (_bgm, _bgm2), a pool of effect
// players reused last-in first-out, sound ids from one counter shared by music and effects, end
// callbacks driven by TimerManager end timers (real time), a fade of the main music, and mute,
// pause, resume and stop of single sounds or all. Every player sits on its own "SoundPlayer"
// object under the "SoundRoot" object.
// The working instance is the one Instance() makes on "SoundRoot"; a SoundManager added
// elsewhere (the start-up component adds one to the root object) is not registered and is not
// what Instance() returns. Clips come from the callers; nothing is stored. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/OrderedIntTable.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioPlayer.h"
#include "script/Callback.h"

namespace rk {

class SoundManager : public engine::Component {
    RK_COMPONENT_NOCOPY(SoundManager)

    using Clip = std::shared_ptr<engine::AudioClip>;
    using Group = std::shared_ptr<engine::AudioMixerGroup>;
    using Player = engine::AudioPlayer;

    SoundManager() = default;
    ~SoundManager() override;

    // The working instance: found on or made with "SoundRoot" (with a listener) on first use.
    static SoundManager* Instance();

    static constexpr int32_t BG_AudioSourceIndex = 0;  // kept for scripts; not used

    void OnInit();

    // Main music; returns its sound id. preSoundID -1 takes the next id.
    int32_t PlayBGM(Clip clip, float volume, bool loop, float delay, script::OnCallBack callBack,
                    int32_t preSoundID);
    int32_t PlayBGMByMixer(Clip clip, float volume, bool loop, float delay,
                           script::OnCallBack callBack, int32_t preSoundID, Group group);
    // Second music layer: the same on _bgm2, without fades.
    int32_t PlayBGM2(Clip clip, float volume, bool loop, float delay, script::OnCallBack callBack,
                     int32_t preSoundID);
    int32_t PlayBGM2ByMixer(Clip clip, float volume, bool loop, float delay,
                            script::OnCallBack callBack, int32_t preSoundID, Group group);

    // index -1 or the music's current id; anything else does nothing. End timers keep running.
    void PauseBGM(int32_t index);
    void ResumeBGM(int32_t index);
    void StopBGM(int32_t index);
    void PauseBGM2(int32_t index);
    void ResumeBGM2(int32_t index);
    void StopBGM2(int32_t index);
    bool IsBGMPlaying(int32_t index);
    bool IsBGM2Playing(int32_t index);

    // Fades the main music from `from` to `to` over dur seconds of game time.
    void TweenVolumeBGM(float from, float to, float dur, script::OnCallBack callBack);

    int32_t PreGetSoundID();

    int32_t PlaySound(Clip audioClip, float volume, bool loop, float delay,
                      script::OnCallBack callBack, int32_t preSoundID);
    int32_t PlaySoundByMixer(Clip audioClip, float volume, bool loop, float delay,
                             script::OnCallBack callBack, int32_t preSoundID, Group group);
    void StopSound(int32_t soundId);
    void PauseSound(int32_t soundId);
    void ResumeSound(int32_t soundId);
    void PauseAllSound();
    void ResumeAllSound();
    void StopAllSound();
    bool IsPlaying(int32_t soundId);

    void MuteAll(bool mute, bool includeBGM);
    void MuteBGM(bool mute);
    void SetBGMVolume(float volume);
    float GetBGMVolume() const { return _bgmVolume; }
    float GetCurrentBGMVolume() const;
    void SetAllSoundVolume(float volume);
    float GetSoundVolume(int32_t soundId);
    void SetSoundVolumeById(int32_t soundId, float volume);

    // Forgets every effect and idle player without stopping or destroying any player; the
    // effects' end timers are stopped with their handles.
    void Dispose();

    // Read by scripts and tests.
    Player* bgm() const { return _bgm.Get(); }
    Player* bgm2() const { return _bgm2.Get(); }
    engine::Transform* soundRoot() const { return _soundRoot.Get(); }
    bool IsMuteSound() const { return isMuteSound; }
    int32_t MainMusicId() const { return bgm1IDIndex; }
    int32_t SecondMusicId() const { return bgm2IDIndex; }
    int32_t MainMusicEndTimer() const { return bgm1TimerIndex; }
    int32_t FadeTimer() const { return bgm1_tweenTimerIndex; }
    // The player registered under a sound id, or null; its end timer handle, or -1.
    Player* RegisteredPlayer(int32_t soundId);
    int32_t EndTimerOf(int32_t soundId);
    size_t RegisteredCount() const { return static_cast<size_t>(audioSourceDic.Size()); }
    size_t IdleCount() const { return audioSourceCahce.size(); }

protected:
    void OnDestroy() override;

private:
    using PlayerRef = engine::Ref<Player>;

    struct MusicSlot;
    int32_t PlayMusic(bool main, Clip clip, float volume, bool loop, float delay,
                      script::OnCallBack callBack, int32_t preSoundID, Group group, bool mixer);
    int32_t PlayEffect(Clip clip, float volume, bool loop, float delay, script::OnCallBack callBack,
                       int32_t preSoundID, Group group, bool mixer);
    // One frame of the fade; true when it ended (its timer is stopped by then).
    bool FadeStep(float t);
    PlayerRef GetAudioSource();
    static void Play(Player* audioSource, const Clip& clip, bool loop, float delay, float volume);
    // Creates and starts an end timer; -1 when there is no timer manager.
    int32_t StartEndTimer(float period, bool loop, script::OnCallBackFloat onTime);
    static void StopTimer(int32_t handle);
    static void PauseTimer(int32_t handle);
    static void ResumeTimer(int32_t handle);

    static inline SoundManager* ms_Instance = nullptr;

    engine::Ref<engine::Transform> _soundRoot;
    float _bgmVolume = 1;
    float _soundVolume = 1;
    PlayerRef _bgm;
    PlayerRef _bgm2;
    OrderedIntTable<PlayerRef> audioSourceDic;
    OrderedIntTable<int32_t> audioTimerDic;
    std::vector<PlayerRef> audioSourceCahce;
    int32_t audioSourceIndex = 0;
    int32_t bgm1_tweenTimerIndex = -1;
    int32_t bgm1TimerIndex = -1;
    int32_t bgm1IDIndex = -1;
    int32_t bgm2TimerIndex = -1;
    int32_t bgm2IDIndex = -1;
    bool isMuteSound = false;

    // The running fade.
    float m_fadeFrom = 0;
    float m_fadeTo = 0;
    float m_fadeDur = 0;
    float m_fadeSpeed = 0;
    float m_fadeElapsed = 0;
};

}  // namespace rk
