#pragma once
// The demo's screen in the runner: a scene script run at 1280x720 over the demo's own script
// modules, and the block shrinking that keeps the demo goldens a few KB.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/render/Texture.h"
#include "support/TestSupport.h"

namespace rk::test {

// Runs `dir`/scene.lua for `frames` fixed steps of 0.02 s with `options` added (a screenshot, an
// input timeline); the runner's output is appended to `out` and its exit code returned.
inline int RunDemoScene(const std::filesystem::path& dir, int frames, const std::string& options,
                        std::string* out) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "package");
    const fs::path demo = fs::path(RK_TEST_SOURCE_DIR).parent_path() / "demo" / "main";
    CommandRun r = RunCommand(
        "LUA_PATH_5_4='" + (demo / "?.lua").string() + ";;' '" RK_REELHOST "' --package '" +
        (dir / "package").string() + "' --data '" + (dir / "data").string() +
        "' --fixed-dt 0.02 --frames " + std::to_string(frames) + " --screen 1280x720 " + options +
        " --exec '" + (dir / "scene.lua").string() + "'");
    *out += r.out;
    return r.rc;
}

// Each output pixel is the rounded mean of a k x k block of the region (x0, y0, w, h) in stored
// rows.
inline engine::Texture Shrink(const engine::Texture& in, int k, int x0, int y0, int w, int h) {
    engine::Texture out(w / k, h / k);
    auto src = in.Pixels();
    auto dst = out.Pixels();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int j = 0; j < k; ++j)
                    for (int i = 0; i < k; ++i)
                        sum +=
                            src[(size_t((y0 + y * k + j) * in.width() + x0 + x * k + i)) * 4 + c];
                dst[(size_t(y * out.width() + x)) * 4 + c] = uint8_t((sum + k * k / 2) / (k * k));
            }
    return out;
}

inline engine::Texture Shrink(const engine::Texture& in, int k) {
    return Shrink(in, k, 0, 0, in.width(), in.height());
}

}  // namespace rk::test
