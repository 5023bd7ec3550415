// The asynchronous unpack: validation, the worker's slices and pauses, progress frame by frame,
// errors and the final callback, passwords from zip and 7z.
#include <gtest/gtest.h>

#include <memory>

#include "io/FileUtils.h"
#include "script/Callback.h"
#include "zip_fixture.h"

namespace rk::test {
namespace {

class UnZipTest : public ZipTest {
protected:
    // Starts an unpack whose callbacks write into the journal, tagged with the frame number.
    void Start(const fs::path& archive, const fs::path& out, const std::string& password = "") {
        FileUtils::UnZip(
            archive.string(), out.string(),
            [this](int a, int b) {
                journal.push_back("progress " + std::to_string(a) + "/" + std::to_string(b));
            },
            [this](std::string m) { journal.push_back("error " + m); },
            [this](bool ok, std::string text) {
                journal.push_back(std::string("done ") + (ok ? "true" : "false") + " '" + text +
                                  "'");
            },
            password);
    }
    // Frames until the routine has ended, running the job after the first one.
    void Finish() {
        Frames(1);
        RunJobs();
        Frames(3);
    }
    std::vector<std::string> journal;
};

TEST_F(UnZipTest, ThreeEntriesReportProgressThenSucceed) {
    Tree tree{{"a.txt", "alpha"}, {"sub/b.txt", "beta"}};
    fs::path archive = ZipTool("three.zip", tree);  // a.txt, sub/, sub/b.txt
    Start(archive, At("out"));
    EXPECT_TRUE(journal.empty()) << "nothing is reported during the call";
    ASSERT_EQ(jobs.size(), 1u) << "the job is queued at once";
    Finish();
    // Second step: progress before the job ran; the job pauses after its second entry (one
    // frame: progress 2/3); it ends before the next look, so the last count seen is below 3.
    EXPECT_EQ(journal, (std::vector<std::string>{"progress 0/0", "progress 2/3", "done true ''"}));
    EXPECT_EQ(pauses, std::vector<int32_t>{18});
    EXPECT_EQ(ReadTree(At("out")), (Tree{{"a.txt", "alpha"}, {"sub/", ""}, {"sub/b.txt", "beta"}}));
    ASSERT_TRUE(ZipUtil::unzip);
    EXPECT_EQ(ZipUtil::unzip->UnZipCount(), 3);
    EXPECT_EQ(ZipUtil::unzip->AllZipCount(), 3);
}

TEST_F(UnZipTest, WorkerPausesAfterEverySliceOfSixteenMilliseconds) {
    Tree tree;
    for (int i = 0; i < 9; ++i) tree["f" + std::to_string(i)] = std::to_string(i);
    // 5 ms per reading: a slice opens with one reading and each entry reads once more, so the
    // slice reaches 16 ms (20) after its fourth entry.
    ZipUtil::SetPacing({[this] { return clockMs += 5; },
                        [this](int32_t ms) {
                            pauses.push_back(ms);
                            engine.Frame();
                        }});
    Start(ZipTool("nine.zip", tree), At("out"));
    Finish();
    EXPECT_EQ(pauses, (std::vector<int32_t>{18, 18}));
    EXPECT_EQ(journal, (std::vector<std::string>{"progress 0/0", "progress 4/9", "progress 8/9",
                                                 "done true ''"}));
    EXPECT_EQ(ReadTree(At("out")).size(), 9u);
}

TEST_F(UnZipTest, RefusedArgumentsCallBackAtOnceAndStartNothing) {
    struct Case {
        std::string zip, out;
    };
    for (const Case& c : {Case{"", At("out").string()}, Case{At("a.zip").string(), ""},
                          Case{At("Pack.ZIP").string(), At("pack.zip").string()}}) {
        journal.clear();
        FileUtils::UnZip(
            c.zip, c.out, nullptr, [this](std::string m) { journal.push_back("error " + m); },
            [this](bool ok, std::string text) {
                journal.push_back(std::string(ok ? "true" : "false") + "'" + text + "'");
            },
            "");
        Frames(3);
        EXPECT_EQ(journal, std::vector<std::string>{"false' params is error '"}) << c.zip;
        EXPECT_TRUE(jobs.empty());
    }
    EXPECT_EQ(ReadTree(dir.Path()), Tree{}) << "nothing written";
    // Without a callback the refusal is silent.
    FileUtils::UnZip("", "x", nullptr, nullptr, nullptr, "");
}

TEST_F(UnZipTest, MissingArchiveReportsOneErrorThenFailure) {
    Start(At("missing.zip"), At("out"));
    Finish();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0], "progress 0/0");
    EXPECT_NE(journal[1].find("error cannot open archive"), std::string::npos) << journal[1];
    EXPECT_NE(journal[1].find("missing.zip"), std::string::npos);
    EXPECT_EQ(journal[2], "done false ''");
    EXPECT_TRUE(log.Contains(journal[1].substr(6))) << "the message is logged";
    EXPECT_EQ(log.CountAtLeast(engine::LogLevel::Error), 1u);
    EXPECT_FALSE(fs::exists(At("out")));
}

