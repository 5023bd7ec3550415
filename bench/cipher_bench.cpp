// Cipher and script-package throughput against their peers, measured in one run:
// - AESManager.Decrypt (hardware path when present, and the portable tables alone) vs libmcrypt's
//   "rijndael-256" in ECB mode on the same 1 MiB (goal: >= 2x; the hardware path >= 4x);
// - loading a script package of 2,000 scripts totalling 8 MiB (read the file, parse, decrypt each
//   entry into a name -> bytes map) vs reading a file of the same size and decrypting it as one
//   blob (goal: at most 1.3x the time).
// The decrypt ratios (of medians of 5 repetitions) are printed after the table. The package ratio
// is taken round by round, the two loads alternating, through the framework's own package
// manager, and its median is printed: a shared machine's drift then hits both sides alike.
#include <benchmark/benchmark.h>
#include <mcrypt.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_main.h"
#include "assets/KVPackageManagerEX.h"
#include "assets/PackageFormat.h"
#include "base/AESManager.h"
#include "base/Rijndael256.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// One key text for everything here: the test data is encrypted with it, and each decrypting side
// must use it or the digest made from it.
const std::string kKeyText = "mbtrwqkbv29hyk4076c3xp8291q#$#$)KPOOTLA";

// The same seed and length give the same bytes, so runs are repeatable.
Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// The raw ciphers take key bytes rather than text, so they get the digest of the key text. Both
// users below read 32 bytes from it.
Bytes KeyBytes() {
    const std::string d = rk::AESManager::KeyTextDigest(kKeyText);
    return Bytes(d.begin(), d.end());
}

// Encrypted once and shared by the three decrypt benchmarks. The plaintext is one byte short of 1
// MiB, which leaves 31 bytes in its last 32-byte block.
const Bytes& Cipher1MiB() {
    static const Bytes enc = rk::AESManager::Encrypt(kKeyText, Random((1 << 20) - 1, 1));
    return enc;
}

// Measures the whole call as an application makes it, with the key text passed in and a new result
// buffer returned each time.
void BM_AESManagerDecrypt(benchmark::State& state) {
    const Bytes& enc = Cipher1MiB();
    for (auto _ : state) {
        auto plain = rk::AESManager::Decrypt(kKeyText, enc);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * enc.size()));
}

// Forces the table code even where hardware support exists. The cipher object and output buffer
// are made before the loop, so just the block decryption is timed.
void BM_PortableDecrypt(benchmark::State& state) {
    const Bytes& enc = Cipher1MiB();
    const Bytes key = KeyBytes();
    rk::Rijndael256 cipher(std::span<const uint8_t, 32>(key.data(), 32));
    Bytes out(enc.size());
    for (auto _ : state) {
        // The length is given in blocks of 32 bytes: 1,048,576 bytes are 32,768 blocks.
        cipher.DecryptBlocks(enc.data(), out.data(), enc.size() / 32,
                             rk::Rijndael256::Impl::Portable);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * enc.size()));
}

void BM_McryptDecrypt(benchmark::State& state) {
    // A copy, because libmcrypt decrypts in place and the shared ciphertext must stay intact for
    // the other benchmarks.
    Bytes buf = Cipher1MiB();
    Bytes key = KeyBytes();
    MCRYPT td = mcrypt_module_open(const_cast<char*>("rijndael-256"), nullptr,
                                   const_cast<char*>("ecb"), nullptr);
    if (td == MCRYPT_FAILED || mcrypt_generic_init(td, key.data(), 32, nullptr) < 0) {
        state.SkipWithError("libmcrypt rijndael-256 unavailable");
        return;
    }
    for (auto _ : state) {
        // From the second iteration on, the input is the previous output. The content no longer
        // means anything, but the number of blocks stays the same, and that is what is measured.
        mdecrypt_generic(td, buf.data(), static_cast<int>(buf.size()));
        benchmark::DoNotOptimize(buf.data());
    }
    mcrypt_generic_deinit(td);
    mcrypt_module_close(td);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.size()));
}

