#pragma once
// The ears of the scene: players are heard through the listener. Its volume and pause apply to
// every player while a listener exists; with none, players still advance but are heard at 0.
// A component; the oldest live one is the one in use. Main thread only.
#include "engine/Component.h"

namespace rk::engine {

class AudioListener : public Component {
    RK_COMPONENT(AudioListener)

    AudioListener() = default;
    AudioListener(const AudioListener& other)
        : Component(other), volume(other.volume), pause(other.pause) {}
    ~AudioListener() override;

    // The listener in use (the oldest live one), or null.
    static AudioListener* Active();

    float volume = 1;    // master volume, 0..1
    bool pause = false;  // holds every player where it is

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace rk::engine
