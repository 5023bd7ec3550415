// The three scheduling modes, stopping, Clear and the pooled task report, with real transfers
// from nginx on loopback.
#include <set>
#include <stdexcept>

#include "download/download_fixture.h"
#include "support/FaultServer.h"
#include "support/NginxServer.h"

namespace rk::test {
namespace {

// Drives DownloadManager through its static calls and then reads its inner containers to see what
// each scheduling mode left there. The constructor writes eight files of 96 KiB into a temporary
// folder served by a local nginx, and Task turns an index into a record for one of them with its
// MD5. The callbacks of a record report into an Outcome, which the tests compare after pumping
// frames with RunUntil or RunFrames. Adding a record can already start or even fail a transfer, so
// several checks run before the first frame.
class DownloadManagerTest : public DownloadTest {
protected:
    DownloadManagerTest() : nginx(site.Path()) {
        for (int i = 0; i < 8; ++i) {
            // Index i ties together the URL f<i>.bin, the saved path m/f<i>.bin and contents[i].
            // The second argument runs from 100 to 107, one value per file.
            contents.push_back(Content(96 * 1024, 100 + i));
            WriteFile(site.Path() / ("f" + std::to_string(i) + ".bin"), contents.back());
        }
    }
    // The index must be 0 to 7, because contents[i] is read unchecked. The Outcome is filled
    // later, while frames run, so it has to stay at its address; the tests therefore size their
    // vectors before the first call.
    DataPtr Task(int i, DownLoadState mode, Outcome& out) {
        auto d = Record(nginx.Url("f" + std::to_string(i) + ".bin"),
                        "m/f" + std::to_string(i) + ".bin", out);
        d->downLoadState = mode;
        d->fileMd5 = Md5Of(contents[i]);
        return d;
    }
    // Each call refills the one list that the manager hands out, so a list kept from an earlier
    // call changes too.
    size_t Reported() { return DownloadManager::GetDownLoadingTaskInfo()->size(); }

