// Round trips through the reelpack binary: what it writes, the framework's readers read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "assets/KVPackageManagerEX.h"
#include "assets/PackageFormat.h"
#include "base/AESManager.h"
#include "engine/assets/Bundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/render/Texture.h"
#include "support/AssetFixture.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

using ToolRun = test::CommandRun;

// The command line goes through a shell as text: `env` stands before the quoted binary, so it may
// be an assignment such as `NAME=value` or a whole prefix such as `env -u NAME`. `args` is pasted
// in as it is, so callers quote each path themselves with Q().
ToolRun Reelpack(const std::string& args, const std::string& env = "") {
    return test::RunCommand(env + " '" RK_REELPACK "' " + args);
}

// Single quotes keep a path with spaces as one shell word; the path itself must hold no single
// quote, which would end the word early.
std::string Q(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Copies char by char into unsigned bytes, so NUL bytes and values above 0x7f come through: '\xc3'
// becomes 195, whatever the sign of char.
std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(Reelpack, ScriptsListAndReadBackEqualTheSources) {
    TempDir t;
    // The contents are chosen for their lengths and bytes: non-ASCII text, a long text that is not
    // a whole number of cipher blocks, an empty file, and one of exactly 32 bytes, where there is
    // no room left for padding in the block.
    const std::map<std::string, std::string> sources = {
        {"AppLogic/AppMain.lua", "AppMain = {}\nfunction AppMain.Start() end\n"},
        {"Unpack/GameStartMain.lua", "return 'caf\xc3\xa9'"},
        {"Common/Deep/Util.lua", std::string(5000, 'x')},
        {"Empty.lua", ""},
        {"block.lua", std::string(32, 'b')},
    };
    for (const auto& [rel, text] : sources) WriteFile(t.Path() / "src" / rel, text);
    // A file without the .lua ending lies beside the scripts; the count of 5 entries below shows
    // that it was left out.
    WriteFile(t.Path() / "src" / "readme.txt", "not a script");
    const fs::path pkg = t.Path() / "unpack_lua.txt";

    // The key comes from the environment here and from --key in the listing further down, so the
    // two ways must lead to the same key.
    ToolRun r = Reelpack("scripts " + Q(t.Path() / "src") + " " + Q(pkg), "REELKIT_SCRIPTKEY=k3y");
    ASSERT_EQ(r.rc, 0) << r.out;

    // Expected module name to source file: the path below the folder in lower case, with dots for
    // slashes and without .lua.
    const std::map<std::string, std::string> modules = {
        {"applogic.appmain", "AppLogic/AppMain.lua"},
        {"unpack.gamestartmain", "Unpack/GameStartMain.lua"},
        {"common.deep.util", "Common/Deep/Util.lua"},
        {"empty", "Empty.lua"},
        {"block", "block.lua"},
    };
    r = Reelpack("list " + Q(pkg) + " --key k3y");
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("script package: 5 of 5 entries"), std::string::npos) << r.out;
    // Stored sizes are whole blocks of 32 bytes: 5000 is 156 blocks and 8 bytes over, so the entry
    // takes 157 blocks, 157 * 32 = 5024.
    EXPECT_NE(r.out.find("common.deep.util  5024 bytes (5000 plain)"), std::string::npos) << r.out;

    const std::string raw = ReadFile(pkg);
    const auto data = Bytes(raw);
    // The entries found here carry offsets and lengths into `data`, not their own text, so `data`
    // has to stay alive and unchanged for the decryption in the loop.
    const ScriptPackageRead read = ReadScriptPackage(data);
    ASSERT_FALSE(read.error) << *read.error;
    ASSERT_EQ(read.entries.size(), modules.size());
    for (const auto& e : read.entries) {
        SCOPED_TRACE(e.name);
        // Stops on an unknown name before modules.at() below would throw on it; the equal counts
        // checked above then leave no room for an extra entry.
        ASSERT_TRUE(modules.count(e.name));
        // The framework decrypts straight out of the whole package buffer, given the entry's
        // range, so a wrong offset or length from the tool shows up as a failed or different text.
        const auto plain =
            AESManager::Decrypt(std::string("k3y"), data, static_cast<int32_t>(e.offset),
                                static_cast<int32_t>(e.length));
        EXPECT_EQ(std::string(plain.begin(), plain.end()), sources.at(modules.at(e.name)));
    }
}

