// 10,000 async tasks on the shared worker pool, each with a pre-execute, a progress and a
// completion callback; the main thread runs frames until all have completed. Each background
// function waits until its progress callback has run before it finishes, so every callback is
// due exactly once and is checked to have run exactly once. Counters: frames and wall time.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "core/AsyncTask.h"
#include "core/ThreadPool.h"
#include "engine/Engine.h"

namespace {

struct Calls {
    int pre = 0, progress = 0, post = 0;
    std::atomic<bool> progressSeen{false};
};

void BM_AsyncTasksAllComplete(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    rk::engine::Engine engine;
    rk::AsyncTaskManager::Setup();
    double frames = 0, wall = 0;
    bool wrong = false;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Calls>> calls;
        int completed = 0;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            calls.push_back(std::make_unique<Calls>());
            Calls* c = calls.back().get();
            auto t = rk::AsyncTask::Create();
            t->_OnStartInMainThread = [c](rk::AsyncTask::Ptr, rk::AsyncTask::Args) { ++c->pre; };
            t->_OnRunInThread = [c](rk::AsyncTask::Ptr self, rk::AsyncTask::Args) {
                self->publishProgress(50);
                while (!c->progressSeen.load(std::memory_order_acquire))
                    c->progressSeen.wait(false, std::memory_order_acquire);
                self->SetResult(1);
            };
            t->_OnProgressUpdate = [c](rk::AsyncTask::Ptr, int32_t, rk::AsyncTask::Args) {
                ++c->progress;
                c->progressSeen.store(true, std::memory_order_release);
                c->progressSeen.notify_one();
            };
            t->_OnCallBackInMainThread = [c, &completed](rk::AsyncTask::Ptr, rk::AsyncTaskResult r,
                                                         rk::AsyncTask::Args) {
                ++c->post;
                if (r.Result == 1) ++completed;
            };
            t->execute();
        }
        int64_t f = 0;
        while (completed < n) {
            engine.Frame();
            ++f;
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < 3; ++i) engine.Frame();  // nothing may arrive late
        for (auto& c : calls) wrong |= c->pre != 1 || c->progress != 1 || c->post != 1;
        frames += static_cast<double>(f);
        wall += std::chrono::duration<double>(t1 - t0).count();
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["frames"] = frames / it;
    state.counters["wall_ms"] = wall / it * 1e3;
    state.counters["workers"] = rk::ThreadPool::Shared().Size();
    if (wrong) state.SkipWithError("a callback did not run exactly once");
}
BENCHMARK(BM_AsyncTasksAllComplete)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
