// Async tasks with the background work run by hand between frames, so every step is ordered:
// the pre-execute handshake, progress coalescing, one completion per run, re-entrant execute,
// main-thread jobs and failures in each callback.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>

#include "core/AsyncTask.h"
#include "core/AsyncTaskDelegator.h"
#include "scheduling_fixture.h"

namespace rk::test {
namespace {

// Submitted jobs wait in a queue the fixture owns, and Frames runs the main-thread passes, so a
// test decides when each side moves. The callbacks write to the inherited journal, which then
// holds the exact interleaving, for example t:pre, t:work, t:post 0.
class AsyncTaskTest : public SchedulingTest {
protected:
    void SetUp() override {
        AsyncTaskManager::SetSubmit(
            [this](std::function<void()> job) { jobs.push_back(std::move(job)); });
        AsyncTaskManager::Setup();
    }
    void TearDown() override {
        // A test may end with a task still pending. If only its pre-execute has run, round one
        // runs its work and the frame of round two delivers the completion. The limit of eight
        // rounds turns a task that never finishes into a failed expectation instead of an endless
        // loop.
        for (int i = 0; i < 8 && (AsyncTaskManager::ActiveCount() > 0 || !jobs.empty()); ++i) {
            Frames(1);
            RunJobs();
        }
        EXPECT_EQ(AsyncTaskManager::ActiveCount(), 0u);
        // The submit function holds a pointer to this fixture, so it is replaced before the
        // fixture goes away.
        AsyncTaskManager::SetSubmit({});
    }
    // Only after the frame that ran the pre-execute callbacks: a job waits for it.
    void RunJobs() {
        while (!jobs.empty()) {
            // The job leaves the queue before it is called, so a job that submits another one can
            // append to the deque, and this loop picks the new one up as well.
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
    // A task that writes each callback into the journal.
    AsyncTask::Ptr Traced(std::string tag, std::function<void(AsyncTask&)> work = {}) {
        auto t = AsyncTask::Create();
        // The callbacks outlive this call, so they hold tag and work by value. They receive the
        // task as an argument and need not capture it.
        t->_OnStartInMainThread = [this, tag](AsyncTask::Ptr, AsyncTask::Args) {
            journal.push_back(tag + ":pre");
        };
        t->_OnRunInThread = [this, tag, work](AsyncTask::Ptr self, AsyncTask::Args) {
            journal.push_back(tag + ":work");
            if (work) work(*self);
        };
        t->_OnProgressUpdate = [this, tag](AsyncTask::Ptr, int32_t p, AsyncTask::Args) {
            journal.push_back(tag + ":progress " + std::to_string(p));
        };
        t->_OnCallBackInMainThread = [this, tag](AsyncTask::Ptr, AsyncTaskResult r,
                                                 AsyncTask::Args) {
            // The result is written even when the run failed: 7 with the error text disk gone
            // becomes "t:post 7 error disk gone".
            journal.push_back(tag + ":post " + std::to_string(r.Result) +
                              (r.Error ? " error " + r.ErrorMessage() : "") +
                              (r.Cancel ? " cancel" : ""));
        };
        return t;
    }

    std::deque<std::function<void()>> jobs;
};

TEST_F(AsyncTaskTest, RunsPreWorkProgressAndOneCompletionInOrder) {
    auto t = Traced("t", [](AsyncTask& self) { self.SetResult(42); });
    ASSERT_TRUE(t->execute());
    EXPECT_TRUE(t->IsBusy());
    Frames(1);
    EXPECT_EQ(journal, std::vector<std::string>{"t:pre"});
    // Two reports between passes give one call with the later value.
    t->publishProgress(10);
    t->publishProgress(20);
    Frames(1);
    RunJobs();
    // One frame delivers the completion; the further two would show a second one in the journal if
    // the task were served again.
    Frames(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"t:pre", "t:progress 20", "t:work", "t:post 42"}));
    EXPECT_FALSE(t->IsBusy());
    EXPECT_EQ(AsyncTaskManager::ActiveCount(), 0u);
}

// The progress value and the completion both become due before the next pass. The completion takes
// the place of the progress, so no progress entry appears, and the result is 0 because the work
// sets none.
TEST_F(AsyncTaskTest, ProgressThenFinishBeforeThePassGivesTheCompletion) {
    auto t = Traced("t", [](AsyncTask& self) { self.publishProgress(5); });
    t->execute();
    Frames(1);
    RunJobs();
    Frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"t:pre", "t:work", "t:post 0"}));
}

TEST_F(AsyncTaskTest, ProgressWhileWaitingForThePreExecuteIsIgnored) {
    auto t = Traced("t");
    t->execute();
    t->publishProgress(3);  // must not take the place of the pending pre-execute
    Frames(1);
    EXPECT_EQ(journal, std::vector<std::string>{"t:pre"});
}

