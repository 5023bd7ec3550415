// Download throughput and memory against the peer that matters: `curl -o FILE` from the same
// nginx on loopback into the same folder, in the same run. Then 100 MultipleTasks downloads of
// 1 MiB each, five at a time, all verified. Frames run uncapped (no wait between them).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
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

long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

void WriteBig(const fs::path& path, size_t mib, uint32_t seed) {
    std::vector<char> block(1 << 20);
    uint32_t x = seed;
    std::ofstream out(path, std::ios::binary);
    for (size_t m = 0; m < mib; ++m) {
        for (auto& c : block) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

double CurlSeconds(const std::string& url, const fs::path& out) {
    auto t0 = Clock::now();
    std::string cmd = "curl -s -o '" + out.string() + "' '" + url + "'";
    if (std::system(cmd.c_str()) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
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
    for (int i = 0; i < 100; ++i) WriteBig(site / ("m" + std::to_string(i) + ".bin"), 1, 1000 + i);
    rk::test::NginxServer nginx(site);

    rk::engine::Engine::Options options;
    options.paths.writableDataPath = data.string();
    options.paths.packageDataPath = data.string();
    options.paths.appDataPath = data.string();
    options.virtualClock = true;
    rk::engine::Engine engine(options);
    auto* root = rk::engine::SceneObject::Create("Root");
    root->AddComponent<rk::CoroutineHelper>();
    root->AddComponent<rk::TimerManager>();
    rk::AsyncTaskManager::Setup();

    // 1. one 512 MiB file, best of three rounds each, alternating.
    const std::string url = nginx.Url("big.bin");
    double best = 1e9, bestCurl = 1e9;
    long rssBefore = StatusKiB("VmRSS:");
    long frames = 0;
    for (int round = 0; round < 3; ++round) {
        fs::remove(data / "curl.bin");
        double c = CurlSeconds(url, data / "curl.bin");
        if (c > 0 && c < bestCurl) bestCurl = c;
        fs::remove(data / "curl.bin");

        fs::remove(data / "big.bin");
        auto d = std::make_shared<DownloadData>(url, (data / "big.bin").string());
        bool ok = false, failed = false;
        d->onOneSuccess = [&](DataPtr) { ok = true; };
        d->onOneFailure = [&](std::string m, std::string, DownLoadErrorState, DataPtr) {
            std::fprintf(stderr, "download failed: %s\n", m.c_str());
            failed = true;
        };
        auto t0 = Clock::now();
        DownloadManager::AddDownloadQueue(d);
        while (!ok && !failed) {
            engine.Frame();
            ++frames;
        }
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (failed || fs::file_size(data / "big.bin") != kBigMiB << 20) {
            std::printf("download of the big file FAILED\n");
            return 1;
        }
        if (s < best) best = s;
        fs::remove(data / "big.bin");
    }
    // For context only: the same transfer with nothing written.
    double nullBest = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto t0 = Clock::now();
        if (std::system(("curl -s -o /dev/null '" + url + "'").c_str()) == 0)
            nullBest = std::min(nullBest, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::printf("(context: curl -o /dev/null %.0f MiB/s)\n", kBigMiB / nullBest);
    long peakGrowthKiB = StatusKiB("VmHWM:") - rssBefore;
    double mbps = kBigMiB / best, curlMbps = kBigMiB / bestCurl;
    std::printf(
        "512 MiB from nginx: Download %.0f MiB/s (%.3f s), curl -o %.0f MiB/s (%.3f s): "
        "ratio %.2fx (goal >= 0.8x)\n",
        mbps, best, curlMbps, bestCurl, mbps / curlMbps);
    std::printf("peak RSS growth during the downloads: %.1f MiB (goal < 64 MiB); %ld frames\n",
                peakGrowthKiB / 1024.0, frames);

    // 2. 100 MultipleTasks of 1 MiB, five at a time, verified.
    std::vector<DataPtr> tasks;
    int succeeded = 0, failedCount = 0;
    size_t maxRunning = 0;
    for (int i = 0; i < 100; ++i) {
        std::string name = "m" + std::to_string(i) + ".bin";
        auto d = std::make_shared<DownloadData>(nginx.Url(name), (data / "multi" / name).string());
        d->downLoadState = DownLoadState::MultipleTasks;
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
        maxRunning = std::max(maxRunning, multi.m_downloadingList.size());
        engine.Frame();
    }
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("100 MultipleTasks x 1 MiB: %d verified, %d failed, at most %zu running, %.3f s\n",
                succeeded, failedCount, maxRunning, s);
    engine.Shutdown();
    return (succeeded == 100 && maxRunning <= 5) ? 0 : 1;
}
