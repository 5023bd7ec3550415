// SDK answers handed over from threads of the SDK's own reach the facades on the main thread,
// each exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/sdk/QSAccount.h"
#include "engine/sdk/SdkAnswer.h"
#include "engine/sdk/SdkBackend.h"

namespace rk::engine {
namespace {

// Hands answers to Sdk::Deliver from other threads and checks that the callbacks run during the
// main thread's frames, after the requested number of them. Each engine runs on a virtual clock
// with a fixed step, and the tests advance it by calling Frame themselves. The last test runs two
// engines in turn, to show that a reply kept from the first has no effect in the second.
TEST(SdkThreads, AnswersFromOtherThreadsRunOnceOnTheMainThread) {
    Engine::Options o;
    o.virtualClock = true;
    o.fixedDt = 0.0625;
    Engine engine(o);
    engine.Frame();  // the main thread pumps once: it is known from here
    const auto main = std::this_thread::get_id();
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<int> seen(kThreads * kEach, 0);  // main thread only
    // Atomic because a callback on the wrong thread, the very case it counts, could race with
    // others.
    std::atomic<int> offMain{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                int id = t * kEach + i;
                // The waits cycle through 1, 2 and 3 frames, so one thread's answers fall due out
                // of the order they were handed over.
                Sdk::Deliver(
                    [&, id](const SdkAnswer&) {
                        if (std::this_thread::get_id() != main) ++offMain;
                        ++seen[id];
                    },
                    SdkAnswer{}, 1 + i % 3);
            }
        });
    }
    // Frames run while the threads deliver.
    for (int f = 0; f < 20; ++f) engine.Frame();
    for (auto& th : threads) th.join();
    // Nothing new can arrive after the joins, and the longest wait is 3 frames, so four frames
    // bring in the last answers.
    for (int f = 0; f < 4; ++f) engine.Frame();
    EXPECT_EQ(offMain.load(), 0);
    EXPECT_EQ(Sdk::PendingCount(), 0u);
    for (int id = 0; id < kThreads * kEach; ++id) ASSERT_EQ(seen[id], 1) << id;
}

TEST(SdkThreads, AnAnswerFromAnotherThreadWaitsItsFramesFromTheNextPump) {
    Engine::Options o;
    o.virtualClock = true;
    o.fixedDt = 0.0625;
    Engine engine(o);
    engine.Frame();
    int calls = 0;
    // Joined at once, so the answer is in before the next frame: with a wait of 3, two frames
    // leave calls at 0 and the third makes it 1.
    std::thread([&] { Sdk::Deliver([&](const SdkAnswer&) { ++calls; }, SdkAnswer{}, 3); }).join();
    engine.Frame();
    engine.Frame();
    EXPECT_EQ(calls, 0);
    engine.Frame();
    EXPECT_EQ(calls, 1);
}

// Keeps each reply, as an SDK with its own threads would.
struct KeepingBackend : SdkBackend {
    // The vector is borrowed and must outlive the backend; that is how a reply survives the engine
    // it was requested under.
    explicit KeepingBackend(std::vector<SdkReply>* kept) : kept(kept) {}
    void Request(const std::string&, const nlohmann::json&, SdkReply reply) override {
        if (reply) kept->push_back(std::move(reply));
    }
    std::vector<SdkReply>* kept;
};

TEST(SdkThreads, AnAnswerHandedOverAfterAResetFromAnotherThreadReachesNoOne) {
    Engine::Options o;
    o.virtualClock = true;
    o.fixedDt = 0.0625;
    std::vector<SdkReply> kept;
    {
        Engine first(o);
        // Must be set before Login, so that the login request's reply ends up in kept.
        Sdk::SetBackend(std::make_unique<KeepingBackend>(&kept));
        QSAccount::Instance().Login();
    }
    ASSERT_EQ(kept.size(), 1u);
    Engine second(o);
    second.Frame();
    SdkAnswer session;
    session.value = {{"Twid", "old"}};
    std::thread sdkThread([&] { Sdk::Deliver(kept[0], session); });
    for (int f = 0; f < 3; ++f) second.Frame();
    sdkThread.join();
    // The delivery raced the frames above and may have come after them, so these give it time to
    // show any effect.
    for (int f = 0; f < 3; ++f) second.Frame();
    EXPECT_FALSE(QSAccount::Instance().IsUserLoggedIn());
}

}  // namespace
}  // namespace rk::engine