TEST_F(UnZipTest, PasswordsOfZipAndSevenZip) {
    if (!HaveTool("zip") || !HaveTool("7z")) GTEST_SKIP() << "zip and 7z are needed";
    const Tree tree{{"big.txt", Compressible(20000)}, {"d/small.txt", Compressible(3000, 'b')}};
    struct Case {
        const char* name;
        fs::path archive;
    };
    const Case cases[] = {{"pkware", ZipTool("pk.zip", tree, "s3cret")},
                          {"aes", SevenZipAes("aes.zip", tree, "s3cret")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        fs::path out = At(std::string("out-") + c.name);
        Start(c.archive, out, "s3cret");
        Finish();
        EXPECT_EQ(journal.back(), "done true ''") << journal[journal.size() - 2];
        Tree got = ReadTree(out);
        EXPECT_TRUE(got["big.txt"] == tree.at("big.txt"));
        EXPECT_TRUE(got["d/small.txt"] == tree.at("d/small.txt"));

        // A wrong password fails the first encrypted entry; its target is not left half made.
        // (A wrong traditional password passes its one-byte check now and then, a wrong AES one
        // its two-byte check very rarely; the data check or the authentication code then fails.)
        journal.clear();
        fs::path bad = At(std::string("bad-") + c.name);
        Start(c.archive, bad, "wrong");
        Finish();
        ASSERT_EQ(journal.size(), 3u);
        EXPECT_TRUE(journal[1] == "error Wrong password provided" ||
                    journal[1] == "error CRC error" || journal[1].starts_with("error Zlib error") ||
                    journal[1].starts_with("error authentication code"))
            << journal[1];
        EXPECT_EQ(journal[2], "done false ''");
        EXPECT_FALSE(fs::exists(bad / "big.txt"));

        journal.clear();
        Start(c.archive, At(std::string("none-") + c.name));
        Finish();
        ASSERT_EQ(journal.size(), 3u);
        EXPECT_EQ(journal[1], "error No password provided");
    }
}

TEST_F(UnZipTest, EmptyArchiveAndFoldersOnly) {
    fs::path empty = At("empty.zip");
    WriteEmptyZip(empty);
    Start(empty, At("out-empty"));
    Finish();
    EXPECT_EQ(journal, (std::vector<std::string>{"progress 0/0", "done true ''"}));

    journal.clear();
    fs::path folders = At("folders.zip");
    WriteZip(folders, {{"a/", ""}, {"a/b/", ""}, {"c/", ""}});
    Start(folders, At("out-folders"));
    Finish();
    EXPECT_EQ(journal.back(), "done true ''");
    EXPECT_EQ(ReadTree(At("out-folders")), (Tree{{"a/", ""}, {"a/b/", ""}, {"c/", ""}}));
    EXPECT_EQ(ZipUtil::unzip->UnZipCount(), 3) << "folders count as entries";
}

TEST_F(UnZipTest, AbortChangesNothing) {
    fs::path archive = ZipTool("abort.zip", {{"a", "1"}, {"b", "2"}});
    Start(archive, At("out"));
    FileUtils::UnZipAbort();
    ZipUtil::Abort();
    ZipUtil::unzip->Abort();
    Finish();
    EXPECT_EQ(journal.back(), "done true ''");
    EXPECT_EQ(ReadTree(At("out")), (Tree{{"a", "1"}, {"b", "2"}}));
}

TEST_F(UnZipTest, EachRoutineFollowsItsOwnJob) {
    fs::path one = ZipTool("one.zip", {{"x", "1"}});
    std::vector<std::string> seen;
    auto done = [&](std::string tag) {
        return [&seen, tag](bool ok, std::string) { seen.push_back(tag + (ok ? "+" : "-")); };
    };
    FileUtils::UnZip(one.string(), At("o1").string(), nullptr, nullptr, done("first"), "");
    FileUtils::UnZip(At("nope.zip").string(), At("o2").string(), nullptr, nullptr, done("second"),
                     "");
    Finish();
    EXPECT_EQ(seen, (std::vector<std::string>{"first+", "second-"}));
    EXPECT_EQ(ZipUtil::unzip->ZipFile(), At("nope.zip").string()) << "the latest job";
}

TEST_F(UnZipTest, StoppingTheHostLeavesTheJobToFinish) {
    fs::path archive = ZipTool("stop.zip", {{"a", "1"}});
    Start(archive, At("out"));
    host->OnStopAllCoroutines();
    Finish();
    EXPECT_TRUE(journal.empty()) << "no callback after the routine was stopped";
    EXPECT_EQ(ReadTree(At("out")), (Tree{{"a", "1"}})) << "the job still ran to its end";
}

// The job holds nothing of the engine: torn down mid-unpack, the engine takes the routine and
// its callbacks with it while the job still runs to its end.
TEST(UnZipTeardown, TheJobOutlivesTheEngine) {
    TempDir dir;
    std::vector<std::function<void()>> jobs;
    ZipUtil::SetSubmit([&jobs](std::function<void()> job) { jobs.push_back(std::move(job)); });
    ZipUtil::SetPacing({[] { return int64_t{0}; }, [](int32_t) {}});
    fs::path archive = dir.Path() / "a.zip";
    WriteZip(archive, {{"a", "1"}, {"sub/b", "2"}});
    int calls = 0;
    {
        engine::Engine::Options o;
        o.virtualClock = true;
        o.fixedDt = 1.0 / 16;
        auto engine = std::make_unique<engine::Engine>(o);
        engine::SceneObject::Create("Root")->AddComponent<CoroutineHelper>();
        FileUtils::UnZip(
            archive.string(), (dir.Path() / "out").string(), [&calls](int, int) { ++calls; },
            [&calls](std::string) { ++calls; }, [&calls](bool, std::string) { ++calls; }, "");
        engine->Frame();
        ASSERT_EQ(calls, 1) << "one progress report so far";
    }
    EXPECT_EQ(CoroutineHelper::Instance(), nullptr);
    ASSERT_EQ(jobs.size(), 1u);
    jobs.front()();
    EXPECT_EQ(calls, 1) << "nothing is called once the engine is gone";
    EXPECT_EQ(ReadFile(dir.Path() / "out/sub/b"), "2");
    ASSERT_TRUE(ZipUtil::unzip);
    EXPECT_TRUE(ZipUtil::unzip->ExecExit());
    EXPECT_EQ(ZipUtil::unzip->UnZipCount(), 2);
    ZipUtil::SetSubmit({});
    ZipUtil::SetPacing({});
    ZipUtil::unzip.reset();
}

}  // namespace
}  // namespace rk::test
