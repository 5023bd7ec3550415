// The main-thread queue as the main thread sees it: drain order, re-queueing, failures.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/ThreadNotification.h"
#include "scheduling_fixture.h"

namespace rk::test {
namespace {

// Callbacks are queued through static calls, while the component added here drains them once per
// engine frame. They write to the journal, which then shows what ran and in which order.
class ThreadNotificationTest : public SchedulingTest {
protected:
    ThreadNotification* tn = root->AddComponent<ThreadNotification>();

    // The tag is copied because the callback runs after Note has returned. It also holds the
    // fixture pointer, so it has to be drained before the test ends.
    script::OnCallBack Note(std::string tag) {
        return [this, tag] { journal.push_back(tag); };
    }
};

TEST_F(ThreadNotificationTest, DrainsInQueueOrderIncludingCallbacksQueuedWhileDraining) {
    EXPECT_EQ(ThreadNotification::Instance(), tn);
    ThreadNotification::WaitForMainFrame(Note("a"));
    ThreadNotification::WaitForMainFrame([this] {
        journal.push_back("b");
        // Queued in the middle of the drain: it still runs in this frame, but behind c, which was
        // already waiting.
        ThreadNotification::WaitForMainFrame(Note("b-child"));
    });
    ThreadNotification::WaitForMainFrame(Note("c"));
    EXPECT_TRUE(journal.empty()) << "nothing runs before the frame";
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "c", "b-child"}));
    Frames(1);
    EXPECT_EQ(journal.size(), 4u) << "each callback ran once";
}

TEST_F(ThreadNotificationTest, EmptyCallbackIsIgnored) {
    // Sequence numbers go out in blocks per thread: only a thread that has queued nothing yet
    // shows whether anything was queued.
    int64_t before = ThreadNotification::CountIndex();
    std::thread([] { ThreadNotification::WaitForMainFrame(nullptr); }).join();
    EXPECT_EQ(ThreadNotification::CountIndex(), before);
    Frames(1);
}

TEST_F(ThreadNotificationTest, ThrowingCallbackEndsTheDrainAndTheRestRunNextFrame) {
    ThreadNotification::WaitForMainFrame(Note("a"));
    ThreadNotification::WaitForMainFrame([] { throw std::runtime_error("queued failure"); });
    ThreadNotification::WaitForMainFrame(Note("c"));
    ThreadNotification::WaitForMainFrame(Note("d"));
    Frames(1);
    EXPECT_EQ(journal, std::vector<std::string>{"a"});
    EXPECT_TRUE(log.Contains("Exception in ThreadNotification.Update"));
    EXPECT_TRUE(log.Contains("queued failure"));
    // The failed callback has already left the queue, so it does not run again. c and d kept their
    // places and e joins behind them.
    ThreadNotification::WaitForMainFrame(Note("e"));
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "c", "d", "e"}));
}

TEST_F(ThreadNotificationTest, EachFrameCountsOneDrain) {
    int64_t frame = ThreadNotification::CountFrame();
    ThreadNotification::WaitForMainFrame(Note("a"));
    Frames(3);
    // Frames with nothing queued count too: one callback and three frames still add 3.
    EXPECT_EQ(ThreadNotification::CountFrame(), frame + 3);
    EXPECT_EQ(journal, std::vector<std::string>{"a"});
}

TEST(ThreadNotificationQueue, CallbacksWaitForAComponentToDrainThem) {
    LogCapture log;
    // Declared outside the block so that it outlives the engine and the callback that refers to
    // it.
    std::vector<std::string> ran;
    {
        engine::Engine engine;
        ThreadNotification::WaitForMainFrame([&] { ran.push_back("early"); });
        engine.Frame();
        EXPECT_TRUE(ran.empty());
        engine::SceneObject::Create("Root")->AddComponent<ThreadNotification>();
        engine.Frame();
        EXPECT_EQ(ran, std::vector<std::string>{"early"});
    }
}

}  // namespace
}  // namespace rk::test
