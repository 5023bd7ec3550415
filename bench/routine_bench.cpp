// 100,000 routines that each loop on WaitForNextFrame; one frame resumes them all. Global
// operator new / delete count allocations so the timed frames can prove they allocate nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/Engine.h"

#include "allocation_counter.h"

namespace {

using namespace rk::engine;

class Looper : public Component {
    RK_COMPONENT(Looper)
    int64_t steps = 0;
    Routine Loop() {
        for (;;) {
            ++steps;
            co_await WaitForNextFrame{};
        }
    }
};

void BM_ResumeNextFrameRoutines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    std::vector<Looper*> loopers;
    for (int i = 0; i < 100; ++i) {
        loopers.push_back(SceneObject::Create("o")->AddComponent<Looper>());
    }
    for (int i = 0; i < n; ++i) {
        Looper* l = loopers[static_cast<size_t>(i) % loopers.size()];
        l->StartRoutine(l->Loop());
    }
    // Warm up: the waiting lists reach their steady capacity.
    for (int i = 0; i < 3; ++i) engine.Frame();

    int64_t allocations = 0;
    for (auto _ : state) {
        int64_t before = g_allocations.load(std::memory_order_relaxed);
        engine.Frame();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    const double resumes = static_cast<double>(state.iterations()) * n;
    state.SetItemsProcessed(static_cast<int64_t>(resumes));
    state.counters["allocs_per_resume"] = static_cast<double>(allocations) / resumes;
    state.counters["per_resume"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    if (engine.Routines().RunningCount() != static_cast<size_t>(n)) {
        state.SkipWithError("routines were lost");
    }
}
BENCHMARK(BM_ResumeNextFrameRoutines)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
