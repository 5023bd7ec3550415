// Async tasks on the real worker pool and the main-thread queue fed by many threads, raced on
// purpose: every callback exactly once, the pre-execute handshake, per-thread queue order. The
// main thread runs frames until the work is in, with a wall-time bound as a hang guard only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/AsyncTask.h"
#include "core/ThreadNotification.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "support/Frames.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

// Races pool tasks and plain threads against frames run on the main thread, then checks how often,
// where and in what order the callbacks ran. Results are mostly kept in plain ints, because the
// callbacks that touch them belong on the main thread; what workers share with it is atomic. Each
// test runs frames until its work is in, then a few more so that a late or repeated callback would
// show. The callbacks point into the test's locals, so the work has to be finished before those
// go.
class SchedulingThreads : public ::testing::Test {
protected:
    // The manager's state is static, so the submit setting is replaced before each test. Members
    // are built before SetUp runs, so the engine and Root already exist here.
    void SetUp() override {
        AsyncTaskManager::SetSubmit({});
        AsyncTaskManager::Setup();
    }
    // Frames until done() or the guard expires; false on expiry.
    template <class Done>
    bool FramesUntil(Done done) {
        return test::FramesUntil(engine, done, [] { std::this_thread::yield(); });
    }

    // Declared before the engine, so it is built first and destroyed last, and covers the engine's
    // whole life.
    test::LogCapture log;
    engine::Engine engine;
    engine::SceneObject* root = engine::SceneObject::Create("Root");
};

// One task's record across all its runs. The worker touches only the two atomics; the other fields
// belong to the main-thread callbacks.
struct TaskTrace {
    std::atomic<bool> preRan{false};
    std::atomic<int> workStartedEarly{0};
    int pre = 0;
    int post = 0;
    int runs = 0;
    int progressCalls = 0;
    int lastProgress = -1;
    bool progressWentBack = false;
    bool progressAfterPost = false;
};

TEST_F(SchedulingThreads, RacedProgressCompletionAndDispatchGiveEachCallbackOnce) {
    constexpr int kTasks = 300;
    constexpr int kRuns = 3;
    constexpr int kSteps = 40;
    std::vector<std::unique_ptr<TaskTrace>> traces;
    std::vector<AsyncTask::Ptr> tasks;
    int finished = 0;
    for (int i = 0; i < kTasks; ++i) {
        // Held by pointer so that a trace keeps its address when the vector grows; the callbacks
        // keep the raw pointer.
        traces.push_back(std::make_unique<TaskTrace>());
        TaskTrace* tr = traces.back().get();
        auto t = AsyncTask::Create();
        t->_OnStartInMainThread = [tr](AsyncTask::Ptr, AsyncTask::Args) {
            ++tr->pre;
            // Steps restart at 1 in each run. Without this reset, step 1 after the previous run's
            // 40 would count as progress going back.
            tr->lastProgress = -1;
            // Pairs with the acquire load in the worker, which must see this store before it
            // starts its steps.
            tr->preRan.store(true, std::memory_order_release);
        };
        t->_OnRunInThread = [tr, i](AsyncTask::Ptr self, AsyncTask::Args) {
            if (!tr->preRan.load(std::memory_order_acquire)) tr->workStartedEarly.fetch_add(1);
            for (int s = 1; s <= kSteps; ++s) {
                self->publishProgress(s);
                // Shifting by the task number makes tasks yield at different steps: task 0 at 8,
                // 16 and so on, task 3 at 5, 13 and so on.
                if ((s + i) % 8 == 0) std::this_thread::yield();
            }
            self->SetResult(i);
        };
        t->_OnProgressUpdate = [tr](AsyncTask::Ptr, int32_t p, AsyncTask::Args) {
            ++tr->progressCalls;
            // pre is one ahead of post from the start callback until the completion callback, so
            // equal counts mean that no run is open.
            if (tr->pre == tr->post) tr->progressAfterPost = true;  // outside a run
            if (p < tr->lastProgress) tr->progressWentBack = true;
            tr->lastProgress = p;
        };
        t->_OnCallBackInMainThread = [tr, &finished, i](AsyncTask::Ptr self, AsyncTaskResult r,
                                                        AsyncTask::Args) {
            EXPECT_EQ(r.Result, i);
            EXPECT_FALSE(r.Error);
            ++tr->post;
            // Cleared before the task can be started again, so that the next run's worker cannot
            // pass on the previous run's flag.
            tr->preRan.store(false, std::memory_order_release);
            // With three runs, the first two completions queue another execute and the third
            // counts the task as finished.
            if (++tr->runs < kRuns) {
                // Started again from the next pass: the task is busy until this returns.
                AsyncTask::runInUIThread([self] { EXPECT_TRUE(self->execute()); });
            } else {
                ++finished;
            }
        };
        tasks.push_back(t);
    }
    for (auto& t : tasks) ASSERT_TRUE(t->execute());
    ASSERT_TRUE(FramesUntil([&] { return finished == kTasks; }));
    // A few more passes: nothing late may arrive.
    for (int i = 0; i < 5; ++i) engine.Frame();
    for (auto& tr : traces) {
        EXPECT_EQ(tr->pre, kRuns);
        EXPECT_EQ(tr->post, kRuns);
        EXPECT_EQ(tr->workStartedEarly.load(), 0) << "work began before its pre-execute";
        EXPECT_FALSE(tr->progressWentBack);
        EXPECT_FALSE(tr->progressAfterPost);
        // Only an upper bound, 3 * 40 = 120: updates may be merged or skipped, but not repeated
        // beyond what was published.
        EXPECT_LE(tr->progressCalls, kRuns * kSteps);
    }
    EXPECT_EQ(AsyncTaskManager::ActiveCount(), 0u);
}

