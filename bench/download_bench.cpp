// Download throughput and memory against the peer that matters: `curl -s -o FILE` from the same
// nginx on loopback into the same folder, in the same run. Frames are paced as the runner paces
// them by default (60 fps on the real clock: a frame, then sleep out the rest of its 1/60 s) and
// also uncapped (--fps 0); the median of alternating rounds is compared, and every file is checked
// byte for byte. Then 100 MultipleTasks downloads of 1 MiB each, five at a time, all verified.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/AsyncTask.h"
#include "core/CoroutineHelper.h"
#include "core/TimerManager.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "game/CommonUtils.h"
#include "io/DownloadManager.h"
#include "io/FileUtils.h"
#include "support/NginxServer.h"
#include "support/TestSupport.h"

namespace {

using namespace User::Http::Download;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Finds the first line that starts with the key and lets atol skip the blanks and stop at the
// unit, so "VmRSS:    5120 kB" gives 5120. The key must include its colon. Returns 0 when no line
// matches.
long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// Fills the file from a linear congruential generator, so the same seed gives the same bytes in
// each run. The state x carries over from block to block, so successive 1 MiB blocks don't simply
// repeat the first.
void WriteBig(const fs::path& path, size_t mib, uint32_t seed) {
    std::vector<char> block(1 << 20);
    uint32_t x = seed;
    std::ofstream out(path, std::ios::binary);
    for (size_t m = 0; m < mib; ++m) {
        for (auto& c : block) {
            x = x * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of a generator modulo 2^32 repeat after
            // very short periods.
            c = static_cast<char>(x >> 24);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// The time includes starting the shell and curl. A nonzero exit gives -1, but without --fail curl
// exits 0 on an HTTP error page too, so the caller must still compare the content. The single
// quotes require a path and URL without quotes of their own.
double CurlSeconds(const std::string& url, const fs::path& out) {
    auto t0 = Clock::now();
    std::string cmd = "curl -s -o '" + out.string() + "' '" + url + "'";
    if (std::system(cmd.c_str()) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Reads both files in step, 1 MiB at a time. The last read may be short, so the byte counts are
// compared before the data; equal counts of 0 mean both ended together. A missing download yields
// 0 bytes against the served file's 1 MiB and returns false.
bool SameContent(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 20), q(1 << 20);
    for (;;) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        if (x.gcount() != y.gcount()) return false;
        if (x.gcount() == 0) return true;
        if (!std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
    }
}

// Takes a copy, so the caller's order survives the sort. The list must not be empty; with 5 rounds
// the result is element 2, the true middle.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    rk::test::TempDir dir;
    const fs::path site = dir.Path() / "site";
    const fs::path data = dir.Path() / "data";
    fs::create_directories(site);
    fs::create_directories(data);
    constexpr size_t kBigMiB = 512;
    WriteBig(site / "big.bin", kBigMiB, 1);
    // Seeds 1000 to 1099 give each small file its own content, so a download saved under the wrong
    // name would not match.
    for (int i = 0; i < 100; ++i) WriteBig(site / ("m" + std::to_string(i) + ".bin"), 1, 1000 + i);
    rk::test::NginxServer nginx(site);

    rk::engine::Engine::Options options;
    options.paths.writableDataPath = data.string();
    options.paths.packageDataPath = data.string();
    options.paths.appDataPath = data.string();
    rk::engine::Engine engine(options);  // the real clock, as the runner without --fixed-dt
    auto* root = rk::engine::SceneObject::Create("Root");
    root->AddComponent<rk::CoroutineHelper>();
    root->AddComponent<rk::TimerManager>();
    rk::AsyncTaskManager::Setup();

    // One download of `url` into `target` with frames paced to `fps` (0 = uncapped); seconds, or
    // a negative value when it failed.
    auto download = [&](const std::string& url, const fs::path& target, double fps, long& frames) {
        auto d = std::make_shared<DownloadData>(url, target.string());
        // The callbacks hold these flags by reference, which works because the loop below does not
        // end until one of them is set. There is no timeout.
        bool ok = false, failed = false;
        d->onOneSuccess = [&](DataPtr) { ok = true; };
        d->onOneFailure = [&](std::string m, std::string, DownLoadErrorState, DataPtr) {
            std::fprintf(stderr, "download failed: %s\n", m.c_str());
            failed = true;
        };
        // 60 fps gives a budget of about 16.7 ms; 0 is handled apart to avoid dividing by zero and
        // turns the sleep off.
        const auto budget =
            fps > 0 ? std::chrono::duration<double>(1.0 / fps) : std::chrono::duration<double>(0);
        auto t0 = Clock::now();
        DownloadManager::AddDownloadQueue(d);
        while (!ok && !failed) {
            auto frameStart = Clock::now();
            engine.Frame();
            ++frames;
            if (budget.count() > 0) {
                auto spent = Clock::now() - frameStart;
                if (spent < budget) std::this_thread::sleep_for(budget - spent);
            }
        }
        // The frame that completes the download still sleeps out its budget before the loop checks
        // the flags, so a paced time can include up to one extra frame, about 16.7 ms at 60 fps.
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        return failed ? -1.0 : s;
    };

    // 1. one 512 MiB file: curl, 60 fps, uncapped, alternating which goes first; medians.
    const std::string url = nginx.Url("big.bin");
    constexpr int kRounds = 5;
    std::vector<double> curl, at60, uncapped;
    long rssBefore = StatusKiB("VmRSS:");
    long frames60 = 0, framesUncapped = 0;
    bool identical = true;
    for (int round = 0; round < kRounds; ++round) {
        auto runCurl = [&] {
            // Removing the old file first means a failed run can't pass the comparison on
            // leftovers; removing it afterwards keeps 512 MiB copies from piling up.
            fs::remove(data / "curl.bin");
            curl.push_back(CurlSeconds(url, data / "curl.bin"));
            identical &= SameContent(data / "curl.bin", site / "big.bin");
            fs::remove(data / "curl.bin");
        };
        auto runOurs = [&](double fps, std::vector<double>& into, long& frames) {
            fs::remove(data / "big.bin");
            into.push_back(download(url, data / "big.bin", fps, frames));
            identical &= SameContent(data / "big.bin", site / "big.bin");
            fs::remove(data / "big.bin");
        };
        if (round % 2) {
            runOurs(60, at60, frames60);
            runOurs(0, uncapped, framesUncapped);
            runCurl();
        } else {
            runCurl();
            runOurs(0, uncapped, framesUncapped);
            runOurs(60, at60, frames60);
        }
    }
    // VmHWM is the peak over the whole life of the process, so this is an upper bound on the
    // growth. It includes the 2 MiB of comparison buffers but not curl, which runs as a separate
    // process.
    long peakGrowthKiB = StatusKiB("VmHWM:") - rssBefore;
    // Failures are caught before the medians, since a -1 would sort to the front and shift the
    // middle.
    for (auto* v : {&curl, &at60, &uncapped})
        for (double s : *v)
            if (s < 0) {
                std::printf("download of the big file FAILED\n");
                return 1;
            }
    if (!identical) {
        std::printf("download of the big file FAILED: content differs from the served file\n");
        return 1;
    }
    // Both sides move the same bytes, so a ratio of times is a ratio of speeds: curl at 0.4 s
    // against 0.5 s here prints 0.80x. The goals are only printed and don't affect the exit code.
    const double c = Median(curl), f60 = Median(at60), f0 = Median(uncapped);
    std::printf("512 MiB from nginx, median of %d alternating rounds, every file byte-identical:\n",
                kRounds);
    std::printf("  curl -s -o FILE   %6.0f MiB/s (%.3f s)\n", kBigMiB / c, c);
    std::printf("  Download @60 fps  %6.0f MiB/s (%.3f s, %ld frames): %.2fx curl (goal >= 0.8x)\n",
                kBigMiB / f60, f60, frames60 / kRounds, c / f60);
    std::printf("  Download uncapped %6.0f MiB/s (%.3f s, %ld frames): %.2fx curl\n", kBigMiB / f0,
                f0, framesUncapped / kRounds, c / f0);
    std::printf("  peak RSS growth during the downloads: %.1f MiB (goal <= 64 MiB)\n",
                peakGrowthKiB / 1024.0);

    // 2. 100 MultipleTasks of 1 MiB, five at a time, verified.
    std::vector<DataPtr> tasks;
    int succeeded = 0, failedCount = 0;
    size_t maxRunning = 0;
    for (int i = 0; i < 100; ++i) {
        std::string name = "m" + std::to_string(i) + ".bin";
        auto d = std::make_shared<DownloadData>(nginx.Url(name), (data / "multi" / name).string());
        d->downLoadState = DownLoadState::MultipleTasks;
        // The digest is computed from the served file itself, so it is independent of what arrives
        // over the network.
        d->fileMd5 = rk::FileUtils::GetMD5HashFromFile((site / name).string()).value_or("");
        d->onOneSuccess = [&](DataPtr) { ++succeeded; };
        d->onOneFailure = [&](std::string, std::string, DownLoadErrorState, DataPtr) {
            ++failedCount;
        };
        tasks.push_back(d);
    }
    auto t0 = Clock::now();
    for (auto& d : tasks) DownloadManager::AddDownloadQueue(d);
    auto& multi = *DownloadManager::Get().m_downloadMultipleTask;
    while (succeeded + failedCount < 100) {
        // Sampled once before each frame, so a rise and fall within a single frame goes unseen.
        maxRunning = std::max(maxRunning, multi.m_downloadingList.size());
        engine.Frame();
    }
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("100 MultipleTasks x 1 MiB: %d verified, %d failed, at most %zu running, %.3f s\n",
                succeeded, failedCount, maxRunning, s);
    engine.Shutdown();
    // A failed task leaves succeeded below 100, so failures need no test of their own here.
    return (succeeded == 100 && maxRunning <= 5) ? 0 : 1;
}
