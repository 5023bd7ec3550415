// Bundle files: the container layout, opening at an offset, named loads of every type, bad input,
// what is read, unloading, and the asynchronous requests of asset storage.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/assets/AssetStore.h"
#include "engine/render/Texture.h"
#include "engine_fixture.h"
#include "support/AssetFixture.h"
#include "support/ZipFixture.h"

namespace rk::engine {
namespace {

using rk::test::Bytes;
using rk::test::SampleBundle;
namespace fs = std::filesystem;

using rk::test::WriteBytes;

// Moves the bytes into an in-memory source, so a test can open damaged or oddly placed bundles
// without touching the disk. The error pointer may stay null when the caller does not need the
// reason.
std::shared_ptr<Bundle> OpenBytes(std::vector<uint8_t> bytes, uint64_t offset,
                                  std::string* error = nullptr) {
    return Bundle::Open(MemoryByteSource(std::move(bytes)), "mem.bundle", offset, error);
}

// Pins the byte layout by writing one small text asset after a 17-byte prefix and reading the raw
// bytes back, without going through the reader.
TEST(BundleFormat, LayoutIsPrefixHeaderIndexThenData) {
    auto file = bundle::Write({{"a.txt", bundle::AssetType::Text, Bytes("xyz")}},
                              std::vector<uint8_t>(17, 0));
    // Prefix 17, header 28, one index entry of 24 fixed bytes plus the 5-letter name, then 3 data
    // bytes: 77 in all.
    ASSERT_EQ(file.size(), 17 + 28 + (24 + 5) + 3u);
    const uint8_t* h = file.data() + 17;
    EXPECT_EQ(std::memcmp(h, "RKBN", 4), 0);
    // These checks read just the first byte of each header field. That is enough because every
    // value here is below 256 and the low byte is stored first.
    EXPECT_EQ(h[4], 1);    // version
    EXPECT_EQ(h[8], 1);    // count
    // The index size counts the name as well as the fixed part of the entry: 24 + 5 = 29.
    EXPECT_EQ(h[12], 29);  // index size
    EXPECT_EQ(h[20], 3);   // data size
    // The index starts right after the 28-byte header. With a single entry, its name sits at e +
    // 24 and the data begins where the index ends, at e + 29.
    const uint8_t* e = h + 28;
    EXPECT_EQ(e[0], 1);   // text
    EXPECT_EQ(e[2], 5);   // name length
    EXPECT_EQ(e[12], 3);  // size
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 24), 5), "a.txt");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 29), 3), "xyz");
}

// Loads one asset of each type and casts it to the expected class, so a wrong type shows up as a
// null pointer at the ASSERT instead of a crash below it.
TEST(Bundle, LoadsEveryAssetTypeByName) {
    std::string error;
    auto b = OpenBytes(SampleBundle(), 17, &error);
    ASSERT_TRUE(b) << error;
    // Names come back with their folders, extensions and letter case as written, and in the order
    // of the index.
    EXPECT_EQ(b->GetAllAssetNames(), (std::vector<std::string>{"texts/paytable.txt", "raw.bin",
                                                               "ui/Logo.png", "deps.manifest"}));
    auto text = std::dynamic_pointer_cast<TextAsset>(b->LoadAsset("texts/paytable.txt"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "3 cherries pay 50");
    // Raw bytes also load as a TextAsset. The leading 0 and the 255 would be lost or altered if
    // the content passed through a C string or a text conversion.
    auto raw = std::dynamic_pointer_cast<TextAsset>(b->LoadAsset("raw.bin"));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->bytes(), (std::vector<uint8_t>{0, 1, 2, 255}));
    auto tex = std::dynamic_pointer_cast<Texture>(b->LoadAsset("ui/Logo.png"));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 4);
    EXPECT_EQ(tex->height(), 3);
    // The last pixel of the 4 by 3 image, packed with red in the top byte and alpha in the lowest:
    // red 3, green 2, blue 5, alpha 255.
    EXPECT_EQ(tex->GetPixel(3, 2), 0x030205ffu);
    EXPECT_EQ(tex->name(), "ui/Logo.png");
    auto manifest = std::dynamic_pointer_cast<BundleManifest>(b->LoadAsset("deps.manifest"));
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->GetAllDependencies("ui"), std::vector<std::string>{"common"});
}

