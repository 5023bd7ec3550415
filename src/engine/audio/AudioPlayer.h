#pragma once
// A sound player component: plays one clip, once or looping, at a volume, muted or not, routed
// through an optional mixer group, now or after a delay. Playback advances by the engine's
// unscaled (real-time) delta in the player's per-frame call, so a paused game clock (time scale
// 0) does not stop sound; a non-looping clip stops at its end. Disabling the player stops it.
// Main thread only.
#include <memory>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"

namespace rk::engine {

class AudioPlayer : public Component {
    RK_COMPONENT(AudioPlayer)

    AudioPlayer() = default;
    AudioPlayer(const AudioPlayer& other);

    const std::shared_ptr<AudioClip>& clip() const { return m_clip; }
    // A new clip stops what is playing.
    void SetClip(std::shared_ptr<AudioClip> clip);
    bool loop = false;
    bool mute = false;
    float volume() const { return m_volume; }
    void SetVolume(float v) { m_volume = v < 0 ? 0 : (v > 1 ? 1 : v); }
    const std::shared_ptr<AudioMixerGroup>& mixerGroup() const { return m_group; }
    void SetMixerGroup(std::shared_ptr<AudioMixerGroup> g) { m_group = std::move(g); }

    // From the start of the clip; with no clip nothing plays.
    void Play() { PlayAfter(0); }
    // Starts after `delay` seconds of real time; is-playing from now on.
    void PlayAfter(float delay);
    void Pause();
    void UnPause();  // only a paused player goes on
    void Stop();

    // Started (waiting out its delay or sounding) and not paused.
    bool isPlaying() const { return m_state != State::Stopped && !m_paused; }
    bool isPaused() const { return m_paused; }
    // Still waiting out the delay of PlayAfter.
    bool isDelayed() const { return m_state == State::Delayed; }
    // Seconds into the clip.
    float time() const { return static_cast<float>(m_time); }
    void SetTime(float t);
    // What the device would hear: volume times group and listener gain; 0 when muted.
    float Gain() const;
    // Advances by `seconds` of real time (the per-frame call does this with the frame delta).
    void Advance(double seconds);

protected:
    void Update() override;
    void OnDisable() override { Stop(); }

private:
    enum class State : int { Stopped, Delayed, Playing };

    std::shared_ptr<AudioClip> m_clip;
    std::shared_ptr<AudioMixerGroup> m_group;
    float m_volume = 1;
    State m_state = State::Stopped;
    bool m_paused = false;
    double m_delayLeft = 0;
    double m_time = 0;
};

}  // namespace rk::engine
