// The patch library's entry point is looked up once, whichever thread calls first: threads that
// start together all reach the same routine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "sdk/NativeCenter.h"

namespace rk {
namespace {

TEST(PatchLibraryThreads, ThreadsStartingTogetherShareOneLookup) {
    engine::Engine engine;
    setenv("REELKIT_BSPATCHLIBRARY", RK_BSPATCH_LIBRARY, 1);
    constexpr int kThreads = 6;
    std::latch start(kThreads);
    std::vector<int> results(kThreads * 2, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            results[t * 2] = NativeCenter::StartPatch(std::nullopt);
            results[t * 2 + 1] = NativeCenter::StartPatch(std::vector<std::string>{"bspatch"});
        });
    }
    for (auto& th : threads) th.join();
    unsetenv("REELKIT_BSPATCHLIBRARY");
    for (int r : results) EXPECT_EQ(r, 1);  // wrong argument vector, from the native routine
    EXPECT_TRUE(NativeCenter::PatchLibraryLoaded());
}

}  // namespace
}  // namespace rk