TEST(Bundle, NamesMatchIgnoringCaseWithOrWithoutFolderAndExtension) {
    auto b = OpenBytes(SampleBundle(), 17);
    ASSERT_TRUE(b);
    // The conditional turns a failed lookup into an empty string, so a miss is reported with the
    // name that failed instead of dereferencing null.
    for (const char* name : {"ui/Logo.png", "UI/LOGO.PNG", "ui/logo", "logo.png", "Logo"})
        EXPECT_EQ(b->Find(name) ? b->Find(name)->name : "", "ui/Logo.png") << name;
    // Near misses that must not match: an empty name, a folder alone, a wrong extension, a path
    // that runs on past the asset and a suffix added after the extension.
    for (const char* name : {"", "ui", "logo.jpg", "ui/logo/x", "texts/paytable.txt.bak"})
        EXPECT_FALSE(b->Find(name)) << name;
    // A second load gives the same object.
    EXPECT_EQ(b->LoadAsset("logo"), b->LoadAsset("ui/Logo.png"));
}

TEST(Bundle, AFullNameIsNeverHiddenByAnotherEntrysShortForm) {
    using T = bundle::AssetType;
    // The nested entry comes first on purpose. Its short form is also "x", so a lookup that took
    // the first match of any kind would return "nested" for the entry whose full name is "x".
    auto file = bundle::Write({{"a/x.txt", T::Text, Bytes("nested")}, {"x", T::Text, Bytes("top")}},
                              std::vector<uint8_t>(17, 0));
    auto b = OpenBytes(file, 17);
    ASSERT_TRUE(b);
    EXPECT_EQ(std::dynamic_pointer_cast<TextAsset>(b->LoadAsset("x"))->text(), "top");
    // No entry has the full name "x.txt", so here the form without the folder may match and gives
    // the nested one.
    EXPECT_EQ(std::dynamic_pointer_cast<TextAsset>(b->LoadAsset("x.txt"))->text(), "nested");
}

