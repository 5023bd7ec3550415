// ThreadNotification.WaitForMainFrame from 8 threads, 1,000,000 callbacks each, drained by the
// main thread while they queue; beside it, in the same run, the usual mutex design doing the same:
// producers append to a deque under the lock, the main thread swaps the whole deque out under one
// lock and runs it outside. Both check that every callback ran exactly once and in each thread's
// order.
// Counters: callbacks per second of each, and "speedup" (queue throughput / deque throughput).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ThreadNotification.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kThreads = 8;

struct Tally {
    std::vector<int> next = std::vector<int>(kThreads, 0);
    int64_t ran = 0;
    int64_t outOfOrder = 0;
    void Run(int producer, int i) {
        if (next[static_cast<size_t>(producer)] != i) ++outOfOrder;
        next[static_cast<size_t>(producer)] = i + 1;
        ++ran;
    }
};

// Starts the producers, drains until all callbacks ran; returns seconds.
template <class Produce, class DrainOnce>
double Race(int each, Tally& tally, Produce produce, DrainOnce drain) {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < kThreads; ++p) {
        threads.emplace_back([&, p] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            for (int i = 0; i < each; ++i) produce(p, i);
        });
    }
    const int64_t total = static_cast<int64_t>(each) * kThreads;
    auto t0 = SteadyClock::now();
    go.store(true, std::memory_order_release);
    while (tally.ran < total) drain();
    auto t1 = SteadyClock::now();
    for (auto& t : threads) t.join();
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_MainThreadQueueVsMutexDeque(benchmark::State& state) {
    const int each = static_cast<int>(state.range(0));
    rk::engine::Engine engine;
    auto* tn = rk::engine::SceneObject::Create("Root")->AddComponent<rk::ThreadNotification>();
    double queueTime = 0, dequeTime = 0;
    bool wrong = false;
    for (auto _ : state) {
        Tally a;
        queueTime += Race(
            each, a,
            [&a](int p, int i) {
                rk::ThreadNotification::WaitForMainFrame([&a, p, i] { a.Run(p, i); });
            },
            [tn] { tn->Drain(); });

        Tally b;
        std::mutex lock;
        std::deque<std::function<void()>> deque;
        dequeTime += Race(
            each, b,
            [&](int p, int i) {
                std::lock_guard g(lock);
                deque.emplace_back([&b, p, i] { b.Run(p, i); });
            },
            [&, drained = std::deque<std::function<void()>>()]() mutable {
                {
                    std::lock_guard g(lock);
                    drained.swap(deque);
                }
                for (auto& cb : drained) cb();
                drained.clear();
            });
        tn->Drain();
        const int64_t total = static_cast<int64_t>(each) * kThreads;
        wrong |= a.ran != total || b.ran != total || a.outOfOrder || b.outOfOrder;
    }
    const double callbacks =
        static_cast<double>(each) * kThreads * static_cast<double>(state.iterations());
    state.counters["queue_per_s"] = callbacks / queueTime;
    state.counters["deque_per_s"] = callbacks / dequeTime;
    state.counters["speedup"] = dequeTime / queueTime;
    if (wrong) state.SkipWithError("a callback was lost, run twice or out of order");
    // The goal: at least 3x the deque's throughput (shown, not enforced: a loaded machine varies).
    state.counters["goal_3x_met"] = dequeTime >= 3 * queueTime ? 1 : 0;
}
BENCHMARK(BM_MainThreadQueueVsMutexDeque)
    ->Arg(1000000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
