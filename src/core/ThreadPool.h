#pragma once
// The process-wide worker pool that runs background functions: as many workers as the machine
// has hardware threads (at least 2), started on first use and kept for the life of the process.
// Submit may be called from any thread; jobs start in submission order.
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

    // The shared pool; never destroyed, so no worker is joined while statics are torn down.
    static ThreadPool& Shared();
    static unsigned DefaultSize();

    void Submit(std::function<void()> job);
    unsigned Size() const { return static_cast<unsigned>(m_workers.size()); }

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

}  // namespace rk
