// `reelpack encrypt` and `reelpack decrypt` of a 64 MiB file as whole processes, against the
// same work done by a libmcrypt program (bench/peers/mcrypt_cipher.cpp), in the same run:
// median of alternating rounds, both outputs compared byte for byte. The files live in a memory
// folder (/dev/shm) when there is one: on a shared machine the disk's write-back stalls both
// processes by whole seconds at random, which says nothing about either.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/AESManager.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Run(const std::string& cmd) {
    auto t0 = Clock::now();
    int rc = std::system(cmd.c_str());
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    return rc == 0 ? s : -1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

}  // namespace

int main() {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("reelkit-reelpack-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path plain = dir / "plain.bin";
    {
        std::vector<char> block(1 << 20);
        uint32_t x = 5;
        std::ofstream out(plain, std::ios::binary);
        for (int m = 0; m < 64; ++m) {
            for (auto& c : block) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    const std::string keyText = "reelpack-bench-key";
    const std::string key = rk::AESManager::KeyTextDigest(keyText);
    const std::string reelpack = RK_REELPACK, peer = RK_MCRYPT_PEER;
    auto q = [](const fs::path& p) { return "'" + p.string() + "'"; };

    constexpr int kRounds = 5;
    std::vector<double> ours[2], theirs[2];
    bool same = true;
    for (int round = 0; round < kRounds; ++round) {
        for (int dec = 0; dec < 2; ++dec) {
            const fs::path in = dec ? dir / "ours.enc" : plain;
            const fs::path peerIn = dec ? dir / "peer.enc" : plain;
            const fs::path out = dir / (dec ? "ours.dec" : "ours.enc");
            const fs::path peerOut = dir / (dec ? "peer.dec" : "peer.enc");
            const char* verb = dec ? "decrypt" : "encrypt";
            // Alternating which goes first, so neither always finds the cache warmer.
            auto mine = [&] {
                ours[dec].push_back(
                    Run(reelpack + " " + verb + " " + keyText + " " + q(in) + " " + q(out)));
            };
            auto peers = [&] {
                theirs[dec].push_back(Run(peer + (dec ? " dec " : " enc ") + key + " " + q(peerIn) +
                                          " " + q(peerOut)));
            };
            if (round % 2) {
                peers();
                mine();
            } else {
                mine();
                peers();
            }
            same &= SameFile(out, peerOut);
            if (dec) same &= SameFile(out, plain);
        }
    }
    bool failed = false;
    for (int dec = 0; dec < 2; ++dec)
        for (double s : ours[dec]) failed |= s < 0;
    for (int dec = 0; dec < 2; ++dec)
        for (double s : theirs[dec]) failed |= s < 0;
    fs::remove_all(dir);
    if (failed || !same) {
        std::printf("reelpack cipher bench FAILED (%s)\n",
                    failed ? "a process failed" : "outputs differ");
        return 1;
    }
    for (int dec = 0; dec < 2; ++dec) {
        double a = Median(ours[dec]), b = Median(theirs[dec]);
        std::printf(
            "reelpack %s 64 MiB: %.3f s, libmcrypt program %.3f s: %.2fx faster%s (median of %d, "
            "outputs identical, in %s)\n",
            dec ? "decrypt" : "encrypt", a, b, b / a, dec ? " (goal >= 4x)" : "", kRounds,
            base.c_str());
    }
    return 0;
}