// Every way a file can fail to be a bundle at the offset: none with a reason, never a crash.
TEST(Bundle, BadFilesFailToOpen) {
    auto good = SampleBundle();
    // Turns an offset within the bundle into a position in the file, past the 17-byte prefix.
    auto at = [&](size_t i) { return 17 + i; };
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
        // Most cases damage the bytes and are opened at the usual offset, so they can leave this
        // out.
        uint64_t offset = 17;
    };
    // The cuts fall in different parts of the layout: at(10) keeps 10 of the 28 header bytes,
    // at(40) keeps the header and 12 bytes of the first entry, and the last case lacks one byte of
    // data. That last one must fail at opening, not at the first load.
    std::vector<Case> cases = {
        {"empty file", {}},
        {"prefix only", {good.begin(), good.begin() + 17}},
        {"data at offset 0", SampleBundle(0)},
        {"data at offset 16", SampleBundle(16)},
        {"data at offset 18", SampleBundle(18)},
        {"offset past the end", good, good.size() + 1},
        {"half a header", {good.begin(), good.begin() + long(at(10))}},
        {"truncated index", {good.begin(), good.begin() + long(at(40))}},
        {"truncated data", {good.begin(), good.end() - 1}},
    };
    // Adds a case that differs from the good file in one byte. XOR with a nonzero value changes
    // the byte whatever it held, so no case can turn out to be the undamaged file.
    auto flip = [&](std::string what, size_t pos) {
        auto d = good;
        d[pos] ^= 0x5a;
        cases.push_back({std::move(what), d});
    };
    flip("damaged magic", at(0));
    flip("other version", at(4));
    flip("damaged count", at(8));
    flip("damaged index size", at(12));
    flip("damaged index checksum", at(16));
    // The data size fills header bytes 20 to 27 with the low byte first, so this hits its highest
    // byte and makes the size enormous. Adding it to an offset or allocating it unchecked would go
    // wrong.
    flip("damaged data size", at(27));
    // A byte in the first index entry, between the name length and the size. Damage inside the
    // index has to be noticed when opening, before any asset is asked for.
    flip("damaged index entry", at(28 + 5));
    for (const auto& c : cases) {
        // A new string for each case, so a reason left by an earlier case cannot satisfy the check
        // below.
        std::string error;
        EXPECT_FALSE(OpenBytes(c.bytes, c.offset, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// Opening checks the index, while the bytes of an asset are checked when it is loaded. Damage to
// one asset therefore leaves the bundle open and the other assets usable.
TEST(Bundle, DamagedAssetBytesAndUnknownNamesLoadAsNone) {
    auto bytes = SampleBundle();
    bytes[bytes.size() - 5] ^= 0xff;  // inside the manifest, the last asset
    auto b = OpenBytes(bytes, 17);
    ASSERT_TRUE(b);  // the index is intact
    std::string error;
    EXPECT_FALSE(b->LoadAsset("deps.manifest", &error));
    EXPECT_NE(error.find("checksum"), std::string::npos) << error;
    EXPECT_FALSE(b->LoadAsset("nothing.txt", &error));
    EXPECT_NE(error.find("no asset nothing.txt"), std::string::npos) << error;
    EXPECT_TRUE(b->LoadAsset("raw.bin"));  // the others still load
}

// Both entries go through the writer undamaged, so the failure comes from decoding the content.
// The manifest is valid JSON, but "bundles" holds a number.
TEST(Bundle, UndecodableImagesAndManifestsLoadAsNone) {
    using T = bundle::AssetType;
    auto file = bundle::Write({{"bad.png", T::Image, Bytes("not an image")},
                               {"bad.manifest", T::Manifest, Bytes("{\"bundles\": 3}")}},
                              std::vector<uint8_t>(17, 0));
    auto b = OpenBytes(file, 17);
    ASSERT_TRUE(b);
    std::string error;
    EXPECT_FALSE(b->LoadAsset("bad.png", &error));
    EXPECT_NE(error.find("not a PNG"), std::string::npos) << error;
    EXPECT_FALSE(b->LoadAsset("bad.manifest", &error));
}

TEST(Bundle, OpeningReadsTheIndexOnlyAndALoadOnlyItsAsset) {
    using T = bundle::AssetType;
    std::vector<bundle::Input> in;
    // Each blob is filled with its own number, so reading from a neighbour's position would give
    // the wrong bytes and not only a wrong count.
    for (int i = 0; i < 8; ++i)
        in.push_back(
            {"blob" + std::to_string(i), T::Bytes, std::vector<uint8_t>(100000, uint8_t(i))});
    auto file = bundle::Write(in, std::vector<uint8_t>(17, 0));
    rk::test::TempDir dir;
    WriteBytes(dir.Path() / "big.bundle", file);
    std::string error;
    auto b = Bundle::Open(OpenByteSource((dir.Path() / "big.bundle").string(), &error), "big", 17,
                          &error);
    ASSERT_TRUE(b) << error;
    // 28 header bytes plus eight entries with 5-letter names: 28 + 8 * 29 = 260. The 17 prefix
    // bytes are not counted as read.
    uint64_t index = 28 + 8 * (24 + 5);
    EXPECT_EQ(b->BytesRead(), index);
    auto asset = std::dynamic_pointer_cast<TextAsset>(b->LoadAsset("blob5"));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->bytes(), std::vector<uint8_t>(100000, 5));
    // Loading blob5 adds its own 100000 bytes and nothing for the seven others, giving 100260.
    EXPECT_EQ(b->BytesRead(), index + 100000);
}

// Either way the bundle refuses further loads. The flag decides what happens to objects already
// handed out: with true, the texture still held here stays a valid object but is emptied to width
// 0.
TEST(Bundle, UnloadClosesTheBundleAndCanDropWhatItLoaded) {
    for (bool all : {false, true}) {
        auto b = OpenBytes(SampleBundle(), 17);
        auto tex = std::dynamic_pointer_cast<Texture>(b->LoadAsset("logo"));
        b->Unload(all);
        EXPECT_TRUE(b->IsUnloaded());
        std::string error;
        EXPECT_FALSE(b->LoadAsset("raw.bin", &error));
        EXPECT_NE(error.find("unloaded"), std::string::npos);
        EXPECT_EQ(tex->width(), all ? 0 : 4);  // held assets survive unless all are dropped
    }
}

// The index is read at opening and the data later, so the file can change in between. Each case
// opens a good file, changes it, then loads: the result must be a null asset with a reason, or the
// right asset, never a crash.
TEST(Bundle, AFileChangedOrRemovedAfterOpeningFailsLoadsCleanly) {
    const auto original = SampleBundle();
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing; the path
        // and the original bytes come in as arguments.
        void (*change)(const fs::path&, const std::vector<uint8_t>&);
        bool loads;  // whether the image still loads from the open file
    };
    const Case cases[] = {
        {"truncated in place",
         [](const fs::path& p, const std::vector<uint8_t>& b) { fs::resize_file(p, b.size() / 2); },
         false},
        {"emptied in place",
         [](const fs::path& p, const std::vector<uint8_t>&) { fs::resize_file(p, 0); }, false},
        {"overwritten in place",
         [](const fs::path& p, const std::vector<uint8_t>& b) {
             // The size stays the same, so a check of the file length would not notice this
             // change; the content itself has to be checked.
             WriteBytes(p, std::vector<uint8_t>(b.size(), 0x5a));
         },
         false},
        {"grown in place",
         [](const fs::path& p, const std::vector<uint8_t>& b) {
             auto more = b;
             // The index already in memory still points to the old positions, which are now 64
             // bytes too early for every asset.
             more.insert(more.begin() + 17, 64, 0);  // every asset moves
             WriteBytes(p, more);
         },
         false},
        // The open file stays readable once its name is gone or replaced.
        {"removed", [](const fs::path& p, const std::vector<uint8_t>&) { fs::remove(p); }, true},
        {"replaced",
         [](const fs::path& p, const std::vector<uint8_t>&) {
             fs::path next = p.string() + ".new";
             WriteBytes(next, Bytes("not a bundle"));
             // Renaming over the path gives the name to a new file, while the bundle's open handle
             // still refers to the old one. Writing to the path directly would be the overwritten
             // case instead.
             fs::rename(next, p);
         },
         true},
    };
    for (const Case& c : cases) {
        rk::test::TempDir dir;
        const fs::path path = dir.Path() / "sample.bundle";
        WriteBytes(path, original);
        std::string error;
        auto b = Bundle::Open(OpenByteSource(path.string(), &error), path.string(), 17, &error);
        ASSERT_TRUE(b) << error;
        c.change(path, original);
        // Cleared so that the check for a reason sees only what this load reports.
        error.clear();
        auto logo = b->LoadAsset("logo", &error);
        EXPECT_EQ(static_cast<bool>(logo), c.loads) << c.what;
        if (!c.loads) {
            EXPECT_FALSE(error.empty()) << c.what;
        }
        // Results are not checked here because they depend on the case: a file cut in half may
        // still hold its first assets whole. The loop only has to finish without crashing.
        for (const auto& name : b->GetAllAssetNames()) b->LoadAsset(name);  // none or an object
    }
}

// Runs each test with an engine and a sample bundle on disk, since asset storage opens bundles by
// path. The directory member is built before the constructor body writes into it.
class AssetStoreTest : public test::EngineTest {
protected:
    AssetStoreTest() {
        WriteBytes(dir.Path() / "sample.bundle", SampleBundle());
        path = (dir.Path() / "sample.bundle").string();
    }
    rk::test::TempDir dir;
    std::string path;
};

// Asset storage shares one open bundle for repeated requests, and must stop handing it out once it
// is closed, whichever way that happened.
TEST_F(AssetStoreTest, AnOpenBundleIsGivenAgainUntilUnloaded) {
    auto a = AssetStore::LoadBundle(path, 17);
    ASSERT_TRUE(a);
    EXPECT_EQ(AssetStore::LoadBundle(path, 17), a);
    AssetStore::UnloadBundle(a.get(), false);
    auto b = AssetStore::LoadBundle(path, 17);
    ASSERT_TRUE(b);
    // The first bundle is still held by a, so its address cannot be reused and the comparison does
    // show a new object.
    EXPECT_NE(b, a);
    EXPECT_EQ(AssetStore::LoadedBundles(), std::vector<std::shared_ptr<Bundle>>{b});
    // Storage still has this bundle on record, so the next request must notice that it is unloaded
    // and open the file again.
    b->Unload(false);  // closed without asset storage knowing
    auto c = AssetStore::LoadBundle(path, 17);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->IsUnloaded());
    EXPECT_TRUE(AssetStore::LoadAsset(c, "paytable"));
}

