// One Engine::Frame() with 10,000 components that each have an Update doing trivial work.
// Reported per component: the budget is < 30 ns.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"

namespace {

using namespace rk::engine;

class Counter : public Component {
    RK_COMPONENT(Counter)
    int64_t count = 0;

protected:
    void Update() override { ++count; }
};

void BM_FrameWithUpdates(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    std::vector<Counter*> counters;
    for (int i = 0; i < n; ++i) {
        // A handful of components per object, as scenes usually have.
        SceneObject* o = SceneObject::Create("o");
        for (int j = 0; j < 4 && i < n; ++j, ++i) counters.push_back(o->AddComponent<Counter>());
        --i;
    }
    engine.Frame();  // Start calls happen here, outside the timed loop
    for (auto _ : state) engine.Frame();
    benchmark::DoNotOptimize(counters.front()->count);
    state.SetItemsProcessed(state.iterations() * n);
    // Seconds per component update (shown with an SI prefix, e.g. "3.1ns").
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithUpdates)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
