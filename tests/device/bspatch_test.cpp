// Binary patches made by Debian's bsdiff and applied through NativeCenter and libbspatch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Bspatch.h"
#include "engine/Engine.h"
#include "engine/Settings.h"
#include "sdk/NativeCenter.h"
#include "support/TestSupport.h"

namespace rk::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The shell command that runs bsdiff OLD NEW PATCH, the real peer.
std::string BsdiffCommand(const fs::path& o, const fs::path& n, const fs::path& p) {
    return std::string("'") + RK_BSDIFF + "' '" + o.string() + "' '" + n.string() + "' '" +
           p.string() + "'";
}

// A header offset as the format stores it: 8 bytes little-endian magnitude, sign in the top bit.
void PutOffset(Bytes& p, size_t at, int64_t v) {
    uint64_t m = static_cast<uint64_t>(v < 0 ? -v : v);
    for (int i = 0; i < 8; ++i) p[at + i] = static_cast<uint8_t>(m >> (8 * i));
    if (v < 0) p[at + 7] |= 0x80;
}

// Pseudo-random but fixed bytes: compressible enough to look like a real asset.
Bytes Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng() % 64);
    return b;
}

class PatchTest : public ::testing::Test {
protected:
    PatchTest() { setenv("REELKIT_BSPATCHLIBRARY", RK_BSPATCH_LIBRARY, 1); }
    ~PatchTest() override { unsetenv("REELKIT_BSPATCHLIBRARY"); }

    // bsdiff OLD NEW PATCH, the real peer.
    fs::path MakePatch(const Bytes& oldData, const Bytes& newData, const std::string& name) {
        const fs::path o = dir.Path() / (name + ".old");
        const fs::path n = dir.Path() / (name + ".new");
        const fs::path p = dir.Path() / (name + ".patch");
        WriteBytes(o, oldData);
        WriteBytes(n, newData);
        const std::string cmd = BsdiffCommand(o, n, p);
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return p;
    }

    TempDir dir;
    LogCapture log;
    engine::Engine engine;
};

// Runs first in the file: once the library is open it stays open.
TEST_F(PatchTest, AMissingLibraryIsALoadErrorToTheCaller) {
    if (NativeCenter::PatchLibraryLoaded()) GTEST_SKIP() << "library already open in this process";
    setenv("REELKIT_BSPATCHLIBRARY", (dir.Path() / "nowhere" / "libbspatch.so").c_str(), 1);
    EXPECT_THROW(NativeCenter::StartPatch(std::vector<std::string>{"bspatch"}), std::exception);
    EXPECT_FALSE(NativeCenter::PatchLibraryLoaded());
}