    // The folder is declared before the server because members are built in this order and nginx
    // needs the path. Destruction runs the other way, so the server goes before the folder it
    // serves.
    TempDir site;
    std::vector<std::string> contents;
    NginxServer nginx;
};

TEST_F(DownloadManagerTest, MultipleTasksRunFiveAtATimeAndTheSixthWaitsForAFreeSlot) {
    std::vector<Outcome> outs(6);
    std::vector<DataPtr> tasks;
    for (int i = 0; i < 6; ++i) {
        tasks.push_back(Task(i, DownLoadState::MultipleTasks, outs[i]));
        ASSERT_TRUE(DownloadManager::AddDownloadQueue(tasks.back()));
    }
    auto& multi = *DownloadManager::Get().m_downloadMultipleTask;
    // Slots are filled inside AddDownloadQueue: no frame has run yet, and six tasks have already
    // split into 5 running and 1 waiting.
    EXPECT_EQ(multi.m_downloadingList.size(), 5u);
    EXPECT_EQ(multi.m_waitingDownLoadList.size(), 1u);
    // The waiting task is not part of the report, hence 5 and not 6.
    EXPECT_EQ(Reported(), 5u);
    bool sixthEarly = false;
    ASSERT_TRUE(RunUntil([&] {
        int done = 0;
        for (auto& o : outs) done += o.Done();
        // A reported size is taken as the sign that the sixth has begun. With done still 0 no slot
        // has come free, so that would break the limit.
        if (!outs[5].sizes.empty() && done == 0) sixthEarly = true;
        // Checked on every poll, so the limit must also hold while the sixth moves up.
        EXPECT_LE(multi.m_downloadingList.size(), 5u);
        return done == 6;
    }));
    EXPECT_FALSE(sixthEarly);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(outs[i].successes, 1) << i << " " << outs[i].errorMsg;
        EXPECT_TRUE(SameBytes(Saved("m/f" + std::to_string(i) + ".bin"), contents[i]));
    }
    EXPECT_EQ(Reported(), 0u);
}

TEST_F(DownloadManagerTest, QueueRunsOneAtATimeAndStoppingTheRunningOneStartsTheNext) {
    std::vector<Outcome> outs(3);
    std::vector<DataPtr> tasks;
    for (int i = 0; i < 3; ++i) {
        tasks.push_back(Task(i, DownLoadState::Queue, outs[i]));
        DownloadManager::AddDownloadQueue(tasks.back());
    }
    auto& queue = *DownloadManager::Get().m_downloadqueue;
    ASSERT_TRUE(queue.IsDownload());
    // Compares pointers: the queue holds the very record that was added, not a copy.
    EXPECT_EQ(queue.m_currentDownload->m_downloadData, tasks[0]);
    // Three records were added, but only the running one is reported.
    EXPECT_EQ(Reported(), 1u);
    // Stopping the running task starts the next at once and tells the stopped one nothing.
    EXPECT_TRUE(DownloadManager::StopDownLoadTask(tasks[0]));
    ASSERT_TRUE(queue.IsDownload());
    EXPECT_EQ(queue.m_currentDownload->m_downloadData, tasks[1]);
    bool thirdEarly = false;
    ASSERT_TRUE(RunUntil([&] {
        if (!outs[2].sizes.empty() && !outs[1].Done()) thirdEarly = true;
        return outs[2].Done();
    }));
    EXPECT_FALSE(thirdEarly);
    // The record was stopped while it was current, and even so neither success nor failure reaches
    // it by the end of the run.
    EXPECT_FALSE(outs[0].Done());
    EXPECT_EQ(outs[1].successes, 1);
    EXPECT_EQ(outs[2].successes, 1);
    EXPECT_FALSE(queue.IsDownload());
}

TEST_F(DownloadManagerTest, StoppingAQueueRecordThatIsNotQueuedStillClearsItsCallbacks) {
    Outcome out;
    auto d = Task(0, DownLoadState::Queue, out);
    auto stray = Task(1, DownLoadState::Queue, out);
    DownloadManager::AddDownloadQueue(d);
    // A true result does not mean that a transfer was stopped. This record was never added, yet
    // its callbacks are emptied; only a null record gives false.
    EXPECT_TRUE(DownloadManager::StopDownLoadTask(stray));
    EXPECT_FALSE(stray->onOneSuccess);
    EXPECT_FALSE(stray->onOneFailure);
    EXPECT_FALSE(stray->onProgress);
    EXPECT_FALSE(DownloadManager::StopDownLoadTask(nullptr));
    EXPECT_TRUE(log.Contains("downloadData is null !!!!"));
}

TEST_F(DownloadManagerTest, ClearDuringAQueueKeepsLaterTasksMovingAndMatchesTheFinishedOne) {
    std::vector<Outcome> outs(3);
    auto first = Task(0, DownLoadState::Queue, outs[0]);
    DownloadManager::AddDownloadQueue(first);
    // One frame lets the first transfer get going before Clear.
    RunFrames(1);
    DownloadManager::Clear();  // the first goes on, forgotten
    auto second = Task(1, DownLoadState::Queue, outs[1]);
    auto third = Task(2, DownLoadState::Queue, outs[2]);
    // The forgotten first task still occupies the queue, so both new records wait behind it.
    DownloadManager::AddDownloadQueue(second);
    DownloadManager::AddDownloadQueue(third);
    auto& queue = *DownloadManager::Get().m_downloadqueue;
    EXPECT_EQ(queue.m_currentDownload->m_downloadData, first) << "nothing new starts yet";
    // Waiting for the third is enough, since the queue reaches it only after the second has ended.
    ASSERT_TRUE(RunUntil([&] { return outs[2].Done(); }));
    EXPECT_FALSE(outs[0].Done()) << "its callbacks were cleared";
    EXPECT_EQ(outs[1].successes, 1);
    EXPECT_EQ(outs[2].successes, 1);
    // The end of the forgotten task must not be taken for that of a waiting one, and nothing may
    // stay behind in the list.
    EXPECT_TRUE(queue.m_downloads.empty());
    EXPECT_FALSE(queue.IsDownload());
    // Clear drops the callbacks but not the transfer, so the file is still complete.
    EXPECT_TRUE(SameBytes(Saved("m/f0.bin"), contents[0]));
}

TEST_F(DownloadManagerTest, SingleStartsAtOnceAndStopAbortsWithoutCallbacks) {
    Outcome a, b;
    auto ta = Task(0, DownLoadState::Single, a);
    auto tb = Task(1, DownLoadState::Single, b);
    DownloadManager::AddDownloadQueue(ta);
    DownloadManager::AddDownloadQueue(tb);
    // Single has no queue: both transfers run side by side.
    EXPECT_EQ(Reported(), 2u);
    EXPECT_TRUE(DownloadManager::StopDownLoadTask(tb));
    ASSERT_TRUE(RunUntil([&] { return a.Done(); }));
    // A few more frames give the stopped transfer the chance to call back late, which it must not
    // do.
    RunFrames(5);
    EXPECT_EQ(a.successes, 1);
    EXPECT_FALSE(b.Done());
    EXPECT_EQ(Reported(), 0u);
}

TEST_F(DownloadManagerTest, RefusedAndIgnoredRecords) {
    Outcome out;
    auto noUrl = Task(0, DownLoadState::Single, out);
    noUrl->url.clear();
    EXPECT_FALSE(DownloadManager::AddDownloadQueue(noUrl));
    EXPECT_FALSE(DownloadManager::AddDownloadQueue(nullptr));
    auto odd = Task(1, static_cast<DownLoadState>(7), out);
    // The value 7 selects none of the three modes. The record is accepted with true but never
    // started, so there is no file, no callback and no entry in the report.
    EXPECT_TRUE(DownloadManager::AddDownloadQueue(odd));
    RunFrames(10);
    EXPECT_FALSE(out.Done());
    EXPECT_FALSE(std::filesystem::exists(Data() / "m/f1.bin"));
    EXPECT_EQ(Reported(), 0u);
}

TEST_F(DownloadManagerTest, TheReportReusesItsListAndPooledRecords) {
    // Taken before any task exists and kept, so that later calls can be checked for handing out
    // this same object.
    auto list = DownloadManager::GetDownLoadingTaskInfo();
    EXPECT_TRUE(list->empty());
    std::vector<Outcome> outs(2);
    DownloadManager::AddDownloadQueue(Task(0, DownLoadState::Single, outs[0]));
    DownloadManager::AddDownloadQueue(Task(1, DownLoadState::MultipleTasks, outs[1]));
    auto first = DownloadManager::GetDownLoadingTaskInfo();
    ASSERT_EQ(first.get(), list.get());
    ASSERT_EQ(first->size(), 2u);
    // Only addresses are kept. The next report must be made from these same two records instead of
    // new ones.
    std::set<DownloadTaskInfo*> records{(*first)[0].get(), (*first)[1].get()};
    EXPECT_EQ((*first)[0]->downLoadState, DownLoadState::Single);
    EXPECT_EQ((*first)[1]->downLoadState, DownLoadState::MultipleTasks);
    EXPECT_EQ((*first)[1]->Url, nginx.Url("f1.bin"));
    auto second = DownloadManager::GetDownLoadingTaskInfo();
    EXPECT_EQ(second.get(), list.get());
    for (auto& info : *second) EXPECT_TRUE(records.count(info.get())) << "taken from the pool";
    ASSERT_TRUE(RunUntil([&] { return outs[0].Done() && outs[1].Done(); }));
    // This call also returns the last two records to the pool, so it has to come before the pool
    // is inspected.
    EXPECT_TRUE(DownloadManager::GetDownLoadingTaskInfo()->empty());
    auto& pool = DownloadManager::Get().m_DownloadingListPool;
    ASSERT_GE(pool.size(), 2u);
    // Records are blanked on their way back, so the next task to use one does not show the URL or
    // progress of the last.
    for (auto& info : pool) {
        EXPECT_EQ(info->downLoadState, DownLoadState::Queue);
        EXPECT_EQ(info->Url, "");
        EXPECT_EQ(info->Progress, 0.0f);
    }
}

// A task that fails inside its own start (its target cannot be opened) leaves its container at
// once, and the mode goes on with the next task.
TEST_F(DownloadManagerTest, ATaskThatFailsAtOnceLeavesItsContainerAndTheNextRuns) {
    // A folder sits where the file should be written, so opening the target fails.
    std::filesystem::create_directories(Data() / "m/is-a-folder");
    for (DownLoadState mode :
         {DownLoadState::Single, DownLoadState::Queue, DownLoadState::MultipleTasks}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Outcome bad, good;
        auto broken = Record(nginx.Url("f0.bin"), "m/is-a-folder", bad);
        broken->downLoadState = mode;
        broken->onSpeed = [&bad](float s) { bad.speeds.push_back(s); };
        auto next = Task(1, mode, good);
        // Each round saves to the same path; without this a round would meet the file of the one
        // before.
        std::filesystem::remove(Data() / "m/f1.bin");
        ASSERT_TRUE(DownloadManager::AddDownloadQueue(broken));
        // The failure arrives inside AddDownloadQueue, before any frame, although that call
        // returned true.
        EXPECT_EQ(bad.failures, 1);
        EXPECT_EQ(bad.state, DownLoadErrorState::WriteError);
        EXPECT_EQ(Reported(), 0u) << "the failed task is not listed";
        ASSERT_TRUE(DownloadManager::AddDownloadQueue(next));
        ASSERT_TRUE(RunUntil([&] { return good.Done(); }));
        EXPECT_EQ(good.successes, 1) << good.errorMsg;
        // Extra frames would bring out a second failure or a speed report for the task that is
        // already gone.
        RunFrames(20);
        EXPECT_EQ(bad.failures, 1);
        EXPECT_TRUE(bad.speeds.empty());
        EXPECT_EQ(Reported(), 0u);
        auto& s = DownloadManager::Get();
        EXPECT_TRUE(s.m_downloadSingle->downLoadList.empty());
        EXPECT_TRUE(s.m_downloadqueue->m_downloads.empty());
        EXPECT_FALSE(s.m_downloadqueue->IsDownload());
        EXPECT_TRUE(s.m_downloadMultipleTask->m_downloadingList.empty());
    }
}

// A success or failure callback that raises is logged; the scheduler still hears of the end, so
// the queue moves on.
TEST_F(DownloadManagerTest, ARaisingCallbackIsLoggedAndTheQueueMovesOn) {
    std::filesystem::create_directories(Data() / "m/is-a-folder");
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "onOneFailure" : "onOneSuccess");
        std::vector<Outcome> outs(2);
        auto first = failing ? Record(nginx.Url("f0.bin"), "m/is-a-folder", outs[0])
                             : Task(0, DownLoadState::Queue, outs[0]);
        // Record does not choose the mode as Task does, so it is set here for both rounds.
        first->downLoadState = DownLoadState::Queue;
        if (failing)
            first->onOneFailure = [](std::string, std::string, DownLoadErrorState, DataPtr) {
                throw std::runtime_error("script fault in failure");
            };
        else
            first->onOneSuccess = [](DataPtr) {
                throw std::runtime_error("script fault in success");
            };
        auto second = Task(1, DownLoadState::Queue, outs[1]);
        std::filesystem::remove(Data() / "m/f1.bin");
        // In the failing round this task ends within the call, and the second finds an idle queue.
        // In the other round the second waits for the raising success callback.
        DownloadManager::AddDownloadQueue(first);
        DownloadManager::AddDownloadQueue(second);
        ASSERT_TRUE(RunUntil([&] { return outs[1].Done(); }));
        EXPECT_EQ(outs[1].successes, 1) << outs[1].errorMsg;
        EXPECT_TRUE(
            log.Contains(failing ? "DownloadData.onOneFailure" : "DownloadData.onOneSuccess"));
        EXPECT_TRUE(log.Contains(failing ? "script fault in failure" : "script fault in success"));
        EXPECT_FALSE(first->onOneFailure) << "cleared after the end";
        EXPECT_FALSE(DownloadManager::Get().m_downloadqueue->IsDownload());
    }
}

}  // namespace
}  // namespace rk::test
