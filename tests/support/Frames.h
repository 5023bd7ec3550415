#pragma once
// Running engine frames until a condition holds, for tests that wait on other threads (workers,
// servers, loggers). The limits are hang guards only, generous for a loaded machine or a
// sanitizer build; no test measures time with them.
#include <chrono>
#include <climits>

#include "engine/Engine.h"

namespace rk::test {

struct FrameLimits {
    int frames = INT_MAX;
    std::chrono::duration<double> wall = std::chrono::seconds(60);
};

// Checks done(), and while it does not hold runs a frame and then between() (a short wait or a
// yield for the other threads). False when a limit ran out first.
template <class Done, class Between>
bool FramesUntil(engine::Engine& engine, Done&& done, Between&& between, FrameLimits limits = {}) {
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(limits.wall);
    for (int frames = 0; !done(); ++frames) {
        if (frames >= limits.frames || std::chrono::steady_clock::now() > deadline) return false;
        engine.Frame();
        between();
    }
    return true;
}

}  // namespace rk::test
