// MathUtil.GetEntitiesInSector over 100,000 entities, reported per entity of the map. The scan
// is one pass over the map; sorting what was kept is the only other step (a stable radix sort on
// the distance bits once a result passes 64 ids, so it stays linear too). Three sectors: a narrow
// one (few kept: the scan alone), a quarter turn, and a full circle that keeps and sorts
// everything. The sweeps show how each grows with the map; the per-entity rise at the larger
// sizes follows the map outgrowing the caches.
#include <benchmark/benchmark.h>

#include <random>

#include "game/MathUtil.h"

namespace {

using rk::MathUtil;
using rk::engine::Vector3;

// Entities spread evenly over a 400 by 400 square round the origin, the same each run.
MathUtil::EntityMap Spread(int n) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> xz(-200.0f, 200.0f), y(-1.0f, 1.0f);
    MathUtil::EntityMap target;
    for (int id = 1; id <= n; ++id) target.emplace(id, Vector3(xz(rng), y(rng), xz(rng)));
    return target;
}

void RunSector(benchmark::State& state, float radius, float angle) {
    const int n = static_cast<int>(state.range(0));
    const MathUtil::EntityMap target = Spread(n);
    size_t kept = 0;
    for (auto _ : state) {
        auto ids = MathUtil::GetEntitiesInSector(target, {0, 0, 0}, {0, 0, 1}, radius, angle, 0.5f);
        kept = ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    state.SetComplexityN(n);
    state.counters["kept"] = static_cast<double>(kept);
    // Seconds per entity of the map (shown with an SI prefix, e.g. "12ns").
    state.counters["per_entity"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_SectorNarrow(benchmark::State& state) {
    RunSector(state, 100.0f, 10.0f);
}
void BM_SectorQuarter(benchmark::State& state) {
    RunSector(state, 150.0f, 90.0f);
}
void BM_SectorEverything(benchmark::State& state) {
    RunSector(state, 1000.0f, 360.0f);
}

BENCHMARK(BM_SectorNarrow)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SectorQuarter)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SectorEverything)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_SectorNarrow)
    ->Name("BM_SectorNarrow/sweep")
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SectorEverything)
    ->Name("BM_SectorEverything/sweep")
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
