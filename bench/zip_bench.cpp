// Unpacking an archive of 2,000 compressible files of 64 KiB (made by zip, deflate level 6):
// DecompressZip and UnZip (worker with its 16 ms / 18 ms slices, frames uncapped) against
// `unzip -o -q` on the same archive, in the same run. Each round unpacks into a fresh folder;
// rounds are interleaved and the medians compared. Goals: DecompressZip at most 1.25x the wall
// time of unzip, UnZip at most 2.4x.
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

#include "core/CoroutineHelper.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "io/FileUtils.h"
#include "script/Callback.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 2000;
constexpr size_t kFileSize = 64 * 1024;

double Seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Text with some variety, so it deflates to about a quarter like real scripts and data do.
std::string Content(std::mt19937& rng) {
    static const char* words[] = {"local", "function", "return", "end", "if", "then", "reel",
                                  "spin",  "win",      "coins",  "=",   "(",  ")",    "\n"};
    std::string s;
    s.reserve(kFileSize);
    while (s.size() < kFileSize) {
        s += words[rng() % 14];
        s += ' ';
        if (rng() % 4 == 0) s += std::to_string(rng() % 100000);
    }
    s.resize(kFileSize);
    return s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    fs::path root = fs::temp_directory_path() / "reelkit-zip-bench";
    fs::remove_all(root);
    fs::create_directories(root / "src");
    std::mt19937 rng(7);
    for (int i = 0; i < kFiles; ++i) {
        fs::path p = root / "src" / ("d" + std::to_string(i % 20)) / ("f" + std::to_string(i));
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << Content(rng);
    }
    const fs::path archive = root / "bench.zip";
    std::string make = "cd '" + (root / "src").string() + "' && zip -q -r '" + archive.string() +
                       "' . >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        std::printf("zip bench: cannot make the archive with zip\n");
        return 1;
    }

    rk::engine::Log::SetStderr(false);
    rk::engine::Engine::Options o;
    o.virtualClock = false;
    rk::engine::Engine engine(o);
    auto* host = rk::engine::SceneObject::Create("Root")->AddComponent<rk::CoroutineHelper>();
    (void)host;

    const fs::path out = root / "out";
    auto fresh = [&] {
        fs::remove_all(out);
        ::sync();
    };
    auto unzipTool = [&] {
        std::string cmd = "unzip -o -q '" + archive.string() + "' -d '" + out.string() + "'";
        if (std::system(cmd.c_str()) != 0) std::printf("unzip failed\n");
    };
    auto decompress = [&] {
        if (!rk::FileUtils::DecompressZip(archive.string(), out.string(), ""))
            std::printf("DecompressZip failed\n");
    };
    long frames = 0;
    auto unzipAsync = [&] {
        bool done = false, ok = false;
        rk::FileUtils::UnZip(
            archive.string(), out.string(), nullptr, nullptr,
            [&](bool success, std::string) {
                done = true;
                ok = success;
            },
            "");
        while (!done) {
            engine.Frame();
            ++frames;
        }
        if (!ok) std::printf("UnZip failed\n");
    };

    // One warm-up of each, then interleaved rounds.
    for (const std::function<void()>& f :
         {std::function<void()>(unzipTool), std::function<void()>(decompress)}) {
        fresh();
        f();
    }
    std::vector<double> tool, sync, async;
    constexpr int kRounds = 5;
    for (int r = 0; r < kRounds; ++r) {
        fresh();
        tool.push_back(Seconds(unzipTool));
        fresh();
        sync.push_back(Seconds(decompress));
        fresh();
        async.push_back(Seconds(unzipAsync));
    }
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out)) files += e.is_regular_file();
    double t = Median(tool), s = Median(sync), a = Median(async);
    std::printf(
        "zip unpack of %d files x 64 KiB (%zu written, archive %.0f MiB, median of %d):\n"
        "  unzip -o %.3f s, DecompressZip %.3f s, UnZip %.3f s (%ld frames a run)\n"
        "  DecompressZip/unzip %.2fx (goal <= 1.25x), UnZip/unzip %.2fx (goal <= 2.4x)\n",
        kFiles, files, static_cast<double>(fs::file_size(archive)) / (1 << 20), kRounds, t, s, a,
        frames / kRounds, s / t, a / t);
    engine.Shutdown();
    fs::remove_all(root);
    return 0;
}