// Regression: listing with a wrong key, or a package with an entry that does not decrypt, exited 0.
TEST(Reelpack, ListExitsOneWhenAnEntryDoesNotDecrypt) {
    TempDir t;
    WriteFile(t.Path() / "src/a.lua", "return 1");
    WriteFile(t.Path() / "src/b.lua", "return 2");
    const fs::path pkg = t.Path() / "unpack_lua.txt";
    ASSERT_EQ(Reelpack("scripts " + Q(t.Path() / "src") + " " + Q(pkg) + " --key k3y").rc, 0);
    // The second entry's cipher text with its last block changed: it no longer unpads.
    std::string damaged = ReadFile(pkg);
    // XOR with a non-zero value changes the byte whatever it was. The file keeps its length and
    // its first entry, so the table still reads and just one entry fails.
    damaged.back() = static_cast<char>(damaged.back() ^ 0x5a);
    WriteFile(t.Path() / "damaged.txt", damaged);
    struct Case {
        const char* what;
        std::string args, env;
        int rc;
        const char* fragment;
    };
    // A listing without a key is no failure: it shows stored sizes only and exits 0, and `env -u`
    // makes sure no key is inherited from the caller's environment. With the right key the plain
    // size appears too: "return 1" is 8 bytes, stored as one block of 32.
    const Case cases[] = {
        {"right key", "list " + Q(pkg) + " --key k3y", "", 0, "a  32 bytes (8 plain)"},
        {"wrong key", "list " + Q(pkg) + " --key wrong", "", 1, "2 entries do not decrypt"},
        {"wrong key from the environment", "list " + Q(pkg), "REELKIT_SCRIPTKEY=wrong", 1,
         "2 entries do not decrypt"},
        {"one damaged entry", "list " + Q(t.Path() / "damaged.txt") + " --key k3y", "", 1,
         "1 entry does not decrypt"},
        {"no key: sizes only", "list " + Q(pkg), "env -u REELKIT_SCRIPTKEY", 0, "b  32 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = Reelpack(c.args, c.env);
        EXPECT_EQ(r.rc, c.rc) << r.out;
        EXPECT_NE(r.out.find(c.fragment), std::string::npos) << r.out;
        // The summary is expected in the failing cases as well: an entry that does not decrypt
        // must not cut the listing short or change the count.
        EXPECT_NE(r.out.find("script package: 2 of 2 entries"), std::string::npos) << r.out;
    }
}

TEST(Reelpack, DataFileReadsBackEntryForEntry) {
    TempDir t;
    // b.wav is empty on purpose: an item of length 0 must still be listed and must not shift the
    // items after it.
    const std::map<std::string, std::string> files = {
        {"sign", "SIGN"},    {"sign.info", "SI"}, {"info", "INFO"}, {"sound/a.ogg", "AAA"},
        {"sound/b.wav", ""}, {"ui", "UI"},        {"ud", "UD"},     {"udi", "UDI"},
    };
    for (const auto& [rel, text] : files) WriteFile(t.Path() / rel, text);
    auto p = [&](const char* rel) { return Q(t.Path() / rel); };
    const fs::path out = t.Path() / "pack.bin";
    // --unpack-data is left out although its info file is given, so the two flags checked below
    // have to differ.
    ToolRun r = Reelpack("data " + Q(out) + " --sign " + p("sign") + " --sign-info " +
                         p("sign.info") + " --info " + p("info") + " --sound-dir " + p("sound") +
                         " --unpack-info " + p("ui") + " --unpack-data-info " + p("udi"));
    ASSERT_EQ(r.rc, 0) << r.out;
    const auto data = Bytes(ReadFile(out));
    // The variant is passed in by the caller, so it has to match how the file was written: Plain
    // here, WithVersion for the file made with --with-version.
    const PackedLayout l = ReadPackedData(data, PackedVariant::Plain);
    ASSERT_FALSE(l.error) << *l.error;
    std::string got;
    // Joins name and content in stored order, so one comparison checks names, bytes and order
    // together. Offsets count from the start of the file, and the empty sound shows as "b.wav="
    // with nothing after it.
    for (const auto& item : l.items)
        got += item.name + "=" +
               std::string(data.begin() + item.offset, data.begin() + item.offset + item.length) +
               " ";
    EXPECT_EQ(got,
              "sign=SIGN sign.info=SI info.info=INFO a.ogg=AAA b.wav= unpack_info.info=UI "
              "unpack_data_info.info=UDI ");
    // 0 for the unpack data that was not given, 1 for its info file that was; a reader can tell
    // the absent item from an empty one.
    EXPECT_EQ(l.unpackDataFlag, 0);
    EXPECT_EQ(l.unpackDataInfoFlag, 1);

    r = Reelpack("list " + Q(out));
    ASSERT_EQ(r.rc, 0) << r.out;
    // The listing puts the folder un_pack_sound/ before a sound's name, while the reader above
    // gives the bare a.ogg.
    EXPECT_NE(r.out.find("un_pack_sound/a.ogg  3 bytes"), std::string::npos) << r.out;

    const fs::path versioned = t.Path() / "v.bin";
    // This time there is no sound folder but the unpack data is given, which makes six items:
    // sign, sign info, info, unpack info, unpack data and unpack data info.
    r = Reelpack("data " + Q(versioned) + " --with-version --sign " + p("sign") + " --sign-info " +
                 p("sign.info") + " --info " + p("info") + " --unpack-info " + p("ui") +
                 " --unpack-data " + p("ud") + " --unpack-data-info " + p("udi"));
    ASSERT_EQ(r.rc, 0) << r.out;
    const PackedLayout v = ReadPackedData(Bytes(ReadFile(versioned)), PackedVariant::WithVersion);
    EXPECT_FALSE(v.error);
    EXPECT_EQ(v.items.size(), 6u);
    // The last item ends where the stored total length says the file does, so the version field is
    // counted in and no bytes are left over.
    EXPECT_EQ(v.end, v.totalLength);
}

TEST(Reelpack, EncryptDecryptRoundTripAndMatchTheFramework) {
    TempDir t;
    WriteFile(t.Path() / "plain", "lua.pb contents");
    ASSERT_EQ(Reelpack("encrypt k " + Q(t.Path() / "plain") + " " + Q(t.Path() / "enc")).rc, 0);
    const auto enc = Bytes(ReadFile(t.Path() / "enc"));
    // The framework decrypts the file from its first byte, so the tool must write bare cipher text
    // with no header of its own.
    EXPECT_EQ(AESManager::Decrypt(std::string("k"), enc), Bytes("lua.pb contents"));
    // A "-" in the key's place makes the tool take the key from REELKIT_SCRIPTKEY.
    ASSERT_EQ(Reelpack("decrypt - " + Q(t.Path() / "enc") + " " + Q(t.Path() / "dec"),
                       "REELKIT_SCRIPTKEY=k")
                  .rc,
              0);
    EXPECT_EQ(ReadFile(t.Path() / "dec"), "lua.pb contents");
}

// The tool goes through a file in slices of 1 MiB; sizes around the slice edges must give what
// the framework's whole-buffer cipher gives, and a wrong key found only in the last slice must
// leave nothing behind.
TEST(Reelpack, EncryptAndDecryptAcrossSliceEdgesMatchTheFramework) {
    TempDir t;
    // Has to follow the tool's own slice size; with another value the sizes below would no longer
    // fall on the slice edges.
    const size_t kSlice = 1 << 20;
    // With blocks of 32 bytes, kSlice - 1 pads out to exactly one slice, while kSlice + 1 spills
    // into a second. 0 and 31 cover the empty file and a block one byte short, and the last size
    // needs three slices.
    for (size_t size : {size_t(0), size_t(31), kSlice - 1, kSlice, kSlice + 1, 2 * kSlice + 100}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> plain(size);
        // Since 131 is odd, the bytes run through all 256 values before repeating, and adding the
        // size shifts the pattern from case to case. For size 31 it starts 31, 162, 37 (293 -
        // 256).
        for (size_t i = 0; i < size; ++i) plain[i] = static_cast<uint8_t>(i * 131 + size);
        test::WriteBytes(t.Path() / "plain", plain);
        ASSERT_EQ(Reelpack("encrypt k " + Q(t.Path() / "plain") + " " + Q(t.Path() / "enc")).rc, 0);
        // Byte equality of two separate encryptions works because the result depends on nothing
        // but key and plain text; a random salt or start value would break this check.
        EXPECT_EQ(test::ReadBytes(t.Path() / "enc"), AESManager::Encrypt(std::string("k"), plain));
        ASSERT_EQ(Reelpack("decrypt k " + Q(t.Path() / "enc") + " " + Q(t.Path() / "dec")).rc, 0);
        EXPECT_EQ(test::ReadBytes(t.Path() / "dec"), plain);
        // A known text replaces the good result, so the failed run below can be seen to leave the
        // target as it was.
        WriteFile(t.Path() / "dec", "previous");
        const ToolRun wrong =
            Reelpack("decrypt other " + Q(t.Path() / "enc") + " " + Q(t.Path() / "dec"));
        EXPECT_EQ(wrong.rc, 1) << wrong.out;
        // The padding sits at the end of the data, so by the time the wrong key shows, earlier
        // slices have already been decrypted. They must not have reached the target.
        EXPECT_NE(wrong.out.find("padding is invalid"), std::string::npos) << wrong.out;
        EXPECT_EQ(ReadFile(t.Path() / "dec"), "previous");
    }
    size_t n = 0;
    // Each regular file adds 1 to the sum; plain, enc and dec are the three expected.
    for (const auto& e : fs::directory_iterator(t.Path())) n += e.is_regular_file();
    EXPECT_EQ(n, 3u) << "no temporary file left behind";
}

TEST(Reelpack, FailuresExitNonZeroAndLeaveTargetsAlone) {
    TempDir t;
    // A.lua and a.lua both become the module `a`. The case needs a file system that tells upper
    // from lower case; elsewhere the second write would replace the first.
    WriteFile(t.Path() / "dup/A.lua", "1");
    WriteFile(t.Path() / "dup/a.lua", "2");
    WriteFile(t.Path() / "out", "previous");
    // The length 8 is given because the text holds NUL bytes: built from the literal alone, the
    // string would end after its first byte.
    WriteFile(t.Path() / "garbage", std::string("\x05\x00\x00\x00junk", 8));
    WriteFile(t.Path() / "one/x.lua", "1");
    const auto enc = AESManager::Encrypt(std::string("right key"), Bytes("secret"));
    WriteFile(t.Path() / "enc", std::string(enc.begin(), enc.end()));
    struct Case {
        const char* what;
        std::string args;
        std::string env;
        int rc;
        const char* fragment;
    };
    // Exit code 2 stands for a command line that cannot be run (no key, a missing or unknown
    // option, an unknown command), 1 for input that fails once the work has begun. `out` holds the
    // 8 bytes "previous", so it also serves as the input that is no multiple of 32.
    const Case cases[] = {
        {"no key", "scripts " + Q(t.Path() / "one") + " " + Q(t.Path() / "out"),
         "env -u REELKIT_SCRIPTKEY", 2, "no key text"},
        {"clashing module names",
         "scripts " + Q(t.Path() / "dup") + " " + Q(t.Path() / "out") + " --key k", "", 1,
         "two files give the module a"},
        {"not whole blocks", "decrypt other " + Q(t.Path() / "out") + " " + Q(t.Path() / "out"), "",
         1, "multiple of 32"},
        {"wrong key", "decrypt other " + Q(t.Path() / "enc") + " " + Q(t.Path() / "out"), "", 1,
         "padding is invalid"},
        {"neither format", "list " + Q(t.Path() / "garbage"), "", 1, "neither"},
        {"missing entry file",
         "data " + Q(t.Path() / "out") + " --sign nope --sign-info nope --info nope", "", 1,
         "cannot read"},
        {"missing required option", "data " + Q(t.Path() / "out"), "", 2,
         "--sign FILE is required"},
        {"unknown option", "list " + Q(t.Path() / "out") + " --bogus", "", 2, "unknown option"},
        {"unknown command", "pack", "", 2, "unknown command"},
        {"missing folder",
         "scripts " + Q(t.Path() / "none") + " " + Q(t.Path() / "out") + " --key k", "", 1,
         "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = Reelpack(c.args, c.env);
        EXPECT_EQ(r.rc, c.rc) << r.out;
        EXPECT_NE(r.out.find(c.fragment), std::string::npos) << r.out;
        // Checked after each case, so a run that truncates or replaces its target is reported
        // under the case that did it.
        EXPECT_EQ(ReadFile(t.Path() / "out"), "previous");
    }
    // Nothing but the files made above: no temporary files left behind.
    size_t n = 0;
    // The iterator does not go into folders, so dup and one do not count: the three files are out,
    // garbage and enc.
    for (const auto& e : fs::directory_iterator(t.Path())) n += e.is_regular_file();
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(Reelpack("list --help").out.find("usage: reelpack list") != std::string::npos);
}

TEST(Reelpack, BundleOpensAtTheFrameworkOffsetAndLoadsEveryAsset) {
    TempDir t;
    const fs::path src = t.Path() / "assets";
    WriteFile(src / "texts" / "paytable.txt", "3 sevens pay 500");
    // The explicit length keeps the leading NUL, at which a plain C string would end; the size
    // check on raw.dat below relies on it.
    WriteFile(src / "raw.dat", std::string("\0\1\2", 3));
    WriteFile(src / "deps.manifest", R"({"bundles":{"reels":["common"]}})");
    WriteFile(src / ".hidden", "left out");
    // A real 5 x 4 picture, since the tool refuses a PNG it cannot decode and its listing prints
    // the dimensions.
    const auto png = test::GradientPng(5, 4);
    WriteFile(src / "ui" / "logo.png", std::string(png.begin(), png.end()));
    const fs::path out = t.Path() / "game.bundle";
    ToolRun r = Reelpack("bundle " + Q(src) + " " + Q(out));
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("bundle of 4 assets"), std::string::npos) << r.out;

    std::string error;
    // The framework opens its bundles this many bytes into the file, so the tool has to leave the
    // same room in front; with another offset the bundle would not open.
    auto b = engine::Bundle::Open(engine::OpenByteSource(out.string(), &error), out.string(),
                                  KVPackageManagerEX::bundleOffSize, &error);
    ASSERT_TRUE(b) << error;
    // Names are paths below the packed folder with forward slashes, in sorted order. The dot file
    // is missing, which gives the 4 assets reported above.
    EXPECT_EQ(b->GetAllAssetNames(),
              (std::vector<std::string>{"deps.manifest", "raw.dat", "texts/paytable.txt",
                                        "ui/logo.png"}));
    // An asset can be asked for by its bare name, without folder or ending: "paytable" finds
    // texts/paytable.txt.
    auto text = std::dynamic_pointer_cast<engine::TextAsset>(b->LoadAsset("paytable"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "3 sevens pay 500");
    auto tex = std::dynamic_pointer_cast<engine::Texture>(b->LoadAsset("logo"));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 5);
    // The file's kind decides the class it loads as: the .manifest comes back as a BundleManifest,
    // the .dat below as a TextAsset with raw bytes.
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::BundleManifest>(b->LoadAsset("deps")));
    EXPECT_EQ(std::dynamic_pointer_cast<engine::TextAsset>(b->LoadAsset("raw.dat"))->bytes().size(),
              3u);

    r = Reelpack("list " + Q(out));
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("bundle: 4 assets"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ui/logo.png  image  " + std::to_string(png.size()) + " bytes  5 x 4"),
              std::string::npos)
        << r.out;
}

