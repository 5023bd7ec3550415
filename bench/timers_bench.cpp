// 100,000 started repeating timers: one pass of the frame phase beside a plain walk over a
// contiguous array of the same records doing the same arithmetic, timed alternately in one run
// (the "ratio" counter is pass time / walk time). Then steady-state making, starting and
// stopping of timers, with global operator new counting allocations.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "core/TimerManager.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

#include "allocation_counter.h"

namespace {

using rk::Timer;
using rk::TimerClock;
using rk::TimerManager;
using SteadyClock = std::chrono::steady_clock;

double Seconds(SteadyClock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_TimerPassVsPlainWalk(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    rk::engine::Engine::Options o;
    o.fixedDt = 1.0 / 60;
    o.fixedStep = 1.0;  // no fixed steps in the timed frames
    rk::engine::Engine engine(o);
    auto* tm = rk::engine::SceneObject::Create("Root")->AddComponent<TimerManager>();
    engine.Frame();  // started

    int64_t managerFires = 0, plainFires = 0;
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> delays(0.5f, 2.0f);
    std::vector<int32_t> handles;
    for (int i = 0; i < n; ++i) {
        handles.push_back(tm->GetUpdateTimer(
            delays(rng), [&managerFires](float) { ++managerFires; }, false, false, true));
        tm->OnStartTimer(handles.back());
    }
    engine.Frame();  // staged timers join the active table

    // The same records, by value and contiguous, each with a callback of the same shape.
    std::vector<Timer> plain;
    plain.reserve(static_cast<size_t>(n));
    for (int32_t h : handles) {
        plain.push_back(*tm->GetSaveTimer(h));
        plain.back().onCallBack = [&plainFires](float) { ++plainFires; };
    }
    TimerClock clock;
    clock.scaledDelta = clock.unscaledDelta = 1.0f / 60;
    clock.fixedStep = 1.0f;

    double passTime = 0, walkTime = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        engine.Frame();
        auto t1 = SteadyClock::now();
        ++clock.frame;
        for (Timer& t : plain) t.OnUpdate(false, clock);
        auto t2 = SteadyClock::now();
        passTime += Seconds(t1 - t0);
        walkTime += Seconds(t2 - t1);
    }
    benchmark::DoNotOptimize(plainFires);
    const double it = static_cast<double>(state.iterations());
    state.counters["pass_us"] = passTime / it * 1e6;
    state.counters["plain_us"] = walkTime / it * 1e6;
    state.counters["ratio"] = passTime / walkTime;
    state.counters["fires_per_pass"] = static_cast<double>(managerFires) / it;
    if (managerFires != plainFires) state.SkipWithError("the two walks fired differently");
    state.counters["goal_3x_met"] = passTime <= 3 * walkTime ? 1 : 0;
}
BENCHMARK(BM_TimerPassVsPlainWalk)->Arg(100000)->Unit(benchmark::kMillisecond);

// Steady state: each iteration makes, starts and stops 1,000 timers and runs a frame that
// sweeps them; after warm-up no step allocates.
void BM_TimerChurnAllocations(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    rk::engine::Engine engine;
    auto* tm = rk::engine::SceneObject::Create("Root")->AddComponent<TimerManager>();
    int64_t fires = 0;
    // 100,000 long-running timers around the churn.
    for (int i = 0; i < 100000; ++i)
        tm->OnStartTimer(tm->GetUpdateTimer(
            1000.0f, [&fires](float) { ++fires; }, false, false, true));
    std::vector<int32_t> churn(static_cast<size_t>(batch));
    auto round = [&] {
        for (int i = 0; i < batch; ++i) {
            churn[static_cast<size_t>(i)] = tm->GetUpdateTimer(
                0.5f, [&fires](float) { ++fires; }, i % 2 == 0, i % 3 == 0, true);
            tm->OnStartTimer(churn[static_cast<size_t>(i)]);
        }
        engine.Frame();
        for (int32_t h : churn) tm->OnStopTimer(h);
        engine.Frame();
    };
    for (int i = 0; i < 5; ++i) round();  // tables, free list and queues reach their size

    int64_t allocations = 0;
    for (auto _ : state) {
        int64_t before = g_allocations.load(std::memory_order_relaxed);
        round();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["timers_per_iteration"] = batch;
    if (allocations != 0) state.SkipWithError("steady-state timer churn allocated");
}
BENCHMARK(BM_TimerChurnAllocations)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
