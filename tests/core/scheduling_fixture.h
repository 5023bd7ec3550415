#pragma once
// A virtual-clock engine for the scheduling tests. Deltas are binary fractions, so sums are
// exact: a frame lasts 1/16 s and holds exactly two fixed steps of 1/32 s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "support/TestSupport.h"

namespace rk::test {

class SchedulingTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 16;
    static constexpr double kFixed = 1.0 / 32;

    static engine::Engine::Options Options() {
        engine::Engine::Options o;
        o.virtualClock = true;
        o.fixedDt = kFrame;
        o.fixedStep = kFixed;
        return o;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame();
    }
    int64_t FrameCount() { return engine.GetClock().FrameCount(); }

    LogCapture log;
    std::vector<std::string> journal;
    engine::Engine engine{Options()};
    engine::SceneObject* root = engine::SceneObject::Create("Root");
};

}  // namespace rk::test
