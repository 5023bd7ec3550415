// Script packages and packed data files as the package manager reads and unpacks them.
#include <gtest/gtest.h>

#include "assets/KVPackageManagerEX.h"
#include "assets/PackageFormat.h"
#include "base/AESManager.h"
#include "support/AppFixture.h"

namespace rk::test {

namespace {

std::string Text(const std::vector<uint8_t>* b) {
    return b ? std::string(b->begin(), b->end()) : std::string("<none>");
}

// Copies the characters alone, without a terminating zero, so the lengths written into packages
// match the visible text.
std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// The manager is a single shared instance, so what one test loads is state that another could see.
// Tests that count entries rely on starting with none.
class KVPackageTest : public AppTest {
protected:
    KVPackageManagerEX& kv = KVPackageManagerEX::Instance();
};

}  // namespace

TEST_F(KVPackageTest, LoadingAddsAndTheLastPackageWins) {
    auto first = MakePackage({{"a.one", "one v1"}, {"a.two", "two v1"}});
    auto second = MakePackage({{"a.two", "two v2"}});
    auto empty = MakePackage({});
    EXPECT_TRUE(kv.LoadLua(&first));
    EXPECT_TRUE(kv.LoadLua(&second));
    EXPECT_TRUE(kv.LoadLua(&empty));
    EXPECT_TRUE(kv.LoadLua(nullptr));
    EXPECT_EQ(Text(kv.GetLuaDataByName("a.one")), "one v1");
    EXPECT_EQ(Text(kv.GetLuaDataByName("a.two")), "two v2");
    EXPECT_EQ(KVPackageManagerEX::luaData.size(), 2u);
}

// The requested name is normalised, but the stored one is not. "Caps.Name" is looked up as
// "caps.name" and misses the entry stored with capitals, so package names have to be lower case
// with dots to be reachable.
TEST_F(KVPackageTest, LookupLowerCasesAndTurnsSlashesIntoDots) {
    auto pkg = MakePackage({{"applogic.appmain", "main"}, {"Caps.Name", "never found"}});
    kv.LoadLua(&pkg);
    EXPECT_EQ(Text(kv.GetLuaDataByName("AppLogic/AppMain")), "main");
    EXPECT_EQ(Text(kv.GetLuaDataByName("AppLogic.AppMain")), "main");
    EXPECT_EQ(kv.GetLuaDataByName("Caps.Name"), nullptr);
    EXPECT_TRUE(log.Contains("xxx error cannt find name =  caps.name"));
}

// Entries are stored while the package is being read. Damage further on throws, but it does not
// take back the entries read before it.
TEST_F(KVPackageTest, DamagedPackagesFailLoudlyAndKeepEarlierEntries) {
    auto good = MakePackage({{"a.first", "first"}, {"a.second", "second"}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated in the second entry", {good.begin(), good.end() - 5}});
    auto oversized = good;
    oversized[0] = 9;  // count 9, two entries present
    cases.push_back({"count beyond the data", oversized});
    auto negative = MakePackage({{"a.first", "first"}});
    negative.push_back(1);  // trailing bytes are ignored...
    auto neg = good;
    // Adds up to 63, the offset of the second entry's data length: the count ends at 4, the first
    // name at 15, its 32 encrypted bytes at 51 and the second name at 63. Four 0xff bytes there
    // read as -1.
    size_t secondLen = 4 + 4 + 7 + 4 + 32 + 4 + 8;  // count, first entry, second name
    neg[secondLen] = 0xff, neg[secondLen + 1] = 0xff, neg[secondLen + 2] = 0xff,
    neg[secondLen + 3] = 0xff;
    cases.push_back({"negative length", neg});
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so the a.first found afterwards must come from this damaged
        // package and not from the case before.
        kv.Clear();
        EXPECT_THROW(kv.LoadLua(&c.bytes), std::runtime_error);
        EXPECT_EQ(Text(kv.GetLuaDataByName("a.first")), "first");
    }
    kv.Clear();
    EXPECT_TRUE(kv.LoadLua(&negative)) << "bytes after the last entry are ignored";
}

// The key is tried while loading, not at the first lookup, so LoadLua itself throws. The package
// loaded earlier stays usable, and nothing is stored under the name that failed.
TEST_F(KVPackageTest, AWrongKeyIsACipherErrorAfterTheEntriesBefore) {
    auto a = MakePackage({{"a.good", "good"}});
    auto b = MakePackage({{"a.bad", "bad"}}, "other key");
    kv.LoadLua(&a);
    EXPECT_THROW(kv.LoadLua(&b), CipherError);
    EXPECT_EQ(Text(kv.GetLuaDataByName("a.good")), "good");
    EXPECT_EQ(kv.GetLuaDataByName("a.bad"), nullptr);
}

// Regression: a wrong-key package said "AES padding is invalid" without naming the entry.
TEST_F(KVPackageTest, AWrongKeyErrorNamesTheEntry) {
    auto b = MakePackage({{"applogic.appmain", "bad"}}, "other key");
    // Caught by hand because the text of the error matters here. ADD_FAILURE covers the case where
    // nothing is thrown, which would otherwise let the test pass without a check.
    try {
        kv.LoadLua(&b);
        ADD_FAILURE() << "a wrong key must fail";
    } catch (const CipherError& e) {
        EXPECT_NE(std::string(e.what()).find("script entry \"applogic.appmain\": AES padding"),
                  std::string::npos)
            << e.what();
    }
}

// Both folders hold a p.txt with a different entry, so the two lookups at the end show that each
// file was really read. A missing file is reported by false, unlike a damaged package, which
// throws.
TEST_F(KVPackageTest, LoadFromPackageFolderAndWritableFolder) {
    WriteBytes(Package() / "p.txt", MakePackage({{"m.sa", "sa"}}));
    WriteBytes(Data() / "p.txt", MakePackage({{"m.pd", "pd"}}));
    EXPECT_TRUE(kv.LoadLuaDataFromSA((Package() / "p.txt").string()));
    EXPECT_TRUE(kv.LoadLuaDataFromPD((Data() / "p.txt").string()));
    EXPECT_FALSE(kv.LoadLuaDataFromSA((Package() / "missing.txt").string()));
    EXPECT_FALSE(kv.LoadLuaDataFromPD((Data() / "missing.txt").string()));
    EXPECT_FALSE(kv.LoadLuaData((Data() / "missing.txt").string()));
    EXPECT_EQ(Text(kv.GetLuaDataByName("m.sa")), "sa");
    EXPECT_EQ(Text(kv.GetLuaDataByName("m.pd")), "pd");
}

// The whole file is one encrypted block, without the count and names of a script package. A
// missing file still gives a record, so callers have to look at `state` and not just test the
// pointer.
TEST_F(KVPackageTest, GetPBDataDecryptsTheWholeFile) {
    auto enc = AESManager::Encrypt(kTestKey, Bytes("pb bytes"));
    WriteBytes(Data() / "lua.pb", enc);
    auto rec = kv.GetPBData((Data() / "lua.pb").string(), false);
    ASSERT_TRUE(rec && rec->state);
    EXPECT_EQ(Text(rec->Bytes()), "pb bytes");
    auto missing = kv.GetPBData((Data() / "none.pb").string(), false);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->state);
}

// Each pack is written to pack.bin in Data() and unpacked into the folder "unpacked" below it. The
// unpack_* root entries land beside that folder, in Data() itself, so remaking the data folder
// does not remove them.
class UnpackTest : public KVPackageTest {
protected:
    // The variant selects the writer and the reader together, because the two layouts differ and a
    // file of one kind has to be read by its own function.
    std::string Unpack(const PackedDataInput& in, PackedVariant variant = PackedVariant::Plain) {
        WriteBytes(Data() / "pack.bin", WritePackedData(in, variant));
        bool ok = variant == PackedVariant::Plain
                      ? kv.UnPackByteData((Data() / "pack.bin").string(), "PictureBook",
                                          DataDir().string(), "k1", "k2")
                      : kv.UnPackByteDataWithVersion((Data() / "pack.bin").string(), "PictureBook",
                                                     DataDir().string(), 3);
        return ok ? "true" : "false";
    }
    std::filesystem::path DataDir() const { return Data() / "unpacked"; }
    // Lists folders as well as files, with forward slashes, and sorts them because directory
    // iteration has no fixed order. A missing folder gives an empty list too, so an empty result
    // does not prove that the folder exists.
    std::vector<std::string> Files(const std::filesystem::path& dir) const {
        std::vector<std::string> out;
        if (!std::filesystem::exists(dir)) return out;
        for (auto& e : std::filesystem::recursive_directory_iterator(dir))
            out.push_back(std::filesystem::relative(e.path(), dir).generic_string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The shortest complete input: two lead texts and three entries, five pieces in all. The sound
    // section follows as the sixth and unpackInfo as the seventh, which is the numbering the tests
    // use.
    static PackedDataInput Base() {
        PackedDataInput in;
        in.lead1 = "lead";
        in.lead2 = "lead2";
        in.sign = Bytes("sign bytes");
        in.signInfo = Bytes("sign info");
        in.info = Bytes("info");
        return in;
    }
};

// The data folder is made afresh, and without bytes after entry 5 no sound folder is made.
TEST_F(UnpackTest, EndingAfterTheThirdEntryGivesExactlyThreeFiles) {
    // A leftover sound folder from an earlier unpack. It must be missing from the list below,
    // which shows that the old data folder was removed and not just written over.
    std::filesystem::create_directories(DataDir() / "un_pack_sound");
    EXPECT_EQ(Unpack(Base()), "true");
    EXPECT_EQ(Files(DataDir()),
              (std::vector<std::string>{"PictureBook", "PictureBook.info", "info.info"}));
    EXPECT_EQ(ReadFile(DataDir() / "PictureBook"), "sign bytes");
    EXPECT_TRUE(log.Contains("xxx length==="));
    EXPECT_TRUE(log.Contains("xxx totleLength==="));
}

// The sound files go into un_pack_sound inside the data folder, while the last three entries go
// one level up, into Data().
TEST_F(UnpackTest, SoundSectionAndTheRootEntries) {
    auto in = Base();
    in.sound = std::vector<PackedFile>{{"click.ogg", Bytes("ogg")}, {"win.ogg", Bytes("win")}};
    in.unpackInfo = Bytes("unpack info");
    in.unpackData = Bytes("unpack data");
    in.unpackDataInfo = Bytes("unpack data info");
    EXPECT_EQ(Unpack(in), "true");
    EXPECT_EQ(ReadFile(DataDir() / "un_pack_sound" / "win.ogg"), "win");
    EXPECT_EQ(ReadFile(Data() / "unpack_info.info"), "unpack info");
    EXPECT_EQ(ReadFile(Data() / "unpack_data"), "unpack data");
    EXPECT_EQ(ReadFile(Data() / "unpack_data_info.info"), "unpack data info");
}

TEST_F(UnpackTest, SoundFlagZeroLeavesAnEmptySoundFolderAndEntry7AloneIsEnough) {
    std::filesystem::create_directories(DataDir() / "un_pack_sound");
    auto in = Base();
    in.sound = std::nullopt;
    in.unpackInfo = Bytes("unpack info");
    // Stands for the result of an earlier unpack. The input ends after unpackInfo, so there is no
    // new content for this file and the old one has to stay.
    WriteFile(Data() / "unpack_data", "old");
    EXPECT_EQ(Unpack(in), "true");
    // Checked separately because Files would also return an empty list if the folder had not been
    // made.
    EXPECT_TRUE(std::filesystem::is_directory(DataDir() / "un_pack_sound"));
    EXPECT_TRUE(Files(DataDir() / "un_pack_sound").empty());
    EXPECT_EQ(ReadFile(Data() / "unpack_data"), "old") << "ending after entry 7 leaves it";
}

// This layout goes from the third entry straight to unpackInfo. Reading "udi" back from the last
// entry shows that the reader did not take the bytes in between for a sound section.
TEST_F(UnpackTest, WithVersionHasNoSoundSectionAndBareLastEntries) {
    auto in = Base();
    in.unpackInfo = Bytes("ui");
    in.unpackData = Bytes("ud");
    in.unpackDataInfo = Bytes("udi");
    EXPECT_EQ(Unpack(in, PackedVariant::WithVersion), "true");
    EXPECT_FALSE(std::filesystem::exists(DataDir() / "un_pack_sound"));
    EXPECT_EQ(ReadFile(Data() / "unpack_data_info.info"), "udi");
}

TEST_F(UnpackTest, HostileSoundNamesAreRefusedAndNothingLandsOutside) {
    auto in = Base();
    // Written by hand: the writer itself refuses such names.
    auto bytes = WritePackedData(in, PackedVariant::Plain);
    // Appends the low byte first, so 3 becomes 03 00 00 00.
    auto putInt = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
    };
    auto putText = [&](std::string_view s) {
        putInt(static_cast<int32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    };
    putInt(1);
    putText("section");
    putInt(0);
    putInt(3);
    // From un_pack_sound, "../../escaped.txt" leads to Data(), and joining an absolute path
    // replaces the folder in front of it. ok.ogg comes last to show that the bytes of a refused
    // entry are skipped and reading goes on at the right place.
    for (const char* name : {"../../escaped.txt", "/tmp/escaped-abs.txt", "ok.ogg"}) {
        putText(name);
        putInt(2);
        bytes.push_back('h');
        bytes.push_back('i');
    }
    WriteBytes(Data() / "pack.bin", bytes);
    // A refused name does not fail the unpack: that entry is left out and logged, and the rest is
    // written.
    EXPECT_TRUE(kv.UnPackByteData((Data() / "pack.bin").string(), "PictureBook", DataDir().string(),
                                  "", ""));
    EXPECT_EQ(ReadFile(DataDir() / "un_pack_sound" / "ok.ogg"), "hi");
    EXPECT_FALSE(std::filesystem::exists(Data() / "escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/escaped-abs.txt"));
    EXPECT_TRUE(log.Contains("xxx refused sound entry name"));
}

// Regression: a damaged file (empty, or cut short) deleted the previous unpack, rewrote part of
// it and overwrote the root entries before it returned false.
TEST_F(UnpackTest, ADamagedFileIsRefusedBeforeAnythingIsWritten) {
    // Fills every optional part, so a cut near the end comes after many entries that could already
    // have been written. The file therefore has to be checked to its end before the old folder is
    // touched.
    auto full = Base();
    full.sound = std::vector<PackedFile>{{"click.ogg", Bytes("ogg")}};
    full.unpackInfo = Bytes("new unpack info");
    full.unpackData = Bytes("new unpack data");
    full.unpackDataInfo = Bytes("new unpack data info");
    auto withVersion = full;
    withVersion.sound = std::nullopt;
    const auto plain = WritePackedData(full, PackedVariant::Plain);
    const auto versioned = WritePackedData(withVersion, PackedVariant::WithVersion);
    const auto base = WritePackedData(Base(), PackedVariant::Plain);
    // Drops the last n bytes; n must not exceed the size of the input.
    auto cut = [](const std::vector<uint8_t>& b, size_t n) {
        return std::vector<uint8_t>(b.begin(), b.end() - static_cast<ptrdiff_t>(n));
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        PackedVariant variant;
    };
    // The sound case keeps base.size() + 10 bytes. Cutting at exactly base.size() would not be
    // damage, because a file may end after info.info.
    const Case cases[] = {
        {"empty", {}, PackedVariant::Plain},
        {"empty, with version", {}, PackedVariant::WithVersion},
        {"cut 3 bytes short", cut(plain, 3), PackedVariant::Plain},
        {"cut 3 bytes short, with version", cut(versioned, 3), PackedVariant::WithVersion},
        {"cut inside the sound section", cut(plain, plain.size() - base.size() - 10),
         PackedVariant::Plain},
        {"cut inside info.info", cut(base, 2), PackedVariant::Plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the earlier unpack for each case, with old text in the files that a new one
        // would replace. unpack_data_info.info is left out, so its absence afterwards shows that
        // none was written.
        std::filesystem::remove_all(DataDir());
        std::filesystem::create_directories(DataDir() / "un_pack_sound");
        WriteFile(DataDir() / "PictureBook", "old sign");
        WriteFile(DataDir() / "un_pack_sound" / "old.ogg", "old ogg");
        WriteFile(Data() / "unpack_info.info", "old unpack info");
        WriteFile(Data() / "unpack_data", "old unpack data");
        WriteBytes(Data() / "pack.bin", c.bytes);
        log.Clear();
        const bool ok = c.variant == PackedVariant::Plain
                            ? kv.UnPackByteData((Data() / "pack.bin").string(), "PictureBook",
                                                DataDir().string(), "", "")
                            : kv.UnPackByteDataWithVersion((Data() / "pack.bin").string(),
                                                           "PictureBook", DataDir().string(), 1);
        EXPECT_FALSE(ok);
        // The complete list is compared, so a removed old file and an added new one would both be
        // noticed.
        EXPECT_EQ(Files(DataDir()), (std::vector<std::string>{"PictureBook", "un_pack_sound",
                                                              "un_pack_sound/old.ogg"}));
        EXPECT_EQ(ReadFile(DataDir() / "PictureBook"), "old sign");
        EXPECT_EQ(ReadFile(Data() / "unpack_info.info"), "old unpack info");
        EXPECT_EQ(ReadFile(Data() / "unpack_data"), "old unpack data");
        EXPECT_FALSE(std::filesystem::exists(Data() / "unpack_data_info.info"));
        EXPECT_TRUE(log.Contains("xxx damaged packed data file"));
    }
}

TEST_F(UnpackTest, AFailedWriteRemovesTheDataFolder) {
    auto in = Base();
    in.unpackInfo = Bytes("ui");
    // The root entry cannot be written: a folder stands where the file goes.
    std::filesystem::create_directories(Data() / "unpack_info.info");
    // The input itself is complete, so it passes the damage check and writing begins. The failure
    // comes at a root entry, and the data folder is then removed so that no half-finished unpack
    // remains.
    EXPECT_EQ(Unpack(in), "false");
    EXPECT_FALSE(std::filesystem::exists(DataDir()));
}

// Regression: an empty data folder made the targets "/" + sign, "/info.info", ... at the root.
TEST_F(UnpackTest, AnEmptyDataFolderIsRefusedAndNothingLandsAtTheRoot) {
    // A distinctive name, because the check below looks in the root of the file system, where an
    // ordinary name might already exist.
    const std::string sign = "rk-unpack-regression-sign";
    WriteBytes(Data() / "pack.bin", WritePackedData(Base(), PackedVariant::Plain));
    EXPECT_FALSE(kv.UnPackByteData((Data() / "pack.bin").string(), sign, "", "", ""));
    EXPECT_FALSE(kv.UnPackByteDataWithVersion((Data() / "pack.bin").string(), sign, "", 1));
    EXPECT_FALSE(std::filesystem::exists("/" + sign));
    EXPECT_TRUE(log.Contains("no data folder given"));
}

TEST_F(UnpackTest, AMissingFileIsFalseAndTouchesNothing) {
    std::filesystem::create_directories(DataDir());
    WriteFile(DataDir() / "keep.txt", "keep");
    EXPECT_FALSE(kv.UnPackByteData((Data() / "none.bin").string(), "PictureBook",
                                   DataDir().string(), "", ""));
    EXPECT_EQ(ReadFile(DataDir() / "keep.txt"), "keep");
}

}  // namespace rk::test
