#pragma once
// Downloads driven frame by frame on the virtual clock against real servers on loopback. Between
// frames the loop waits for network activity (never for time); a frame cap ends a stuck case.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/AsyncTask.h"
#include "core/CoroutineHelper.h"
#include "core/TimerManager.h"
#include "engine/web/WebRequest.h"
#include "io/Download.h"
#include "io/DownloadManager.h"
#include "io/FileUtils.h"
#include "support/AppFixture.h"
#include "support/Frames.h"

namespace rk::test {

using namespace User::Http::Download;

// Deterministic, incompressible-looking bytes.
inline std::string Content(size_t n, uint32_t seed = 1) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x);
    }
    return s;
}

// Byte comparison that reports sizes and the first difference instead of the bytes.
inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    return ::testing::AssertionFailure()
           << "sizes " << got.size() << " vs " << want.size() << ", first difference at " << i;
}

// Everything a record's callbacks told, in order.
struct Outcome {
    int successes = 0;
    int failures = 0;
    int overs = 0;  // the scheduler's completion handler, when the test sets one
    std::string errorMsg, ex;
    DownLoadErrorState state = DownLoadErrorState::None;
    std::vector<std::pair<int64_t, int64_t>> sizes;
    std::vector<float> progress;
    std::vector<float> speeds;
    std::vector<std::string> events;
    bool Done() const { return successes + failures > 0; }
};

class DownloadTest : public AppTest {
protected:
    DownloadTest() {
        auto* root = engine::SceneObject::Create("Root");
        root->AddComponent<CoroutineHelper>();
        root->AddComponent<TimerManager>();
        AsyncTaskManager::Setup();
        DownloadManager::ResetForTests();
    }
    ~DownloadTest() override { DownloadManager::ResetForTests(); }

    std::shared_ptr<DownloadData> Record(const std::string& url, const std::string& name,
                                         Outcome& out) {
        auto d = std::make_shared<DownloadData>(url, (Data() / name).string());
        d->onOneSuccess = [&out](DataPtr) {
            ++out.successes;
            out.events.push_back("success");
        };
        d->onOneFailure = [&out](std::string msg, std::string ex, DownLoadErrorState s, DataPtr) {
            ++out.failures;
            out.errorMsg = msg;
            out.ex = ex;
            out.state = s;
            out.events.push_back("failure");
        };
        d->onProgressFileSize = [&out](int64_t a, int64_t b) { out.sizes.emplace_back(a, b); };
        d->onProgress = [&out](float p) { out.progress.push_back(p); };
        return d;
    }

    // Frames until done() holds; false when the cap was reached first.
    template <class Pred>
    bool RunUntil(Pred done, int maxFrames = 20000) {
        // At least one frame runs, even when done() already holds.
        engine.Frame();
        return test::FramesUntil(
            engine, done, [] { engine::WebRequest::WaitForActivity(std::chrono::milliseconds(2)); },
            {.frames = maxFrames - 1, .wall = std::chrono::hours(1)});
    }
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Frame();
            engine::WebRequest::WaitForActivity(std::chrono::milliseconds(1));
        }
    }

    std::string Md5Of(const std::string& content) {
        auto p = Data() / "md5-reference.bin";
        WriteFile(p, content);
        auto md5 = FileUtils::GetMD5HashFromFile(p.string());
        std::filesystem::remove(p);
        return md5.value_or("");
    }
    std::string Saved(const std::string& name) { return ReadFile(Data() / name); }
};

}  // namespace rk::test
