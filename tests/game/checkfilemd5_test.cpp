// CommonUtils.CheckFileMD5: the digest is made off the main thread and the answer comes back on
// it. The background work is run by hand between frames, so every step is ordered.
#include <gtest/gtest.h>

#include <deque>

#include "core/AsyncTask.h"
#include "game/CommonUtils.h"
#include "support/AppFixture.h"

namespace rk::test {

namespace {

// Submitted work is parked in jobs and runs only when Settle takes it out, so a test can look at
// the state between the call, the work and the answer.
class CheckFileMD5Test : public AppTest {
protected:
    CheckFileMD5Test() {
        AsyncTaskManager::SetSubmit(
            [this](std::function<void()> job) { jobs.push_back(std::move(job)); });
        AsyncTaskManager::Setup();
    }
    // The submit function captures this fixture, so it is replaced before the jobs queue is
    // destroyed; work submitted later would otherwise reach a dead object.
    ~CheckFileMD5Test() override { AsyncTaskManager::SetSubmit({}); }

    // Frames and hand-run jobs until every task has answered.
    void Settle() {
        // The limit of 10 rounds turns a task that never answers into a failed expectation instead
        // of a test that hangs.
        for (int i = 0; i < 10 && (AsyncTaskManager::ActiveCount() > 0 || !jobs.empty()); ++i) {
            Frames(1);
            while (!jobs.empty()) {
                auto job = std::move(jobs.front());
                // The job leaves the queue before it runs, so it may submit further work without
                // disturbing the loop.
                jobs.pop_front();
                EXPECT_FALSE(answered) << "no answer inside the background work";
                job();
            }
        }
        Frames(1);
    }

    std::deque<std::function<void()>> jobs;
    bool answered = false;
};

}  // namespace

TEST_F(CheckFileMD5Test, AnswersOnTheMainThreadComparingExactly) {
    WriteFile(Data() / "abc.txt", "abc");
    const std::string path = (Data() / "abc.txt").string();
    struct Case {
        std::string path, md5;
        bool expected;
    };
    // The digest must match character for character: the same digits in upper case fail, and so
    // does an empty digest. A missing file answers false and does not leave the caller waiting.
    for (const Case& c :
         {Case{path, "900150983cd24fb0d6963f7d28e17f72", true},
          Case{path, "900150983CD24FB0D6963F7D28E17F72", false}, Case{path, "", false},
          Case{(Data() / "missing").string(), "d41d8cd98f00b204e9800998ecf8427e", false}}) {
        SCOPED_TRACE(c.md5 + " " + c.path);
        std::optional<bool> result;
        // The flag is shared by the whole fixture, so it is cleared before each call; otherwise
        // the previous case's answer would trip the check in Settle.
        answered = false;
        CommonUtils::CheckFileMD5(c.path, c.md5, [&](bool same) {
            EXPECT_TRUE(AsyncTaskManager::OnMainThread());
            answered = true;
            result = same;
        });
        EXPECT_FALSE(result.has_value()) << "never inside the call";
        Settle();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected);
    }
}

TEST_F(CheckFileMD5Test, AnEmptyCallbackIsFine) {
    WriteFile(Data() / "abc.txt", "abc");
    // Without a callback the task must still run to its end and leave the active count, which the
    // last line checks.
    CommonUtils::CheckFileMD5((Data() / "abc.txt").string(), "x", nullptr);
    Settle();
    EXPECT_EQ(AsyncTaskManager::ActiveCount(), 0u);
}

}  // namespace rk::test