TEST_F(AssetStoreTest, FailuresAreLoggedOnceAndGiveNone) {
    EXPECT_FALSE(AssetStore::LoadBundle((dir.Path() / "missing.bundle").string(), 17));
    EXPECT_FALSE(AssetStore::LoadBundle(path, 0));        // wrong offset
    EXPECT_FALSE(AssetStore::LoadBundle(dir.Str(), 17));  // a folder
    auto b = AssetStore::LoadBundle(path, 17);
    EXPECT_FALSE(AssetStore::LoadAsset(b, "nothing"));
    EXPECT_FALSE(AssetStore::LoadAsset(nullptr, "raw.bin"));
    // Three failed opens, an unknown name and a null bundle make five failures with one log entry
    // each. The successful open in between adds none.
    EXPECT_EQ(log.CountAtLeast(LogLevel::Warning), 5u);
    EXPECT_TRUE(log.Contains("no such bundle file"));
    EXPECT_TRUE(log.Contains("no bundle data at the offset"));
}

// A request never completes inside the call that makes it, and a failed one still becomes done,
// with a null result. Code waiting on IsDone therefore does not hang on a bad offset or an unknown
// name.
TEST_F(AssetStoreTest, AsyncRequestsAreDoneOnTheNextFrame) {
    auto open = AssetStore::LoadBundleAsync(path, 17);
    auto bad = AssetStore::LoadBundleAsync(path, 3);
    EXPECT_FALSE(open->IsDone());
    Frames(1);
    ASSERT_TRUE(open->IsDone());
    ASSERT_TRUE(open->bundle);
    ASSERT_TRUE(bad->IsDone());
    EXPECT_FALSE(bad->bundle);
    auto load = AssetStore::LoadAssetAsync(open->bundle, "paytable");
    auto missing = AssetStore::LoadAssetAsync(open->bundle, "nope");
    EXPECT_FALSE(load->IsDone());
    Frames(1);
    ASSERT_TRUE(load->IsDone() && missing->IsDone());
    EXPECT_EQ(std::dynamic_pointer_cast<TextAsset>(load->asset)->text(), "3 cherries pay 50");
    EXPECT_FALSE(missing->asset);
}

