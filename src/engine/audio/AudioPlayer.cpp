/*
 * Moves players along their clips and keeps the current device and the list of listeners they
 * share. Each frame Update passes the real-time delta to Advance, which first uses up any delay,
 * then hands the device one or more slices of the clip. Gain is worked out once per Advance from
 * the player, its group and the active listener.
 */
#include "engine/audio/AudioPlayer.h"

#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"

namespace rk::engine {

namespace {

class NullAudioDevice final : public AudioDevice {
public:
    std::string_view Name() const override { return "null"; }
    void Play(const AudioPlayer&, double, double, float) override {}
};

NullAudioDevice g_nullDevice;
AudioDevice* g_device = nullptr;
// In order of creation; the oldest live one is in use.
std::vector<AudioListener*> g_listeners;

}  // namespace

AudioDevice& CurrentAudioDevice() {
    return g_device ? *g_device : g_nullDevice;
}
void SetAudioDevice(AudioDevice* device) {
    g_device = device;
}

// Erasing again after OnDestroy does nothing, but it keeps a dangling pointer out of the list if
// the listener goes without that call.
AudioListener::~AudioListener() {
    std::erase(g_listeners, this);
}
AudioListener* AudioListener::Active() {
    return g_listeners.empty() ? nullptr : g_listeners.front();
}
void AudioListener::Awake() {
    g_listeners.push_back(this);
}
void AudioListener::OnDestroy() {
    std::erase(g_listeners, this);
}

// Playback state is left at its defaults, so a copy of a playing player starts out stopped at time
// 0. Clip and group are shared with the original.
AudioPlayer::AudioPlayer(const AudioPlayer& other)
    : Component(other),
      loop(other.loop),
      mute(other.mute),
      m_clip(other.m_clip),
      m_group(other.m_group),
      m_volume(other.m_volume) {}

void AudioPlayer::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the clip already in use leaves playback running.
    if (clip != m_clip) Stop();
    m_clip = std::move(clip);
}

void AudioPlayer::PlayAfter(float delay) {
    Stop();
    if (!m_clip) return;
    m_paused = false;
    m_time = 0;
    if (delay > 0) {
        m_state = State::Delayed;
        m_delayLeft = delay;
    } else {
        m_state = State::Playing;
    }
}

void AudioPlayer::Pause() {
    if (m_state != State::Stopped) m_paused = true;
}

void AudioPlayer::UnPause() {
    m_paused = false;
}

void AudioPlayer::Stop() {
    m_state = State::Stopped;
    m_paused = false;
    m_delayLeft = 0;
    m_time = 0;
}

void AudioPlayer::SetTime(float t) {
    double len = m_clip ? m_clip->length() : 0.0;
    m_time = t < 0 ? 0.0 : (t > len ? len : t);
}

float AudioPlayer::Gain() const {
    if (mute) return 0;
    AudioListener* listener = AudioListener::Active();
    if (!listener) return 0;
    float g = m_volume * listener->volume;
    if (m_group) g *= m_group->Gain();
    return g;
}

void AudioPlayer::Advance(double seconds) {
    // A paused player returns before the delay is touched, so pausing also freezes the countdown.
    if (m_state == State::Stopped || m_paused || seconds <= 0) return;
    if (AudioListener* l = AudioListener::Active(); l && l->pause) return;
    if (m_state == State::Delayed) {
        m_delayLeft -= seconds;
        if (m_delayLeft > 0) return;
        // With 0.2 s of delay left and a frame of 0.3 s, m_delayLeft becomes -0.1 and the clip
        // plays for the remaining 0.1 s.
        seconds = -m_delayLeft;  // the part of the frame after the delay ran out
        m_delayLeft = 0;
        m_state = State::Playing;
    }
    const double len = m_clip ? m_clip->length() : 0.0;
    // Leaving here also keeps a zero length out of the division below. A looping player stays in
    // the playing state.
    if (len <= 0) {
        if (!loop) Stop();
        return;
    }
    double from = m_time;
    double to = m_time + seconds;
    AudioDevice& device = CurrentAudioDevice();
    float gain = Gain();
    if (to < len) {
        device.Play(*this, from, seconds, gain);
        m_time = to;
        return;
    }
    if (!loop) {
        device.Play(*this, from, len - from, gain);
        Stop();
        return;
    }
    // Looping: hand the device the tail, then whole turns and the head of the next one.
    device.Play(*this, from, len - from, gain);
    // With a 2 s clip at 1.5 s and a step of 5 s, the tail is 0.5 s and rest is 4.5 s: two whole
    // turns (4 s), then a head of 0.5 s, which becomes the new position. The slices add up to the
    // 5 s step.
    double rest = to - len;
    double turns = std::floor(rest / len);
    if (turns > 0) device.Play(*this, 0, turns * len, gain);
    m_time = rest - turns * len;
    if (m_time > 0) device.Play(*this, 0, m_time, gain);
}

void AudioPlayer::Update() {
    Advance(Engine::Current().GetClock().UnscaledDeltaTime());
}

}  // namespace rk::engine
