#pragma once
// The engine test fixture: one Engine on a virtual clock per test, log captured, plus a
// Recorder component that writes its life-cycle calls into a shared journal.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "support/TestSupport.h"

namespace rk::engine::test {

using Journal = std::vector<std::string>;

class Recorder : public Component {
    RK_COMPONENT(Recorder)

    Recorder(Journal* journal, std::string tag) : journal(journal), tag(std::move(tag)) {}

    Journal* journal;
    std::string tag;
    int value = 0;
    int updates = 0;
    std::function<void(Recorder&)> onUpdate;  // extra work inside Update

    void Note(const std::string& what) {
        if (journal) journal->push_back(tag + ":" + what);
    }

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        ++updates;
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationQuit() override { Note("Quit"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

class EngineTest : public ::testing::Test {
protected:
    static Engine::Options VirtualOptions() {
        Engine::Options o;
        o.virtualClock = true;
        o.fixedDt = 0.05;
        o.fixedStep = 0.02;
        return o;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame();
    }

    // Declared before the engine: both are still written to while the engine shuts down.
    rk::test::LogCapture log;
    Journal journal;
    Engine engine{VirtualOptions()};
};

}  // namespace rk::engine::test