// The package and the blob of the same size, written once to the temp folder.
struct PackageFiles {
    fs::path package, blob;
    // Sizes the scripts first, then encrypts each one separately for the package and the same
    // total as one piece for the blob, so both loads decrypt equally much plaintext.
    PackageFiles() {
        const fs::path dir =
            fs::temp_directory_path() / ("reelkit-cipher-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        package = dir / "unpack_lua.txt";
        blob = dir / "blob.bin";
        // 2,000 scripts of 1 to 7 KiB, scaled to 8 MiB in total.
        constexpr size_t kScripts = 2000, kTotal = 8u << 20;
        std::mt19937 rng(42);
        std::vector<size_t> sizes(kScripts);
        size_t sum = 0;
        for (auto& s : sizes) sum += (s = 1024 + rng() % 6144);
        size_t used = 0;
        for (size_t i = 0; i < kScripts; ++i) {
            // Scales in proportion and rounds down; the last script takes what is left, so the
            // total is exactly 8,388,608 bytes. If the raw sizes summed to 8,192,000, a script of
            // 4,096 bytes would become 4,194. Rounding down also keeps `used` below kTotal, so the
            // final subtraction cannot wrap.
            sizes[i] = i + 1 < kScripts ? sizes[i] * kTotal / sum : kTotal - used;
            used += sizes[i];
        }
        std::vector<std::string> names;
        std::vector<Bytes> encrypted;
        for (size_t i = 0; i < kScripts; ++i) {
            names.push_back("game.module" + std::to_string(i) + ".script");
            // The index is the seed, so each script has its own content.
            encrypted.push_back(rk::AESManager::Encrypt(kKeyText, Random(sizes[i], uint32_t(i))));
        }
        std::vector<rk::ScriptPackageInput> in;
        for (size_t i = 0; i < kScripts; ++i) in.push_back({names[i], encrypted[i]});
        Write(package, rk::WriteScriptPackage(in));
        Write(blob, rk::AESManager::Encrypt(kKeyText, Random(kTotal, 7)));
    }
    // Runs at program exit, since the one instance is a static in Files(). The error_code form
    // keeps a failed removal from throwing out of the destructor.
    ~PackageFiles() {
        std::error_code ec;
        fs::remove_all(package.parent_path(), ec);
    }
    static void Write(const fs::path& p, const Bytes& b) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
};

const PackageFiles& Files() {
    static const PackageFiles f;
    return f;
}

// Sizes the buffer from the file first and fills it with one read, so both loads are timed with
// the same way of reading.
Bytes Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    Bytes b(fs::file_size(p));
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return b;
}

// Does the package load by hand: parse the entries, then decrypt each from its offset and length
// in the file's bytes. Reading the file and building and destroying the map are part of the
// measured time.
void BM_LoadScriptPackage(benchmark::State& state) {
    const fs::path& path = Files().package;
    size_t entries = 0;
    for (auto _ : state) {
        const Bytes data = Read(path);
        const rk::ScriptPackageRead r = rk::ReadScriptPackage(data);
        std::unordered_map<std::string, Bytes> luaData;
        // Reserving up front avoids rehashing while the entries are added.
        luaData.reserve(r.entries.size());
        for (const auto& e : r.entries)
            luaData[e.name] = rk::AESManager::Decrypt(
                kKeyText, data, static_cast<int32_t>(e.offset), static_cast<int32_t>(e.length));
        entries = luaData.size();
        benchmark::DoNotOptimize(luaData);
    }
    // Equal names would share one map slot, so a count of 2,000 also shows that the names are
    // distinct.
    if (entries != 2000) state.SkipWithError("package did not load whole");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
}

