// Applying a bsdiff patch to a 16 MiB file: NativeCenter.PatchFile through libbspatch against
// Debian's bspatch on the same files, in the same run (interleaved rounds, medians). Prints the
// time ratio (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_main.h"
#include "engine/Engine.h"
#include "sdk/NativeCenter.h"

namespace {

namespace fs = std::filesystem;
// Size of the old file, 16,777,216 bytes. Both benchmarks also use it as the bytes processed per
// iteration.
constexpr size_t kSize = 16u << 20;

struct Files {
    fs::path dir, oldFile, newFile, patch;
};

// The stream is a temporary closed at the end of the statement, so the data is on file before
// bsdiff is started.
void Write(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Creates the inputs on first call and returns the same paths afterwards. The slow bsdiff run
// therefore happens once, and the benchmarks call this before their loops start.
const Files& BenchFiles() {
    static const Files f = [] {
        Files f;
        f.dir = fs::temp_directory_path() / "reelkit-bspatch-bench";
        fs::create_directories(f.dir);
        f.oldFile = f.dir / "old.bin";
        f.newFile = f.dir / "new.bin";
        f.patch = f.dir / "patch.bin";
        std::mt19937 rng(7);
        std::vector<uint8_t> oldData(kSize);
        for (auto& b : oldData) b = static_cast<uint8_t>(rng() % 48);  // asset-like, compressible
        std::vector<uint8_t> newData = oldData;
        // Changes single bytes spread over the file, 2,049 of them from index 0 to 16,775,168. XOR
        // with a nonzero value means each one really differs.
        for (size_t i = 0; i < newData.size(); i += 8191) newData[i] ^= 0x11;
        // Inserts 64 KiB in the middle, so everything behind it moves and the patch has to match
        // old data at a different offset.
        newData.insert(newData.begin() + kSize / 2, 65536, 3);
        Write(f.oldFile, oldData);
        Write(f.newFile, newData);
        const std::string cmd = std::string("'") + RK_BSDIFF + "' '" + f.oldFile.string() + "' '" +
                                f.newFile.string() + "' '" + f.patch.string() + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "bsdiff failed\n");
        return f;
    }();
    return f;
}

// Runs in this process and returns PatchFile's code, where CompareSideBySide takes 0 as success.
int Ours(const fs::path& out) {
    const Files& f = BenchFiles();
    return rk::NativeCenter::PatchFile(f.oldFile.string(), f.patch.string(), out.string());
}

// The command takes old, output, patch, while PatchFile takes old, patch, output. Its time
// includes starting a shell and the bspatch process.
int Peer(const fs::path& out) {
    const Files& f = BenchFiles();
    const std::string cmd = std::string("'") + RK_BSPATCH + "' '" + f.oldFile.string() + "' '" +
                            out.string() + "' '" + f.patch.string() + "'";
    return std::system(cmd.c_str());
}

double Seconds(const std::function<void()>& fn) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The output path is fixed, so each iteration writes to the same file instead of filling the temp
// folder.
void BM_PatchFile(benchmark::State& state) {
    const fs::path out = BenchFiles().dir / "ours.bin";
    for (auto _ : state) benchmark::DoNotOptimize(Ours(out));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_PatchFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_bspatch(benchmark::State& state) {
    const fs::path out = BenchFiles().dir / "peer.bin";
    for (auto _ : state) benchmark::DoNotOptimize(Peer(out));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_bspatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs after the registered benchmarks. It first checks that both tools succeed, then times them
// in turn, so a slow spell of the machine tends to touch both sides.
void CompareSideBySide() {
    const Files& f = BenchFiles();
    const fs::path a = f.dir / "ours.bin", b = f.dir / "peer.bin";
    // These two runs are untimed and also bring the input files into use before the first measured
    // round.
    if (Ours(a) != 0 || Peer(b) != 0) {
        std::printf("bspatch comparison: a patch failed\n");
        return;
    }
    std::ifstream x(a, std::ios::binary), y(f.newFile, std::ios::binary);
    if (!std::equal(std::istreambuf_iterator<char>(x), {}, std::istreambuf_iterator<char>(y))) {
        std::printf("bspatch comparison: outputs differ\n");
        return;
    }
    std::vector<double> ours, peer;
    for (int i = 0; i < 7; ++i) {
        ours.push_back(Seconds([&] { Ours(a); }));
        peer.push_back(Seconds([&] { Peer(b); }));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(peer.begin(), peer.end());
    // Index 3 is the middle of 7 sorted values, so up to three slow outliers leave it unmoved. The
    // index has to change with the round count.
    const double mo = ours[3], mp = peer[3];
    // The ratio is peer time over our time: 100 ms against 150 ms prints 1.50x.
    std::printf(
        "bspatch of 16 MiB (median of 7): PatchFile %.1f ms, Debian bspatch %.1f ms, ratio %.2fx "
        "(above 1: ours faster)\n",
        mo * 1000, mp * 1000, mp / mo);
}

}  // namespace

int main(int argc, char** argv) {
    rk::engine::Engine engine;  // settings and paths as a running app has them
    // Set before RunBenchmarks, so the variable is in place before the first PatchFile call; the 1
    // replaces a value already in the environment.
    setenv("REELKIT_BSPATCHLIBRARY", RK_BSPATCH_LIBRARY, 1);
    return rk::bench::RunBenchmarks(argc, argv, [] {
        CompareSideBySide();
        // The error_code form does not throw for a file system error, so a failed clean-up does
        // not end the program after the results are printed.
        std::error_code ec;
        fs::remove_all(BenchFiles().dir, ec);
    });
}
