// GetMD5HashFromFile on a 256 MiB file against md5sum on the same file, in the same run. The
// file is read once before timing so both read it from the page cache. Prints the throughput
// ratio (goal: at least 0.9).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_main.h"
#include "io/FileUtils.h"

namespace {

namespace fs = std::filesystem;
// A whole number of 1 MiB blocks, so the writing loop in BenchFile ends on exactly this size.
constexpr size_t kSize = 256ull << 20;

// The static is initialised on the first call only, so the file is written once and later calls
// just return its path. The fixed seed makes the content the same in each run.
const std::string& BenchFile() {
    static const std::string path = [] {
        fs::path p = fs::temp_directory_path() / "reelkit-md5-bench.bin";
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        std::mt19937_64 rng(42);
        std::vector<uint64_t> block(1 << 17);  // 1 MiB
        for (size_t done = 0; done < kSize; done += block.size() * 8) {
            for (auto& v : block) v = rng();
            out.write(reinterpret_cast<const char*>(block.data()), block.size() * 8);
        }
        // The stream is closed as the lambda returns, so the data has been flushed before a caller
        // gets the path.
        return p.string();
    }();
    return path;
}

// Keeps the first 32 characters of the output, the hex digest, and drops the file name after it.
// Returns an empty string if the pipe can't be opened. Timings of it include starting the shell
// and md5sum.
std::string Md5sum(const std::string& path) {
    std::string cmd = "md5sum '" + path + "'";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return {};
    char buf[128] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, pipe);
    ::pclose(pipe);
    return std::string(buf, std::min<size_t>(n, 32));
}

double Seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_GetMD5HashFromFile(benchmark::State& state) {
    // Fetched outside the loop so that creating the file is not timed.
    const std::string& path = BenchFile();
    for (auto _ : state) benchmark::DoNotOptimize(rk::FileUtils::GetMD5HashFromFile(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_GetMD5HashFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_md5sum(benchmark::State& state) {
    const std::string& path = BenchFile();
    for (auto _ : state) benchmark::DoNotOptimize(Md5sum(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
// Real time is needed here: md5sum works in a child process, whose CPU time would not show up in
// this one's.
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();

// Interleaved rounds, median of each, so machine noise hits both sides alike.
void CompareSideBySide() {
    const std::string& path = BenchFile();
    auto ours = rk::FileUtils::GetMD5HashFromFile(path).value_or("");
    // Comparing digests first proves both sides do the same work, and it also reads the file
    // through both before the timed rounds.
    if (ours != Md5sum(path)) {
        std::printf("md5 comparison: digests differ (%s vs md5sum)\n", ours.c_str());
        return;
    }
    std::vector<double> a, b;
    for (int i = 0; i < 7; ++i) {
        a.push_back(Seconds([&] { rk::FileUtils::GetMD5HashFromFile(path); }));
        b.push_back(Seconds([&] { Md5sum(path); }));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // Throughput is the inverse of time, so the ratio is md5sum's time over ours: 0.36 s against
    // 0.40 s gives 0.90x.
    double ma = a[a.size() / 2], mb = b[b.size() / 2];
    double mib = static_cast<double>(kSize) / (1 << 20);
    std::printf(
        "md5 of 256 MiB (median of 7): GetMD5HashFromFile %.0f MiB/s, md5sum %.0f MiB/s, "
        "ratio %.2fx (goal >= 0.9x)\n",
        mib / ma, mib / mb, mb / ma);
}

}  // namespace

int main(int argc, char** argv) {
    return rk::bench::RunBenchmarks(argc, argv, [] {
        CompareSideBySide();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing.
        fs::remove(BenchFile(), ec);
    });
}
