#pragma once
// The main of a benchmark program that compares side by side after its registered benchmarks:
// runs them (through `reporter` when one is given), then `after`, which prints the ratios and
// cleans up.
#include <benchmark/benchmark.h>

#include <functional>

namespace rk::bench {

inline int RunBenchmarks(int argc, char** argv, const std::function<void()>& after,
                         benchmark::BenchmarkReporter* reporter = nullptr) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    if (after) after();
    benchmark::Shutdown();
    return 0;
}

}  // namespace rk::bench