TEST_F(SchedulingThreads, RunInUIThreadFromWorkersRunsEachJobOnceOnTheMainThread) {
    constexpr int kThreads = 6;
    constexpr int kJobs = 500;
    const auto mainId = std::this_thread::get_id();
    std::vector<int> ran(kThreads * kJobs, 0);
    int offMain = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int j = 0; j < kJobs; ++j) {
                // Gives each job its own slot: thread 2, job 7 is 2 * 500 + 7 = 1007.
                int id = t * kJobs + j;
                AsyncTask::runInUIThread([&, id, mainId] {
                    ++ran[id];
                    if (std::this_thread::get_id() != mainId) ++offMain;
                });
            }
        });
    }
    bool joined = false;
    ASSERT_TRUE(FramesUntil([&] {
        // The first check joins the producers, so all jobs are queued before the active count is
        // read; otherwise a zero could simply mean that none had been queued yet. The flag keeps
        // later checks from joining again.
        if (!joined && threads.size()) {
            for (auto& th : threads) th.join();
            joined = true;
        }
        return AsyncTaskManager::ActiveCount() == 0;
    }));
    for (int i = 0; i < 3; ++i) engine.Frame();
    EXPECT_EQ(offMain, 0);
    for (int n : ran) ASSERT_EQ(n, 1);
}

TEST_F(SchedulingThreads, MainFrameQueueFromManyThreadsLosesNothingAndKeepsEachThreadsOrder) {
    root->AddComponent<ThreadNotification>();
    constexpr int kThreads = 8;
    constexpr int kEach = 20000;
    std::vector<int> next(kThreads, 0);  // main thread only
    int outOfOrder = 0;
    int total = 0;
    std::atomic<int> producersDone{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                ThreadNotification::WaitForMainFrame([&, t, i] {
                    // next[t] is the index due from thread t. It moves on even after a mismatch,
                    // so 0, 2, 3 counts one fault and not one for every later job.
                    if (next[t] != i) ++outOfOrder;
                    next[t] = i + 1;
                    ++total;
                });
            }
            producersDone.fetch_add(1);
        });
    }
    // Drains race the producers.
    bool ok =
        FramesUntil([&] { return producersDone.load() == kThreads && total == kThreads * kEach; });
    // Comes before the assertion, which returns on failure: destroying a thread that is still
    // joinable would end the process.
    for (auto& th : threads) th.join();
    ASSERT_TRUE(ok);
    engine.Frame();
    EXPECT_EQ(total, kThreads * kEach) << "none lost, none run twice";
    EXPECT_EQ(outOfOrder, 0);
}

}  // namespace
}  // namespace rk
