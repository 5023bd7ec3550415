// The log-message event raised from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "support/TestSupport.h"

namespace rk::engine {
namespace {

// Logs from the main thread and from workers, and checks what subscribers are told and what
// reaches the log file. Log is used through static calls, so its settings outlive a test: each one
// subscribes, logs, then unsubscribes and puts the settings it changed back. Subscribers run on
// whichever thread logs, so what they touch needs a lock or an atomic once several threads log.
TEST(LogEvent, SubscribersAreToldOnTheLoggingThread) {
    Log::SetStderr(false);
    std::mutex m;
    std::vector<std::pair<std::thread::id, std::string>> seen;
    int token = Log::Subscribe([&](std::string_view msg, std::string_view, LogLevel level) {
        if (level != LogLevel::Warning) return;
        std::lock_guard lock(m);
        seen.emplace_back(std::this_thread::get_id(), std::string(msg));
    });
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        Log::Warning("from the worker");
    });
    // Joining before main logs fixes the order, so the worker's entry is seen[0], and makes
    // workerId readable here without a race.
    worker.join();
    Log::Warning("from main");
    Log::Unsubscribe(token);
    Log::SetStderr(true);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, workerId);
    EXPECT_EQ(seen[0].second, "from the worker");
    EXPECT_EQ(seen[1].first, std::this_thread::get_id());
}

TEST(LogEvent, ManyThreadsLoseNoEventAndKeepLinesWhole) {
    test::TempDir dir;
    std::string file = (dir.Path() / "run.log").string();
    ASSERT_TRUE(Log::SetFile(file));
    Log::SetStderr(false);
    std::atomic<int> events{0};
    int token = Log::Subscribe([&](std::string_view, std::string_view, LogLevel) { ++events; });

    constexpr int kThreads = 8, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    // Subscribing and unsubscribing while others log must be safe.
    for (int i = 0; i < 50; ++i) Log::Unsubscribe(Log::Subscribe([](auto, auto, auto) {}));
    // Every logger must have ended before the counting subscriber is removed, or late messages
    // would go uncounted.
    for (auto& th : threads) th.join();
    Log::Unsubscribe(token);
    Log::SetFile("");
    Log::SetStderr(true);

    EXPECT_EQ(events.load(), kThreads * kEach);
    std::string text = test::ReadFile(file);
    // Each message is unique, so whole lines give 8 * 500 = 4000 distinct entries. A lost line or
    // two lines run together change that count.
    std::set<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        lines.insert(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_TRUE(lines.count("[info] thread 3 line 499"));
}

TEST(LogEvent, LevelsBelowTheMinimumAreNotWrittenButStillRaised) {
    test::TempDir dir;
    std::string file = (dir.Path() / "run.log").string();
    ASSERT_TRUE(Log::SetFile(file));
    Log::SetStderr(false);
    int events = 0;
    int token = Log::Subscribe([&](auto, auto, auto) { ++events; });
    // Info falls below this minimum and Exception does not: three events are raised, but only two
    // messages are written.
    Log::SetMinLevel(LogLevel::Error);
    Log::Info("quiet");
    Log::Error("loud");
    Log::Write(LogLevel::Exception, "boom", "trace line");
    Log::SetMinLevel(LogLevel::Info);
    Log::Unsubscribe(token);
    Log::SetFile("");
    Log::SetStderr(true);
    EXPECT_EQ(events, 3);
    EXPECT_EQ(test::ReadFile(file), "[error] loud\n[exception] boom\ntrace line\n");
}

}  // namespace
}  // namespace rk::engine
