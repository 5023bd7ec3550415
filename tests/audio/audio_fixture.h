#pragma once
// The audio test fixture: an engine on a virtual clock of 1/16 s frames (binary fractions, so
// clip lengths, delays and timer sums are exact), a timer manager on a root object, clips made
// in memory, and a recording output device.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/TimerManager.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioPlayer.h"
#include "support/TestSupport.h"

namespace rk::test {

// What the device was handed: one entry per slice.
class RecordingDevice : public engine::AudioDevice {
public:
    struct Slice {
        const engine::AudioPlayer* player;
        double position;
        double seconds;
        float gain;
    };
    std::string_view Name() const override { return "recording"; }
    void Play(const engine::AudioPlayer& p, double position, double seconds, float gain) override {
        slices.push_back({&p, position, seconds, gain});
    }
    // Seconds of `player` handed over at a gain above 0.
    double HeardSeconds(const engine::AudioPlayer* player) const {
        double s = 0;
        for (const auto& sl : slices)
            if (sl.player == player && sl.gain > 0) s += sl.seconds;
        return s;
    }
    std::vector<Slice> slices;
};

class AudioTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 16;

    static engine::Engine::Options Options() {
        engine::Engine::Options o;
        o.virtualClock = true;
        o.fixedDt = kFrame;
        o.fixedStep = 1.0;  // no fixed steps to speak of
        return o;
    }

    AudioTest() { engine::SetAudioDevice(&device); }
    ~AudioTest() override { engine::SetAudioDevice(nullptr); }

    // A clip of `seconds` (a multiple of 1/16000 s) at 16 kHz mono.
    static std::shared_ptr<engine::AudioClip> Clip(double seconds, std::string name = "clip") {
        return engine::AudioClip::Create(std::move(name), static_cast<int64_t>(seconds * 16000), 1,
                                         16000);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame();
    }

    LogCapture log;
    RecordingDevice device;
    engine::Engine engine{Options()};
    engine::SceneObject* root = engine::SceneObject::Create("Root");
    TimerManager* timers = root->AddComponent<TimerManager>();
};

}  // namespace rk::test