TEST_F(AssetStoreTest, UnloadUnusedForgetsOnlyAssetsNobodyHolds) {
    auto b = AssetStore::LoadBundle(path, 17);
    auto held = AssetStore::LoadAsset(b, "logo");
    // The returned shared pointer is a temporary, so after this statement the test itself no
    // longer keeps the asset alive.
    std::weak_ptr<Asset> dropped = AssetStore::LoadAsset(b, "raw.bin");
    EXPECT_FALSE(dropped.expired());  // kept by the bundle
    // The count is 1 for raw.bin alone; the logo is skipped because held still refers to it.
    EXPECT_EQ(AssetStore::UnloadUnusedAssets(), 1u);
    EXPECT_TRUE(dropped.expired());
    EXPECT_EQ(AssetStore::LoadAsset(b, "logo"), held);
}

TEST_F(AssetStoreTest, ResourcesComeFromThePackageFolderOrItsArchive) {
    rk::test::TempDir pkg;
    // The folder and the archive use the same resource names but different text, so the result
    // shows which of the two was read.
    rk::test::WriteFile(pkg.Path() / "Resources" / "lua" / "boot.bytes", "boot bytes");
    auto png = rk::test::GradientPng(2, 2);
    WriteBytes(pkg.Path() / "Resources" / "icon.png", png);
    std::string zipPath = (dir.Path() / "package.zip").string();
    rk::test::WriteZip(zipPath, {{"Resources/lua/boot.bytes", "zipped boot"},
                                 {"Resources/icon.png", std::string(png.begin(), png.end())}});
    for (const std::string& root : {pkg.Str(), zipPath}) {
        // Storage is reset before the package path changes, so the archive round does not lean on
        // what the folder round loaded.
        AssetStore::Reset();
        Paths p = CurrentPaths();
        p.packageDataPath = root;
        SetCurrentPaths(p);
        auto text = AssetStore::LoadTextResource("lua/boot");
        ASSERT_TRUE(text) << root;
        EXPECT_EQ(text->text(), root == zipPath ? "zipped boot" : "boot bytes");
        auto icon = std::dynamic_pointer_cast<Texture>(AssetStore::LoadResource("icon"));
        ASSERT_TRUE(icon) << root;
        EXPECT_EQ(icon->width(), 2);
        // The icon exists but is a texture, so asking for it as text gives none instead of a
        // wrongly typed object.
        EXPECT_FALSE(AssetStore::LoadTextResource("icon"));  // not a text
        EXPECT_FALSE(AssetStore::LoadResource("nothing"));
        // Names that lead out of the Resources folder: one step up, an absolute path, and a path
        // that enters lua and then climbs two levels. They must fail for the folder and the
        // archive alike.
        for (const char* escape : {"../outside", "/etc/passwd", "lua/../../x"})
            EXPECT_FALSE(AssetStore::LoadResource(escape)) << escape;
    }
}

TEST_F(AssetStoreTest, ABundleInsideAZippedPackageOpens) {
    std::string zipPath = (dir.Path() / "package.zip").string();
    auto bytes = SampleBundle();
    rk::test::WriteZip(zipPath,
                       {{"bundles/sample.bundle", std::string(bytes.begin(), bytes.end())}});
    Paths p = CurrentPaths();
    p.packageDataPath = zipPath;
    SetCurrentPaths(p);
    // The path runs on through the archive file as if it were a folder. The 17-byte offset counts
    // from the start of the entry's content, not from the start of the archive.
    auto b = AssetStore::LoadBundle(zipPath + "/bundles/sample.bundle", 17);
    ASSERT_TRUE(b);
    EXPECT_TRUE(AssetStore::LoadAsset(b, "paytable"));
}

}  // namespace
}  // namespace rk::engine