TEST_F(AsyncTaskTest, BusyTaskRefusesExecuteUntilItsCompletionHasReturned) {
    auto t = Traced("t");
    // Starts as true, so the later check passes only if the callback really ran and its execute
    // call was refused.
    bool insideOwnCompletion = true;
    t->_OnCallBackInMainThread = [&](AsyncTask::Ptr self, AsyncTaskResult, AsyncTask::Args) {
        insideOwnCompletion = self->execute();
    };
    ASSERT_TRUE(t->execute());
    EXPECT_FALSE(t->execute());
    Frames(1);
    RunJobs();
    Frames(1);
    EXPECT_FALSE(insideOwnCompletion);
    EXPECT_TRUE(t->execute()) << "free again after the completion callback";
    // Finished here: its callback refers to this scope.
    Frames(1);
    RunJobs();
    Frames(1);
    EXPECT_FALSE(t->IsBusy());
}

// An exception in the work does not skip the completion: the text travels in the result, beside
// the 7 that was set before the throw.
TEST_F(AsyncTaskTest, BackgroundExceptionReachesTheCompletionResult) {
    auto t = Traced("t", [](AsyncTask& self) {
        self.SetResult(7);
        throw std::runtime_error("disk gone");
    });
    t->execute();
    Frames(1);
    RunJobs();
    Frames(1);
    EXPECT_TRUE(log.Contains("xxx asynctask eeeee===disk gone"));
    EXPECT_EQ(journal.back(), "t:post 7 error disk gone");
    // A later clean run does not carry the old error.
    t->_OnRunInThread = nullptr;
    t->execute();
    Frames(1);
    RunJobs();
    Frames(1);
    // No work function is set for this run, so the 7 is left over from the first run, while the
    // error was cleared.
    EXPECT_EQ(journal.back(), "t:post 7");
}

TEST_F(AsyncTaskTest, TaskExecutedFromACallbackIsServedInTheSamePass) {
    auto inner = Traced("inner");
    auto outer = Traced("outer");
    outer->_OnStartInMainThread = [&](AsyncTask::Ptr, AsyncTask::Args) {
        journal.push_back("outer:pre");
        // This adds a task while the pass is walking its list, and the walk still reaches it. The
        // reference to inner is used here, while the test's scope is alive; TearDown finishes both
        // runs.
        inner->execute();
    };
    outer->execute();
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"outer:pre", "inner:pre"}));
}

TEST_F(AsyncTaskTest, ReExecutedInItsOwnPassKeepsItsNewListing) {
    // Another task's completion, later in the same pass, starts the first task again.
    auto a = Traced("a");
    auto b = Traced("b");
    b->_OnCallBackInMainThread = [&](AsyncTask::Ptr, AsyncTaskResult, AsyncTask::Args) {
        journal.push_back("b:post");
        // The completion of a has returned by now, so a is free although the pass is still going
        // on. The list then holds its old entry and its new one, and the cleanup must drop the old
        // one alone.
        EXPECT_TRUE(a->execute());
    };
    a->execute();
    b->execute();
    Frames(1);
    RunJobs();
    Frames(1);
    EXPECT_EQ(AsyncTaskManager::ActiveCount(), 1u) << "only the first listing of a was dropped";
    // No frame is needed first: the pass that restarted a also reached its new entry and ran
    // a:pre.
    RunJobs();
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:pre", "b:pre", "a:work", "b:work", "a:post 0",
                                                 "b:post", "a:pre", "a:work", "a:post 0"}));
}