TEST(Reelpack, BundleNamesLinkedFilesByTheirPlaceAndLeavesItsOwnOutputOut) {
    TempDir t;
    const fs::path src = t.Path() / "assets";
    WriteFile(src / "texts" / "pay.txt", "pay");
    WriteFile(t.Path() / "outside.txt", "outside");
    fs::create_directories(src / "links");
    // This link points at a file that is packed as well, so the same content must appear twice,
    // once under each place, and not be merged under the target's name.
    fs::create_symlink(src / "texts" / "pay.txt", src / "links" / "same.txt");
    fs::create_symlink(t.Path() / "outside.txt", src / "links" / "shared.txt");
    const fs::path out = src / "game.bundle";  // kept inside the folder it packs
    // In the second run the first run's game.bundle already lies in the source folder. Were it
    // packed too, the name list would grow from three to four.
    for (int run = 0; run < 2; ++run) {
        ToolRun r = Reelpack("bundle " + Q(src) + " " + Q(out));
        ASSERT_EQ(r.rc, 0) << r.out;
        std::string error;
        auto b = engine::Bundle::Open(engine::OpenByteSource(out.string(), &error), out.string(),
                                      KVPackageManagerEX::bundleOffSize, &error);
        ASSERT_TRUE(b) << error;
        EXPECT_EQ(b->GetAllAssetNames(),
                  (std::vector<std::string>{"links/same.txt", "links/shared.txt", "texts/pay.txt"}))
            << "run " << run;
        // Folder given, ending left out: another form of name the lookup takes. The text shows
        // that the link's target was packed, not the link itself.
        auto shared = std::dynamic_pointer_cast<engine::TextAsset>(b->LoadAsset("links/shared"));
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->text(), "outside");
    }
}