void BM_ReadAndDecryptOneBlob(benchmark::State& state) {
    const fs::path& path = Files().blob;
    for (auto _ : state) {
        const Bytes data = Read(path);
        auto plain = rk::AESManager::Decrypt(kKeyText, data);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
}

// Handed from the benchmark to the closing lines in main. It stays 0 when that benchmark was
// filtered out.
double g_packageRatio = 0;

void BM_PackageLoadVsBlobInterleaved(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto& kv = rk::KVPackageManagerEX::Instance();
    // LoadLua receives just the package bytes, so the key is put in place before the first load.
    rk::KVPackageManagerEX::KEY = kKeyText;
    std::vector<double> ratios;
    for (auto _ : state) {
        double package = 0, blob = 0;
        for (int order = 0; order < 2; ++order) {
            // True when this pass loads the package. Round 0 runs package then blob, round 1 blob
            // then package, and so on, so neither side benefits from a fixed position.
            bool packageFirst = (ratios.size() + order) % 2 == 0;
            if (packageFirst) kv.Clear();  // the previous round's table goes untimed
            auto start = Clock::now();
            if (packageFirst) {
                const Bytes data = Read(Files().package);
                kv.LoadLua(&data);
                package = std::chrono::duration<double>(Clock::now() - start).count();
            } else {
                const Bytes data = Read(Files().blob);
                auto plain = rk::AESManager::Decrypt(kKeyText, data);
                benchmark::DoNotOptimize(plain.data());
                blob = std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        // Taken within one round: 13 ms for the package and 10 ms for the blob give 1.3. Its size
        // also serves as the round number above.
        ratios.push_back(package / blob);
    }
    // Looks at the table left by the last round, so it has to come before Clear().
    if (rk::KVPackageManagerEX::luaData.size() != 2000)
        state.SkipWithError("package did not load whole");
    kv.Clear();
    std::sort(ratios.begin(), ratios.end());
    // The middle of the sorted ratios: with the 41 iterations set at registration this is index
    // 20, with twenty values on either side.
    g_packageRatio = ratios[ratios.size() / 2];
    state.counters["ratio"] = g_packageRatio;
}

// The repetitions are what make the reporter receive a "median" run; without them the ratio lines
// would find no time and print 0.00x.
BENCHMARK(BM_AESManagerDecrypt)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PortableDecrypt)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_McryptDecrypt)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadScriptPackage)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadAndDecryptOneBlob)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PackageLoadVsBlobInterleaved)->Unit(benchmark::kMillisecond)->Iterations(41);

// Keeps each benchmark's time per iteration for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    // Keeps just the median aggregates, under the bare function name that main looks up, then
    // passes all runs on so that the normal table still appears.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate &&
                r.aggregate_name == "median")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return rk::bench::RunBenchmarks(
        argc, argv,
        [&] {
            // Returns 0 for a benchmark with no stored median, for example one excluded by a
            // filter.
            auto t = [&](const char* n) {
                auto it = reporter.times.find(n);
                return it == reporter.times.end() ? 0.0 : it->second;
            };
            // Gives 0 when either time is absent, which avoids dividing by zero and shows up as
            // 0.00x.
            auto ratio = [](double num, double den) {
                return den > 0 && num > 0 ? num / den : 0.0;
            };
            // Throughput is the inverse of time, so libmcrypt's time goes on top: 4,000 us against
            // 1,000 us prints 4.00x.
            std::printf(
                "ratio: AESManager.Decrypt (%s) / libmcrypt throughput: %.2fx (goal >= 2x, 4x "
                "with the hardware path)\n",
                rk::Rijndael256::HardwareAvailable() ? "hardware" : "portable",
                ratio(t("BM_McryptDecrypt"), t("BM_AESManagerDecrypt")));
            std::printf("ratio: portable tables / libmcrypt throughput: %.2fx (goal >= 2x)\n",
                        ratio(t("BM_McryptDecrypt"), t("BM_PortableDecrypt")));
            std::printf("ratio: package load / one-blob read+decrypt time: %.2fx (goal <= 1.3x)\n",
                        g_packageRatio);
        },
        &reporter);
}
