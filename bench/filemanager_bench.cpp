// Whole-file reads as users get them, in the same run as their peers:
// - FileManager::ReadAllBytes of a 256 MiB file against a plain read of the file's size into a
//   fresh buffer (open, fstat, new[] of that size, read), median of alternating rounds;
// - FileManager::ReadStreamingAssets of 256 MiB over http from nginx on loopback: the process's
//   CPU time against the wall time of the call (the wait must not spin).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "io/FileManager.h"
#include "support/NginxServer.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void WriteBig(const fs::path& path, size_t mib) {
    std::vector<char> block(1 << 20);
    uint32_t x = 3;
    std::ofstream out(path, std::ios::binary);
    for (size_t m = 0; m < mib; ++m) {
        for (auto& c : block) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The peer: what reading a file of known size costs at least.
std::unique_ptr<uint8_t[]> PlainRead(const std::string& path, size_t& size) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    ::fstat(fd, &st);
    size = static_cast<size_t>(st.st_size);
    std::unique_ptr<uint8_t[]> buf(new uint8_t[size]);
    size_t have = 0;
    while (have < size) {
        ssize_t n = ::read(fd, buf.get() + have, size - have);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    size = have;
    return buf;
}

}  // namespace

int main() {
    rk::test::TempDir dir;
    constexpr size_t kMiB = 256;
    const fs::path big = dir.Path() / "big.bin";
    WriteBig(big, kMiB);
    int status = 0;

    // 1. ReadAllBytes against the plain read.
    constexpr int kRounds = 11;
    std::vector<double> ours, plain;
    bool same = true;
    for (int round = 0; round < kRounds; ++round) {
        auto mine = [&] {
            auto t0 = Clock::now();
            auto rec = rk::FileManager::ReadAllBytes(big.string());
            ours.push_back(Seconds(t0));
            same &= rec && rec->state && rec->Bytes() && rec->Bytes()->size() == kMiB << 20;
        };
        auto peer = [&] {
            auto t0 = Clock::now();
            size_t size = 0;
            auto buf = PlainRead(big.string(), size);
            plain.push_back(Seconds(t0));
            same &= buf && size == kMiB << 20;
        };
        if (round % 2) {
            peer();
            mine();
        } else {
            mine();
            peer();
        }
    }
    {
        size_t size = 0;
        auto buf = PlainRead(big.string(), size);
        auto rec = rk::FileManager::ReadAllBytes(big.string());
        same &= rec && rec->Bytes() && std::memcmp(rec->Bytes()->data(), buf.get(), size) == 0;
    }
    if (!same) {
        std::printf("ReadAllBytes FAILED: wrong content\n");
        status = 1;
    }
    const double a = Median(ours), b = Median(plain);
    std::printf(
        "ReadAllBytes 256 MiB: %.1f ms, plain read of the size into a fresh buffer %.1f ms: "
        "%.2fx the plain read (goal <= 1.1x; median of %d)\n",
        a * 1e3, b * 1e3, a / b, kRounds);

    // 2. ReadStreamingAssets over http: CPU against wall time.
    rk::test::NginxServer nginx(dir.Path());
    std::vector<double> walls, cpus;
    for (int round = 0; round < 3; ++round) {
        double cpu0 = CpuSeconds();
        auto t0 = Clock::now();
        auto rec = rk::FileManager::ReadStreamingAssets(nginx.Url("big.bin"));
        walls.push_back(Seconds(t0));
        cpus.push_back(CpuSeconds() - cpu0);
        if (!rec || !rec->state || !rec->Bytes() || rec->Bytes()->size() != kMiB << 20) {
            std::printf("ReadStreamingAssets over http FAILED\n");
            status = 1;
            break;
        }
    }
    const double wall = Median(walls), cpu = Median(cpus);
    std::printf(
        "ReadStreamingAssets 256 MiB over http: wall %.3f s, CPU %.3f s: CPU %.2fx wall "
        "(goal <= 1.2x; median of %zu)\n",
        wall, cpu, cpu / wall, walls.size());
    return status;
}