TEST_F(AsyncTaskTest, RunInUIThreadRunsOnceInTheNextPass) {
    int runs = 0;
    AsyncTask::runInUIThread([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    Frames(3);
    EXPECT_EQ(runs, 1);
}

TEST_F(AsyncTaskTest, FailingMainThreadCallbackEndsThePassAndNothingSticks) {
    auto bad = Traced("bad");
    bad->_OnStartInMainThread = [](AsyncTask::Ptr, AsyncTask::Args) {
        throw std::runtime_error("pre failed");
    };
    auto good = Traced("good");
    bad->execute();
    good->execute();
    // The throw from bad stops the walk before good is reached, so good gets its pre-execute one
    // frame later.
    Frames(1);
    EXPECT_TRUE(log.Contains("count :2 e1==pre failed"));
    EXPECT_TRUE(journal.empty()) << "the rest of the walk waits";
    Frames(1);
    EXPECT_EQ(journal, std::vector<std::string>{"good:pre"});
    RunJobs();  // the failed task's state was reset: its worker goes on
    Frames(1);
    // One good:pre, then a work and a post entry for each of the two tasks: 1 + 2 + 2 = 5. The
    // pre-execute of bad throws without writing.
    EXPECT_EQ(journal.size(), 5u);
}

TEST_F(AsyncTaskTest, FailingCompletionCallbackLeavesTheTaskUsable) {
    auto t = Traced("t");
    t->_OnCallBackInMainThread = [](AsyncTask::Ptr, AsyncTaskResult, AsyncTask::Args) {
        throw std::runtime_error("post failed");
    };
    t->execute();
    Frames(1);
    RunJobs();
    Frames(1);
    EXPECT_TRUE(log.Contains(" e1==post failed"));
    EXPECT_EQ(AsyncTaskManager::ActiveCount(), 0u) << "recycled although it failed";
    EXPECT_TRUE(t->execute());
}

TEST_F(AsyncTaskTest, PassStartedFromInsideAPassDoesNotServeTheTaskAgain) {
    // A callback that runs a pass itself (directly, or by disabling the delegator, which runs
    // the quit pass) must not get the entry that is being served a second time.
    struct Case {
        const char* name;
        bool fromQuitPass;
        std::function<void()> nested;
    };
    const Case cases[] = {
        {"OnUpdate", false, [] { AsyncTaskManager::OnUpdate(); }},
        {"delegator disabled", false, [] { AsyncTaskDelegator::Instance()->SetEnabled(false); }},
        {"OnQuit inside the quit pass", true, [] { AsyncTaskManager::OnQuit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        auto t = Traced("t");
        t->_OnCallBackInMainThread = [&](AsyncTask::Ptr, AsyncTaskResult, AsyncTask::Args) {
            journal.push_back("t:post");
            c.nested();
        };
        ASSERT_TRUE(t->execute());
        Frames(1);
        RunJobs();
        if (c.fromQuitPass) {
            AsyncTaskManager::OnQuit();
        } else {
            Frames(1);
        }
        EXPECT_EQ(journal, (std::vector<std::string>{"t:pre", "t:work", "t:post"}));
        EXPECT_EQ(AsyncTaskManager::ActiveCount(), 0u);
        EXPECT_FALSE(t->IsBusy());
        // Undoes what the nested call did to the delegator, so the next case starts from a working
        // one.
        AsyncTaskDelegator::Instance()->SetEnabled(true);
        AsyncTaskManager::Setup();
    }
}

TEST_F(AsyncTaskTest, RunInBackgroundReportsABool) {
    struct Case {
        std::function<bool()> work;
        bool want;
    };
    std::vector<Case> cases{{[] { return true; }, true},
                            {[] { return false; }, false},
                            {[]() -> bool { throw std::runtime_error("md5 read failed"); }, false}};
    // Filled with -1, which equals neither true nor false, so a callback that never ran fails the
    // comparison.
    std::vector<int> got(cases.size(), -1);
    for (size_t i = 0; i < cases.size(); ++i)
        AsyncTask::RunInBackground(cases[i].work, [&got, i](bool ok) { got[i] = ok; });
    Frames(1);
    RunJobs();
    Frames(1);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].want) << i;
}

TEST_F(AsyncTaskTest, DelegatorLivesOnItsOwnObjectAndForwardsPause) {
    ASSERT_TRUE(AsyncTaskDelegator::IsCreated());
    engine::SceneObject* obj = engine::SceneObject::Find("AsyncTaskDelegator");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetComponent<AsyncTaskDelegator>(), AsyncTaskDelegator::Instance());
    EXPECT_TRUE(obj->KeptOnLoad());
    AsyncTaskManager::Setup();  // again: the same one
    EXPECT_EQ(engine::SceneObject::Find("AsyncTaskDelegator"), obj);
    std::vector<bool> seen;
    AsyncTaskDelegator::OnApplicationForegroundStateChanged = [&](bool p) { seen.push_back(p); };
    engine.SetPaused(true);
    engine.SetPaused(false);
    // The hook is static and its function refers to the local vector, so it must be cleared before
    // the test returns.
    AsyncTaskDelegator::OnApplicationForegroundStateChanged = nullptr;
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(AsyncTaskTest, QuitRunsOneLastPass) {
    auto t = Traced("t");
    t->execute();
    Frames(1);
    RunJobs();
    // The completion is pending and no frame follows, so only the pass run by the quit can deliver
    // it.
    engine.Quit();
    EXPECT_EQ(journal.back(), "t:post 0");
    EXPECT_FALSE(AsyncTaskDelegator::IsCreated());
}

}  // namespace
}  // namespace rk::test

namespace rk::test {
namespace {

// Uses plain TEST because the fixture would bring an engine, and the failing call needs none to
// exist.
TEST(AsyncTaskDelegatorSetup, WithoutAnEngineTheFailureIsLoggedAndTheNextCallTriesAgain) {
    LogCapture log;
    ASSERT_FALSE(engine::Engine::Exists());
    AsyncTaskDelegator::CheckInstance();
    EXPECT_FALSE(AsyncTaskDelegator::IsCreated());
    EXPECT_TRUE(
        log.Contains("AsyncTaskDelegator : Please call the AsyncTaskDelegator before it create!"));
    engine::Engine engine;
    AsyncTaskDelegator::CheckInstance();
    EXPECT_TRUE(AsyncTaskDelegator::IsCreated());
}

}  // namespace
}  // namespace rk::test
