#pragma once
// Where players send what they play. Each frame every playing player hands the device its slice:
// `seconds` of its clip from `position`, at `gain` (0 when the player, its group or the listener
// is muted). The default device is the null device: it hears nothing, so playback is driven by
// the clock alone. A real output is another AudioDevice. Main thread only.
#include <string_view>

namespace rk::engine {

class AudioPlayer;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual std::string_view Name() const = 0;
    virtual void Play(const AudioPlayer& player, double position, double seconds, float gain) = 0;
};

// The device in use: the null device unless one was set. SetAudioDevice(nullptr) restores it.
// The caller keeps ownership of a device it sets and clears it before the device goes.
AudioDevice& CurrentAudioDevice();
void SetAudioDevice(AudioDevice* device);

}  // namespace rk::engine
