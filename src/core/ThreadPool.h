#pragma once
// The process-wide worker pool that runs background functions: as many workers as the machine
// has hardware threads (at least 2), started on first use and kept until the runner shuts it
// down before exiting. Submit may be called from any thread; jobs start in submission order.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rk {

class ThreadPool {
public:
    explicit ThreadPool(unsigned workers);
    // Waits for the queued jobs to finish, then joins the workers.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The shared pool; never destroyed (a static's destructor would join workers while other
    // statics are gone), so whoever ends the process calls Shared().Shutdown() first.
    static ThreadPool& Shared();
    static unsigned DefaultSize();

    // A job submitted after Shutdown is dropped (destroyed on the calling thread).
    void Submit(std::function<void()> job);
    unsigned Size() const { return static_cast<unsigned>(m_workers.size()); }

    // Exit: drops the jobs not yet started, asks the running ones to stop early, and joins the
    // workers, so none is still inside a library while the process's exit handlers run.
    // Idempotent; call it from a thread that is not one of the workers.
    void Shutdown();
    bool IsShutDown() const;
    // Inside a job: true once its pool is shutting down. Long jobs poll it between chunks and
    // give up (the process is exiting, nobody waits for their result).
    static bool JobCancelled();

private:
    void Run();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::atomic<bool> m_cancel{false};
    std::vector<std::thread> m_workers;
};

}  // namespace rk
