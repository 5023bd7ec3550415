/*
 * Runs queued functions on a fixed set of threads that share one queue under m_lock. Submit
 * appends a job and wakes one worker; Run takes jobs from the front and runs them unlocked. Both
 * ways of ending set m_stopping, but the destructor lets the workers finish the queue, while
 * Shutdown empties it and raises m_cancel for running jobs to poll.
 */
#include "core/ThreadPool.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/Log.h"

namespace rk {

namespace {
thread_local const ThreadPool* t_pool = nullptr;  // the pool whose worker this thread is
}  // namespace

ThreadPool::ThreadPool(unsigned workers) {
    workers = std::max(workers, 1u);
    m_workers.reserve(workers);
    // A worker may enter Run while this loop still adds others; the members Run uses are declared
    // before m_workers, so they are already built.
    for (unsigned i = 0; i < workers; ++i) m_workers.emplace_back([this] { Run(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        if (t.joinable()) t.join();
}

void ThreadPool::Shutdown() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        // Emptied under the lock, so a woken worker finds no job and returns.
        dropped.swap(m_jobs);
    }
    m_cancel.store(true, std::memory_order_release);
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        if (t.joinable()) t.join();
    // The dropped jobs' captures are released here, on the caller's thread, after the join.
}

bool ThreadPool::IsShutDown() const {
    std::lock_guard lock(m_lock);
    return m_stopping;
}

bool ThreadPool::JobCancelled() {
    return t_pool && t_pool->m_cancel.load(std::memory_order_acquire);
}

unsigned ThreadPool::DefaultSize() {
    return std::max(std::thread::hardware_concurrency(), 2u);
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool* pool = new ThreadPool(DefaultSize());
    return *pool;
}

void ThreadPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(m_lock);
        if (m_stopping) return;  // the job is destroyed on leaving, outside the lock
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ThreadPool::Run() {
    t_pool = this;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) return;  // stopping, and nothing left
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        try {
            // An exception leaving a thread's function would end the process, so it stops here and
            // the worker goes on.
            job();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("thread pool job failed: ") + e.what());
        } catch (...) {
            engine::Log::Error("thread pool job failed");
        }
    }
}

}  // namespace rk