// Also before the library is open: a library without the entry point is a load error too, and
// the lookup is tried again on the next call.
TEST_F(PatchTest, ALibraryWithoutTheEntryPointIsALoadErrorNamingIt) {
    if (NativeCenter::PatchLibraryLoaded()) GTEST_SKIP() << "library already open in this process";
    setenv("REELKIT_BSPATCHLIBRARY", "libbz2.so.1.0", 1);
    try {
        NativeCenter::StartPatch(std::vector<std::string>{"bspatch"});
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("StartPatch"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(NativeCenter::PatchLibraryLoaded());
    setenv("REELKIT_BSPATCHLIBRARY", RK_BSPATCH_LIBRARY, 1);
    EXPECT_EQ(NativeCenter::StartPatch(std::nullopt), 1);
    EXPECT_TRUE(NativeCenter::PatchLibraryLoaded());
}

TEST_F(PatchTest, PatchesFromBsdiffRebuildTheNewFileByteForByte) {
    Bytes big = Noise(48 * 1024, 1);
    Bytes edited = big;
    for (size_t i = 1000; i < edited.size(); i += 4099) edited[i] ^= 0x5a;  // scattered edits
    edited.insert(edited.begin() + 20000, 3000, 7);                         // an insertion
    edited.erase(edited.begin() + 30000, edited.begin() + 31000);           // a deletion
    Bytes grown = big;
    Bytes tail = Noise(5000, 2);
    grown.insert(grown.end(), tail.begin(), tail.end());
    const struct {
        const char* name;
        Bytes oldData;
        Bytes newData;
    } cases[] = {
        {"edited", big, edited},
        {"same", big, big},
        // bsdiff cannot read an empty file: one byte is the least
        {"from-one-byte", {5}, Noise(3000, 3)},
        {"to-one-byte", Noise(3000, 4), {5}},
        {"unrelated", Noise(4000, 5), Noise(6000, 6)},
        {"grown", big, grown},
        {"shrunk", big, Bytes(big.begin(), big.begin() + 777)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path patch = MakePatch(c.oldData, c.newData, c.name);
        const fs::path out = dir.Path() / (std::string(c.name) + ".out");
        EXPECT_EQ(NativeCenter::PatchFile((dir.Path() / (std::string(c.name) + ".old")).string(),
                                          patch.string(), out.string()),
                  0);
        EXPECT_EQ(ReadBytes(out), c.newData);
    }
    EXPECT_TRUE(NativeCenter::PatchLibraryLoaded());
}

TEST_F(PatchTest, TheOutputFolderIsMadeAndAnOldOutputReplaced) {
    const Bytes oldData = Noise(10000, 7);
    Bytes newData = oldData;
    newData[5000] = 99;
    const fs::path patch = MakePatch(oldData, newData, "a");
    const fs::path deep = dir.Path() / "x" / "y" / "out.bin";
    EXPECT_EQ(
        NativeCenter::PatchFile((dir.Path() / "a.old").string(), patch.string(), deep.string()), 0);
    EXPECT_EQ(ReadBytes(deep), newData);

    WriteFile(deep, std::string(50000, 'z'));  // a longer stale output
    EXPECT_EQ(
        NativeCenter::PatchFile((dir.Path() / "a.old").string(), patch.string(), deep.string()), 0);
    EXPECT_EQ(ReadBytes(deep), newData);
}

TEST_F(PatchTest, ArgumentVectorsReachTheNativeRoutine) {
    const Bytes oldData = Noise(2000, 8);
    const fs::path patch = MakePatch(oldData, Noise(2100, 9), "v");
    const fs::path out = dir.Path() / "v.out";
    // bspatch's own argument order: program, old, new, patch.
    EXPECT_EQ(NativeCenter::StartPatch(std::vector<std::string>{
                  "bspatch", (dir.Path() / "v.old").string(), out.string(), patch.string()}),
              0);
    EXPECT_EQ(ReadBytes(out), Noise(2100, 9));
    EXPECT_EQ(NativeCenter::StartPatch(std::nullopt), 1);  // a null vector
    EXPECT_EQ(NativeCenter::StartPatch(std::vector<std::string>{"bspatch", "a"}), 1);
    EXPECT_EQ(NativeCenter::StartPatch(std::vector<std::string>{}), 1);
}

TEST_F(PatchTest, MissingInputsGiveANonZeroResultAndNoOutput) {
    const Bytes oldData = Noise(2000, 10);
    const fs::path patch = MakePatch(oldData, Noise(2000, 11), "m");
    const fs::path out = dir.Path() / "m.out";
    EXPECT_NE(
        NativeCenter::PatchFile((dir.Path() / "none.old").string(), patch.string(), out.string()),
        0);
    EXPECT_NE(NativeCenter::PatchFile((dir.Path() / "m.old").string(),
                                      (dir.Path() / "none.patch").string(), out.string()),
              0);
    EXPECT_FALSE(fs::exists(out));
}

// The output may be the old file or the patch: it is replaced only once the new file is whole, and
// a patch that fails leaves it as it was.
TEST_F(PatchTest, PatchingInPlaceKeepsTheInputUntilTheNewFileIsWhole) {
    const Bytes oldData = Noise(12000, 20);
    Bytes newData = oldData;
    newData.insert(newData.begin() + 600, 700, 3);
    const fs::path patch = MakePatch(oldData, newData, "ip");
    const fs::path old = dir.Path() / "ip.old";
    const Bytes patchBytes = ReadBytes(patch);

    const fs::path bad = dir.Path() / "ip.bad";
    WriteBytes(bad, Bytes(patchBytes.begin(), patchBytes.end() - 1));
    EXPECT_EQ(NativeCenter::PatchFile(old.string(), bad.string(), old.string()), 3);
    EXPECT_EQ(ReadBytes(old), oldData);

    EXPECT_EQ(NativeCenter::PatchFile(old.string(), patch.string(), old.string()), 0);
    EXPECT_EQ(ReadBytes(old), newData);

    const fs::path copy = dir.Path() / "ip.copy";
    WriteBytes(copy, oldData);
    EXPECT_EQ(NativeCenter::PatchFile(copy.string(), patch.string(), patch.string()), 0);
    EXPECT_EQ(ReadBytes(patch), newData);
    EXPECT_FALSE(fs::exists(dir.Path() / "ip.old.patching"));
}

TEST_F(PatchTest, AFailedWriteLeavesNoFileBehind) {
    const Bytes oldData = Noise(3000, 21);
    const fs::path patch = MakePatch(oldData, Noise(3100, 22), "w");
    const fs::path target = dir.Path() / "w.dir";  // a folder cannot become the new file
    fs::create_directory(target);
    EXPECT_EQ(NativeCenter::StartPatch(std::vector<std::string>{
                  "bspatch", (dir.Path() / "w.old").string(), target.string(), patch.string()}),
              4);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_FALSE(fs::exists(dir.Path() / "w.dir.patching"));
}

// A patch of a few hundred bytes can claim and carry gigabytes of zeros: a size over the limit is
// refused from the header alone (5), before any block is decoded (a damaged block would be 3).
TEST_F(PatchTest, ANewSizeOverTheLimitIsRefusedFromTheHeader) {
    const fs::path old = dir.Path() / "b.old";
    WriteBytes(old, Bytes{1, 2, 3});
    const struct {
        const char* name;
        int64_t claimed;
        int result;
    } cases[] = {
        {"just over", native::kMaxNewFileSize + 1, 5},
        {"a terabyte", int64_t{1} << 40, 5},
        {"at the limit, no data", native::kMaxNewFileSize, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes header = {'B', 'S', 'D', 'I', 'F', 'F', '4', '0'};
        header.resize(32 + 16, 0);
        PutOffset(header, 24, c.claimed);
        const fs::path p = dir.Path() / "b.patch";
        WriteBytes(p, header);
        const fs::path out = dir.Path() / "b.out";
        EXPECT_EQ(NativeCenter::PatchFile(old.string(), p.string(), out.string()), c.result);
        EXPECT_FALSE(fs::exists(out));
    }
}

// Damaged patches: each corruption of a real patch is refused, nothing is written, nothing
// crashes (the sanitizer builds check the "no read or write outside" part).
TEST_F(PatchTest, DamagedPatchesAreRefused) {
    const Bytes oldData = Noise(20000, 12);
    Bytes newData = oldData;
    newData.insert(newData.begin() + 100, 500, 1);
    const fs::path good = MakePatch(oldData, newData, "d");
    const Bytes patch = ReadBytes(good);
    ASSERT_GT(patch.size(), 40u);
    ASSERT_EQ(std::string(patch.begin(), patch.begin() + 8), "BSDIFF40");

    auto setOff = [](Bytes p, size_t at, int64_t v) {
        PutOffset(p, at, v);
        return p;
    };
    auto truncated = [&](size_t n) { return Bytes(patch.begin(), patch.begin() + n); };
    auto flipped = [&](size_t at) {
        Bytes p = patch;
        p[at] ^= 0xff;
        return p;
    };
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"magic only", truncated(8)},
        {"header cut", truncated(31)},
        {"header only", truncated(32)},
        {"half", truncated(patch.size() / 2)},
        {"last byte gone", truncated(patch.size() - 1)},
        {"bad magic", flipped(3)},
        {"negative control length", setOff(patch, 8, -5)},
        {"control length past the end", setOff(patch, 8, 1 << 30)},
        {"negative difference length", setOff(patch, 16, -1)},
        {"difference length past the end", setOff(patch, 16, static_cast<int64_t>(patch.size()))},
        {"negative new size", setOff(patch, 24, -1)},
        {"new size too large", setOff(patch, 24, static_cast<int64_t>(newData.size()) + 1)},
        {"new size too small", setOff(patch, 24, static_cast<int64_t>(newData.size()) - 1)},
        {"huge new size", setOff(patch, 24, INT64_MAX)},
        {"control block damaged", flipped(32 + 12)},
        {"difference block damaged", flipped(32 + static_cast<size_t>(patch[8]) + 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir.Path() / "bad.patch";
        const fs::path out = dir.Path() / "bad.out";
        WriteBytes(p, c.bytes);
        EXPECT_NE(
            NativeCenter::PatchFile((dir.Path() / "d.old").string(), p.string(), out.string()), 0);
        EXPECT_FALSE(fs::exists(out));
    }
}

// The applier itself against random damage: every result is an error code or a full output of
// the size the header claims; never more.
TEST(PatchApplier, RandomDamageNeverOverrunsTheClaimedSize) {
    TempDir dir;
    const Bytes oldData = Noise(8000, 13);
    Bytes newData = oldData;
    newData.insert(newData.begin() + 4000, 300, 9);
    WriteBytes(dir.Path() / "o", oldData);
    WriteBytes(dir.Path() / "n", newData);
    const std::string cmd = BsdiffCommand(dir.Path() / "o", dir.Path() / "n", dir.Path() / "p");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const Bytes patch = ReadBytes(dir.Path() / "p");

    Bytes out;
    ASSERT_EQ(native::ApplyPatch(oldData, patch, out), native::PatchResult::Ok);
    ASSERT_EQ(out, newData);

    std::mt19937 rng(42);
    for (int round = 0; round < 400; ++round) {
        Bytes p = patch;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) p[rng() % p.size()] = static_cast<uint8_t>(rng());
        if (rng() % 4 == 0) p.resize(rng() % p.size());
        const auto r = native::ApplyPatch(oldData, p, out, 1 << 20);
        if (r == native::PatchResult::Ok) {
            ASSERT_GE(p.size(), 32u);
            int64_t claimed = 0;
            for (int i = 6; i >= 0; --i) claimed = (claimed << 8) | p[24 + i];
            claimed |= static_cast<int64_t>(p[31] & 0x7f) << 56;
            EXPECT_EQ(static_cast<int64_t>(out.size()), claimed) << "round " << round;
        }
    }
}

// Regression: a bzip2 block that failed to decode kept its decoder's buffers (a leak the
// sanitizer build reports). The input is the fuzzer's: two length bytes, the old file, the patch.
TEST(PatchApplier, ADamagedBlockFreesItsDecoder) {
    const Bytes input =
        ReadBytes(fs::path(RK_TEST_SOURCE_DIR) / "../fuzz/seeds/bspatch/damaged-block-leak");
    ASSERT_GT(input.size(), 2u + 11u + 32u);
    const size_t oldLen = input[0] | (size_t(input[1]) << 8);
    const std::span<const uint8_t> all(input);
    Bytes out;
    EXPECT_EQ(native::ApplyPatch(all.subspan(2, oldLen), all.subspan(2 + oldLen), out),
              native::PatchResult::Corrupt);
    EXPECT_TRUE(out.empty());
}

TEST(PatchApplier, ASizeLimitRefusesBeforeAnyWork) {
    Bytes header = {'B', 'S', 'D', 'I', 'F', 'F', '4', '0'};
    header.resize(32, 0);
    header[24 + 3] = 1;  // 16 MiB claimed, nothing carried
    Bytes out;
    EXPECT_EQ(native::ApplyPatch({}, header, out, 1 << 20), native::PatchResult::TooLarge);
    EXPECT_EQ(native::ApplyPatch({}, header, out), native::PatchResult::Corrupt);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace rk::test
