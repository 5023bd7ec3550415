// The unpack worker on the real pool while the main thread runs frames: the counters, the error
// and the end flag cross threads, and two unpacks run side by side. The slice clock is a counter
// and the pause only yields, so nothing here waits on wall time.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/CoroutineHelper.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "io/FileUtils.h"
#include "io/ZipUtil.h"
#include "script/Callback.h"
#include "support/TestSupport.h"
#include "support/ZipFixture.h"

// libzip turns entry times into time_t with mktime, and glibc reloads the time zone inside it
// under a lock of its own that the race detector cannot see: two workers opening archives then
// look like a race in tzset_internal.
extern "C" const char* __tsan_default_suppressions() {
    return "race:tzset_internal\n";
}

namespace rk::test {
namespace {

namespace fs = std::filesystem;

class ZipThreadsTest : public ::testing::Test {
protected:
    ZipThreadsTest() {
        ZipUtil::SetSubmit({});
        ZipUtil::SetPacing({[this] { return clock.fetch_add(10) + 10; },
                            [this](int32_t) {
                                pauses.fetch_add(1);
                                std::this_thread::yield();
                            }});
    }
    ~ZipThreadsTest() override {
        ZipUtil::SetPacing({});
        ZipUtil::unzip.reset();
    }
    static engine::Engine::Options Options() {
        engine::Engine::Options o;
        o.virtualClock = true;
        o.fixedDt = 1.0 / 16;
        return o;
    }

    std::atomic<int64_t> clock{0};
    std::atomic<int> pauses{0};
    LogCapture log;
    TempDir dir;
    engine::Engine engine{Options()};
    CoroutineHelper* host = engine::SceneObject::Create("Root")->AddComponent<CoroutineHelper>();
};

struct Unpack {
    std::vector<std::pair<int, int>> progress;
    std::vector<std::string> errors;
    int dones = 0;
    bool ok = false;
};

TEST_F(ZipThreadsTest, WorkersReportThroughFramesUntilTheyEnd) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back({"d" + std::to_string(i % 4) + "/f" + std::to_string(i),
                           std::string(2000 + i, static_cast<char>('a' + i % 26))});
    const fs::path archive = dir.Path() / "many.zip";
    WriteZip(archive, entries);

    Unpack runs[3];
    const fs::path outs[3] = {dir.Path() / "o1", dir.Path() / "o2", dir.Path() / "o3"};
    const fs::path sources[3] = {archive, archive, dir.Path() / "missing.zip"};
    for (int i = 0; i < 3; ++i) {
        Unpack& r = runs[i];
        FileUtils::UnZip(
            sources[i].string(), outs[i].string(),
            [&r](int a, int b) {
                r.progress.push_back({a, b});
            },
            [&r](std::string m) { r.errors.push_back(m); },
            [&r](bool ok, std::string) {
                ++r.dones;
                r.ok = ok;
            },
            "");
    }
    auto allDone = [&] { return runs[0].dones && runs[1].dones && runs[2].dones; };
    for (long frames = 0; !allDone() && frames < 50'000'000; ++frames) {
        engine.Frame();
        std::this_thread::yield();
    }
    ASSERT_TRUE(allDone());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(runs[i].ok);
        EXPECT_TRUE(runs[i].errors.empty());
        int last = 0;
        for (auto [a, b] : runs[i].progress) {
            EXPECT_TRUE(b == 0 || b == 40) << b;
            EXPECT_LE(a, b);
            EXPECT_GE(a, last) << "counts only grow";
            last = a;
        }
        for (const auto& [name, content] : entries) EXPECT_EQ(ReadFile(outs[i] / name), content);
    }
    EXPECT_FALSE(runs[2].ok);
    ASSERT_EQ(runs[2].errors.size(), 1u);
    EXPECT_NE(runs[2].errors[0].find("missing.zip"), std::string::npos);
    EXPECT_GT(pauses.load(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(runs[i].dones, 1);
}

}  // namespace
}  // namespace rk::test