TEST(Reelpack, BundleRefusesWhatWouldNotLoadAndListReportsDamage) {
    TempDir t;
    // One folder per reason to refuse: a picture that does not decode, two names that differ only
    // in case, a manifest that is an array and not an object, and a link to nothing.
    WriteFile(t.Path() / "bad" / "broken.png", "not a png");
    WriteFile(t.Path() / "case" / "A.txt", "a");
    WriteFile(t.Path() / "case" / "a.txt", "b");
    WriteFile(t.Path() / "deps" / "x.manifest", "[1, 2]");
    WriteFile(t.Path() / "dangling" / "a.txt", "a");
    fs::create_symlink(t.Path() / "nowhere.txt", t.Path() / "dangling" / "gone.txt");
    for (const char* dir : {"bad", "case", "deps", "dangling"}) {
        const fs::path out = t.Path() / (std::string(dir) + ".bundle");
        ToolRun r = Reelpack("bundle " + Q(t.Path() / dir) + " " + Q(out));
        EXPECT_EQ(r.rc, 1) << dir << ": " << r.out;
        // A refusal must leave no half-written bundle that a later step could take for a good one.
        EXPECT_FALSE(fs::exists(out)) << dir;
    }
    // The refusal names the file at fault.
    EXPECT_NE(Reelpack("bundle " + Q(t.Path() / "dangling") + " " + Q(t.Path() / "d.bundle"))
                  .out.find("gone.txt"),
              std::string::npos);
    WriteFile(t.Path() / "good" / "a.txt", "some text to damage");
    const fs::path out = t.Path() / "good.bundle";
    ASSERT_EQ(Reelpack("bundle " + Q(t.Path() / "good") + " " + Q(out)).rc, 0);
    std::string raw = ReadFile(out);
    // Flips one bit near the end without changing the length, so sizes and offsets still fit and
    // the checksum is what has to notice.
    raw[raw.size() - 3] ^= 0x20;
    WriteFile(out, raw);
    ToolRun r = Reelpack("list " + Q(out));
    EXPECT_EQ(r.rc, 1) << r.out;
    EXPECT_NE(r.out.find("checksum"), std::string::npos) << r.out;
    // Naming the format outright skips the guess at the file's kind, but the damaged bundle must
    // still end in exit code 1.
    r = Reelpack("list " + Q(out) + " --as bundle");
    EXPECT_EQ(r.rc, 1) << r.out;
}

}  // namespace
}  // namespace rk
