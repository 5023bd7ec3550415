// The log forwarder fed by many threads at once: every message reaches the handler on the main
// thread only, with its log type number, none lost and each thread's messages in order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/MessageCenter.h"
#include "core/ThreadNotification.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "support/Frames.h"

namespace rk {
namespace {

TEST(MessageCenterThreads, MessagesFromWorkersReachTheHandlerOnlyOnTheMainThread) {
    engine::Log::SetStderr(false);
    engine::Engine engine;
    auto* root = engine::SceneObject::Create("Root");
    auto* messages = root->AddComponent<MessageCenter>();
    root->AddComponent<ThreadNotification>();

    constexpr int kThreads = 6;
    constexpr int kEach = 500;
    const std::thread::id mainThread = std::this_thread::get_id();
    // Main thread only (the handler runs there).
    std::vector<int> next(kThreads, 0);
    int offMain = 0, outOfOrder = 0, wrongType = 0, total = 0;
    messages->StackTrace = [&](std::string text, std::string, int type) {
        if (std::this_thread::get_id() != mainThread) ++offMain;
        if (text.rfind("worker ", 0) != 0) return;
        int t = std::stoi(text.substr(7));
        int i = std::stoi(text.substr(text.find(' ', 7) + 1));
        if (next[t] != i) ++outOfOrder;
        next[t] = i + 1;
        if (type != (i % 2 ? 0 : 2)) ++wrongType;  // error 0, warning 2
        ++total;
    };

    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string line = "worker " + std::to_string(t) + " " + std::to_string(i);
                if (i % 2)
                    engine::Log::Error(line);
                else
                    engine::Log::Warning(line);
            }
            done.fetch_add(1);
        });
    // Frames race the loggers; the wall-time bound is only a hang guard.
    test::FramesUntil(
        engine, [&] { return done.load() == kThreads && total == kThreads * kEach; },
        [] { std::this_thread::yield(); });
    for (auto& th : threads) th.join();
    engine.Frame();
    EXPECT_EQ(total, kThreads * kEach);
    EXPECT_EQ(offMain, 0);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(wrongType, 0);
    messages->Clear();
    engine::Log::SetStderr(true);
}

}  // namespace
}  // namespace rk
