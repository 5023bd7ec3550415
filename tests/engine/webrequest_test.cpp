/*
 * Checks how WebRequest answers GET and HEAD for files on disk and for entries inside a zip
 * package: result, response code, body, headers and error text. The fixture builds a plain folder
 * and a zip in a temporary directory, a test selects one as the package through the current paths,
 * and a fetch then finishes inside Send, so results can be compared without waiting. The current
 * paths and PackageArchive's open archives are shared beyond a single test, so teardown resets
 * both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/PackageArchive.h"
#include "engine/Paths.h"
#include "engine/web/WebRequest.h"
#include "support/TestSupport.h"
#include "support/ZipFixture.h"

namespace rk::engine {
namespace {

namespace fs = std::filesystem;
using R = WebRequestResult;

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CurrentPaths();
        // The folder and the zip both hold a version.json, but with different contents ("a"
        // against "z"), so a body shows which source answered.
        rk::test::WriteFile(dir.Path() / "folder/version.json", "{\"a\":1}");
        rk::test::WriteFile(dir.Path() / "folder/zero.bin", "");
        rk::test::WriteFile(dir.Path() / "plain dir/x y.txt", "spaced");
        big = std::string(300000, '\0');
        // Gives a non-uniform pattern (1, 8, 15, ...) that repeats only every 256 bytes, so
        // dropped or misplaced data is likely to show up in the comparison.
        for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 1);
        rk::test::WriteZip(
            dir.Path() / "pkg.zip",
            {{"version.json", "{\"z\":2}"}, {"lua/", ""}, {"lua/big.bin", big}, {"zero.bin", ""}});
    }
    void TearDown() override {
        SetCurrentPaths(saved);
        // Runs while dir still exists, because fixture members are destroyed only after TearDown.
        PackageArchive::CloseAll();
    }
    // Starts from the saved paths, so only packageDataPath differs from what the process had
    // before the test.
    void Package(const std::string& rel) {
        Paths p = saved;
        p.packageDataPath = At(rel);
        SetCurrentPaths(p);
    }
    // Joins text only and does no escaping, so a case that needs %20 writes it itself. rel must
    // not start with a slash, or operator/ would drop the temporary directory.
    std::string At(const std::string& rel) const { return (dir.Path() / rel).string(); }

    // Sends a GET and returns it finished (file locations finish inside Send).
    static std::unique_ptr<WebRequest> Fetch(const std::string& url, bool head = false) {
        auto r = head ? WebRequest::Head(url) : WebRequest::Get(url);
        r->Send();
        // A non-fatal check, since ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(r->isDone()) << url;
        return r;
    }
    // Keeps a null body apart from an empty one: zero.bin gives "", a missing file gives "<no
    // body>".
    static std::string Body(const WebRequest& r) {
        const auto* b = r.body();
        return b ? std::string(b->begin(), b->end()) : "<no body>";
    }

    rk::test::TempDir dir;
    Paths saved;
    std::string big;
};

TEST_F(WebRequestTest, ServesFileLocations) {
    Package("folder");
    struct Case {
        std::string url;
        R result;
        long code;
        std::string body;
    };
    // Percent escapes are decoded only in the file: form; the bare path with real spaces is used
    // as it stands. A missing file is a 404 ProtocolError, while a directory is a ConnectionError
    // with code 0. A foreign host, a malformed escape, an encoded NUL, an unsupported scheme and
    // an empty URL all end as OtherError.
    const Case cases[] = {
        {At("folder/version.json"), R::Success, 200, "{\"a\":1}"},
        {"file://" + At("folder/version.json"), R::Success, 200, "{\"a\":1}"},
        {"file://localhost" + At("folder/version.json"), R::Success, 200, "{\"a\":1}"},
        {"FILE:" + At("folder/version.json"), R::Success, 200, "{\"a\":1}"},
        {"file://" + At("plain%20dir/x%20y.txt"), R::Success, 200, "spaced"},
        {At("plain dir/x y.txt"), R::Success, 200, "spaced"},
        {"file://" + At("folder/version.json") + "?t=1", R::Success, 200, "{\"a\":1}"},
        {At("folder/zero.bin"), R::Success, 200, ""},
        {At("folder/missing"), R::ProtocolError, 404, "<no body>"},
        {At("folder"), R::ConnectionError, 0, "<no body>"},
        {"file://elsewhere/etc/hosts", R::OtherError, 0, "<no body>"},
        {"file://" + At("bad%zzescape"), R::OtherError, 0, "<no body>"},
        {"file://" + At("nul%00byte"), R::OtherError, 0, "<no body>"},
        {"ftp://example.invalid/x", R::OtherError, 0, "<no body>"},
        {"", R::OtherError, 0, "<no body>"},
    };
    for (const auto& c : cases) {
        auto r = Fetch(c.url);
        EXPECT_EQ(r->result(), c.result) << c.url;
        EXPECT_EQ(r->responseCode(), c.code) << c.url;
        EXPECT_EQ(Body(*r), c.body) << c.url;
        // Error text must be present exactly when the request did not succeed.
        EXPECT_EQ(r->error().empty(), c.result == R::Success) << c.url << ": " << r->error();
    }
}

TEST_F(WebRequestTest, ServesEntriesOfAnArchivePackage) {
    Package("pkg.zip");
    std::string root = At("pkg.zip");
    struct Case {
        std::string url;
        R result;
        std::string body;
    };
    // Dot segments are resolved before the entry is looked up, so lua/../version.json finds
    // version.json, and a path may even step out of the archive and back in.
    const Case cases[] = {
        {root + "/version.json", R::Success, "{\"z\":2}"},
        {"file://" + root + "/version.json", R::Success, "{\"z\":2}"},
        {root + "/./lua/../version.json", R::Success, "{\"z\":2}"},
        {root + "/lua/big.bin", R::Success, big},
        {root + "/zero.bin", R::Success, ""},
        {root + "/missing.txt", R::ProtocolError, "<no body>"},
        {root + "/lua", R::ProtocolError, "<no body>"},  // a folder entry is no file
        {root + "/../pkg.zip/version.json", R::Success, "{\"z\":2}"},
    };
    for (const auto& c : cases) {
        auto r = Fetch(c.url);
        EXPECT_EQ(r->result(), c.result) << c.url << ": " << r->error();
        EXPECT_EQ(Body(*r), c.body) << c.url;
    }
    // Outside the archive, locations are plain files again.
    EXPECT_EQ(Body(*Fetch(At("folder/version.json"))), "{\"a\":1}");
}

TEST_F(WebRequestTest, HeadGivesTheLengthWithoutABody) {
    Package("pkg.zip");
    // Both version.json bodies are 7 bytes long, so one expected length serves the disk file and
    // the archive entry. The lower-case name here and the capitalised one below show that header
    // lookup ignores case.
    for (const std::string& url : {At("folder/version.json"), At("pkg.zip") + "/version.json"}) {
        auto r = Fetch(url, true);
        EXPECT_EQ(r->result(), R::Success) << url;
        EXPECT_EQ(r->body(), nullptr) << url;
        EXPECT_EQ(r->GetResponseHeader("content-length"), "7") << url;
    }
    auto get = Fetch(At("pkg.zip") + "/lua/big.bin");
    EXPECT_EQ(get->GetResponseHeader("Content-Length"), std::to_string(big.size()));
    EXPECT_EQ(get->GetResponseHeader("X-Missing"), std::nullopt);
    // TakeBody gives the bytes away once; afterwards body() is null and a second call returns
    // nullopt.
    auto taken = get->TakeBody();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->size(), big.size());
    EXPECT_EQ(get->body(), nullptr) << "the body moved out";
    EXPECT_EQ(get->TakeBody(), std::nullopt);
}

TEST_F(WebRequestTest, ADamagedArchiveFailsItsRequests) {
    // Begins with a zip local header signature but has no valid structure behind it. The result
    // must be ConnectionError, not the ProtocolError of a missing entry, and the message must name
    // the archive.
    rk::test::WriteFile(dir.Path() / "broken.zip", "PK\x03\x04 not really a zip");
    Package("broken.zip");
    auto r = Fetch(At("broken.zip") + "/version.json");
    EXPECT_EQ(r->result(), R::ConnectionError);
    EXPECT_NE(r->error().find("broken.zip"), std::string::npos) << r->error();
    EXPECT_EQ(r->body(), nullptr);
}

// Regression: an entry whose data inflated past its declared size was handed over whole (4 MiB
// for a 10-byte entry) before being called damaged.
TEST_F(WebRequestTest, AnEntryLongerThanItsDeclaredSizeIsNotReadPastIt) {
    rk::test::WriteZip(dir.Path() / "long.zip", {{"big.bin", std::string(4 << 20, '\0')}});
    std::string z = rk::test::ReadFile(dir.Path() / "long.zip");
    // Overwrites four bytes in little-endian order, as zip stores them: 10 becomes 0A 00 00 00.
    // Offset 22 can be absolute because the only entry's local header starts the file.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) z[at + i] = static_cast<char>(v >> (8 * i));
    };
    // The uncompressed size in the local header and in the central directory.
    put32(22, 10);
    // The central directory follows the entry's data, so its position has to be searched for; the
    // size field lies 24 bytes into its record.
    const size_t central = z.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    put32(central + 24, 10);
    rk::test::WriteFile(dir.Path() / "long.zip", z);

    uint64_t handed = 0;
    // Calls Read directly to count what reaches the callback, which a WebRequest would not reveal.
    auto e = PackageArchive::Read(At("long.zip"), "big.bin",
                                  [&](std::span<const uint8_t> c) { handed += c.size(); });
    EXPECT_EQ(e.status, PackageArchive::Status::Failed);
    // Up to 10 bytes may arrive before the failure is known, so a caller must check the status
    // before relying on chunks it has received.
    EXPECT_LE(handed, 10u);
    Package("long.zip");
    auto r = Fetch(At("long.zip") + "/big.bin");
    EXPECT_EQ(r->result(), R::ConnectionError);
    EXPECT_NE(r->error().find("damaged"), std::string::npos) << r->error();
}

TEST_F(WebRequestTest, AnArchiveRewrittenInPlaceIsReopened) {
    Package("pkg.zip");
    EXPECT_EQ(Body(*Fetch(At("pkg.zip") + "/version.json")), "{\"z\":2}");
    // Rewrites the same path with no CloseAll in between. The new file also differs in content
    // length and entry count, so this does not cover a rewrite that keeps the size.
    rk::test::WriteZip(dir.Path() / "pkg.zip", {{"version.json", "{\"z\":3, \"longer\":1}"}});
    EXPECT_EQ(Body(*Fetch(At("pkg.zip") + "/version.json")), "{\"z\":3, \"longer\":1}");
}

TEST_F(WebRequestTest, SendOnceAndAbortBeforeSend) {
    auto r = WebRequest::Get(At("folder/version.json"));
    r->SetRequestHeader("Accept", "*/*");
    r->SetTimeout(5);
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(r->result(), R::InProgress);
    r->Send();
    // A request is single use: once sent, both another Send and a header change throw logic_error.
    EXPECT_THROW(r->Send(), std::logic_error);
    EXPECT_THROW(r->SetRequestHeader("a", "b"), std::logic_error);
    auto unsent = WebRequest::Get(At("folder/version.json"));
    unsent->Abort();
    EXPECT_FALSE(unsent->isDone()) << "nothing to abort before Send";
    // The file exists and a GET for it succeeds, so the method alone causes this failure.
    auto post = std::make_unique<WebRequest>("POST", At("folder/version.json"));
    post->Send();
    EXPECT_EQ(post->result(), R::OtherError);
}

}  // namespace
}  // namespace rk::engine
