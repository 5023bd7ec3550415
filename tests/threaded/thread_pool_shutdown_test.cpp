// Shutting the worker pool down while a job runs: the running job is told to stop, the queued
// ones are dropped, and every worker is joined before Shutdown returns.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "core/ThreadPool.h"

namespace rk {
namespace {

// Regression: the shared pool was never joined, so the process ran its exit handlers while a
// worker was still inside a library (MD5, an encrypted unzip) and crashed about half the time.
TEST(ThreadPoolShutdown, StopsTheRunningJobDropsTheQueuedOnesAndJoins) {
    ThreadPool pool(1);
    std::promise<void> started;
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> queuedRan{false};
    pool.Submit([&] {
        EXPECT_FALSE(ThreadPool::JobCancelled());
        started.set_value();
        while (!ThreadPool::JobCancelled()) std::this_thread::yield();
        sawCancel = true;
    });
    auto capture = std::make_shared<int>(1);
    pool.Submit([&queuedRan, capture] { queuedRan = true; });
    started.get_future().wait();

    pool.Shutdown();
    EXPECT_TRUE(sawCancel) << "Shutdown returned before the running job ended";
    EXPECT_FALSE(queuedRan) << "a job queued behind the running one still ran";
    EXPECT_EQ(capture.use_count(), 1) << "the dropped job was not released";
    EXPECT_TRUE(pool.IsShutDown());

    pool.Submit([&queuedRan, capture] { queuedRan = true; });
    EXPECT_EQ(capture.use_count(), 1) << "a job submitted after Shutdown is dropped at once";
    pool.Shutdown();  // a second call is harmless
    EXPECT_FALSE(queuedRan);
}

TEST(ThreadPoolShutdown, JobsOfALivePoolAreNotCancelled) {
    EXPECT_FALSE(ThreadPool::JobCancelled()) << "outside any pool";
    std::promise<bool> seen;
    {
        ThreadPool pool(2);
        pool.Submit([&] { seen.set_value(ThreadPool::JobCancelled()); });
        EXPECT_FALSE(seen.get_future().get());
    }  // the destructor still finishes what was queued
}

}  // namespace
}  // namespace rk
