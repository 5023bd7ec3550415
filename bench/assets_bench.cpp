// Asset storage figures, printed as plain lines:
// 1. A 64 MiB bundle: opening it and loading one named asset reads only the index and that
//    asset, against reading the whole file (the peer).
// 2. 1,000 asynchronous asset loads kept in flight through the asset loader for 300 frames:
//    per-frame cost of the first frames against the last, after 300,000 finished loads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "assets/AssetLoadController.h"
#include "engine/Engine.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/BundleFormat.h"

namespace {

using namespace rk::engine;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Measures how much of a large bundle is read to load one small asset, and whether the per-frame
// cost of asynchronous loading grows as finished loads pile up. Each of the two measurements
// writes its own bundle into a temporary folder, runs against it and prints its medians. The
// folder is shared by both and removed at the end.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy, so the caller's samples keep their order. The list must not be empty; with an even
// count the upper of the two middle values is returned, so 30 samples give index 15.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The stream closes on return, so the file is complete before its size is read or it is opened
// again.
void Write(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void BigBundle(const fs::path& dir) {
    std::vector<bundle::Input> in;
    // A fixed seed gives the blobs the same bytes on each run.
    std::mt19937 rng(7);
    for (int i = 0; i < 64; ++i) {
        std::vector<uint8_t> blob(1 << 20);
        for (auto& b : blob) b = static_cast<uint8_t>(rng());
        in.push_back(
            {"blobs/blob" + std::to_string(i) + ".bin", bundle::AssetType::Bytes, std::move(blob)});
    }
    in.push_back(
        {"texts/paytable.txt", bundle::AssetType::Text, std::vector<uint8_t>(4096, uint8_t('p'))});
    const fs::path file = dir / "big.bundle";
    Write(file, bundle::Write(in, std::vector<uint8_t>(17, 0)));
    const uint64_t size = fs::file_size(file);

    std::vector<double> open, peer;
    uint64_t read = 0, assetSize = 0;
    // A new bundle is opened in each round, so the index is read again and every sample covers the
    // full cost.
    for (int round = 0; round < 15; ++round) {
        auto t0 = Clock::now();
        std::string error;
        auto b = Bundle::Open(OpenByteSource(file.string(), &error), file.string(), 17, &error);
        // A bundle that failed to open gives a null asset too, so the single test below covers
        // both failures.
        auto text = b ? b->LoadAsset("texts/paytable.txt", &error) : nullptr;
        auto t1 = Clock::now();
        if (!text) {
            std::printf("bundle open failed: %s\n", error.c_str());
            return;
        }
        // Overwritten each round and not summed: the figure printed is that of the last bundle
        // alone.
        read = b->BytesRead();
        assetSize = text->ByteSize();
        open.push_back(Ms(t1 - t0));

        // The peer: read the whole file, as a loader without an index would.
        t0 = Clock::now();
        std::ifstream f(file, std::ios::binary);
        std::vector<char> all(size);
        f.read(all.data(), std::streamsize(size));
        t1 = Clock::now();
        peer.push_back(Ms(t1 - t0));
    }
    std::printf("64 MiB bundle (%llu bytes, 65 assets): open + load one 4 KiB asset\n",
                static_cast<unsigned long long>(size));
    // What was read beyond the asset itself is reported as header and index.
    std::printf("  bytes read: %llu (header and index %llu + asset %llu) = %.4f%% of the file\n",
                static_cast<unsigned long long>(read),
                static_cast<unsigned long long>(read - assetSize),
                static_cast<unsigned long long>(assetSize), 100.0 * double(read) / double(size));
    // The ratio is peer over bundle, so a value above 1 means the bundle was faster.
    std::printf("  time: %.3f ms median; whole-file read (peer) %.3f ms; ratio %.1fx faster\n",
                Median(open), Median(peer), Median(peer) / Median(open));
}

void InFlight(const fs::path& dir) {
    std::vector<bundle::Input> in;
    for (int i = 0; i < 1000; ++i)
        in.push_back({"a" + std::to_string(i) + ".txt", bundle::AssetType::Text,
                      std::vector<uint8_t>(64, uint8_t('x'))});
    const fs::path file = dir / "many.bundle";
    Write(file, bundle::Write(in, std::vector<uint8_t>(17, 0)));

    Engine::Options o;
    // The virtual clock lets the frames run back to back, without waiting for real time.
    o.virtualClock = true;
    Engine engine(o);
    auto* loader = SceneObject::Create("Root")->AddComponent<rk::AssetLoadController>();
    auto b = loader->LoadAssetBundleSync(file.string());
    if (!b) {
        std::printf("bundle open failed\n");
        return;
    }
    int64_t finished = 0;
    // Shared by the first batch and the callback, so both draw from one running number.
    int started = 0;
    loader->OnABAssetCallBackAction([&](std::string, std::shared_ptr<Asset> a) {
        // A failed load is not counted but still starts its replacement, so the number in flight
        // does not shrink.
        if (a) ++finished;
        // Keep 1,000 in flight: each report starts the next load.
        int i = started++ % 1000;
        loader->LoadAssetAsync(b, "a" + std::to_string(i) + ".txt", "p");
    });
    // The counter ends at 1,000, so the first report in the frames below wraps round to a0: 1000 %
    // 1000 is 0.
    for (; started < 1000; ++started)
        loader->LoadAssetAsync(b, "a" + std::to_string(started) + ".txt", "p");

    const int frames = 300, window = 30;
    std::vector<double> cost;
    for (int f = 0; f < frames; ++f) {
        auto t0 = Clock::now();
        engine.Frame();
        cost.push_back(Ms(Clock::now() - t0));
    }
    // Skips frames 0 and 1 and takes 2 to 31; the late group is frames 270 to 299.
    std::vector<double> early(cost.begin() + 2, cost.begin() + 2 + window);  // after warm-up
    std::vector<double> late(cost.end() - window, cost.end());
    // The live handles are printed beside the finished loads, so a table that kept entries for
    // finished ones would stand out.
    std::printf("1,000 async asset loads in flight, %d frames, %lld finished, %zu live handles\n",
                frames, static_cast<long long>(finished), loader->coroutineDic.size());
    // A ratio near 1 means the cost per frame did not grow with the number of finished loads.
    std::printf("  per-frame cost: early %.3f ms, late %.3f ms median; late/early %.2f\n",
                Median(early), Median(late), Median(late) / Median(early));
}

}  // namespace

int main() {
    // The process id keeps runs at the same time out of each other's folder.
    fs::path dir =
        fs::temp_directory_path() / ("reelkit-assets-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    BigBundle(dir);
    InFlight(dir);
    // The engine and bundles are locals of the two functions, so they are gone before their files
    // are removed.
    fs::remove_all(dir);
    return 0;
}
