// The HTTP client thread against the main thread: many transfers at once, handlers fed while the
// client fills the next buffer, aborts and destructions racing completions, and the general
// client's threaded mode handing results back, handlers fed by their request's delivery thread
// while the main thread reads their counters and aborts, and threads waiting for plain requests.
// Real nginx on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "engine/web/WebRequest.h"
#include "io/HttpHelper.h"
#include "support/NginxServer.h"
#include "support/TestSupport.h"

namespace rk::test {
namespace {

using engine::WebRequest;
using engine::WebRequestResult;

class Collect : public engine::DownloadHandlerScript {
public:
    Collect() : DownloadHandlerScript(16 * 1024) {}
    bool ReceiveData(const uint8_t* d, int n) override {
        text.append(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
        return true;
    }
    std::string text;
};

// Fed off the main thread: `text` is read once the request is done, `received` at any time.
class CollectOffMain : public engine::DownloadHandlerScript {
public:
    explicit CollectOffMain(size_t buffer) : DownloadHandlerScript(buffer) {}
    bool ReceivesOffMainThread() const override { return true; }
    bool ReceiveData(const uint8_t* d, int n) override {
        text.append(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
        received.fetch_add(static_cast<size_t>(n));
        return true;
    }
    std::string text;
    std::atomic<size_t> received{0};
};

std::string Bytes(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7) >> 3);
    return s;
}

TEST(HttpThreads, ManyTransfersWithAbortsAndDestructionsRacingCompletion) {
    TempDir site;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(Bytes(256 * 1024, i));
        WriteFile(site.Path() / ("f" + std::to_string(i)), files.back());
    }
    NginxServer nginx(site.Path());
    struct Item {
        std::unique_ptr<WebRequest> request;
        std::shared_ptr<Collect> handler;
        int file;
    };
    std::vector<Item> items;
    for (int i = 0; i < 24; ++i) {
        Item it{WebRequest::Get(nginx.Url("f" + std::to_string(i % 4))),
                std::make_shared<Collect>(), i % 4};
        it.request->SetDownloadHandler(it.handler);
        it.request->Send();
        items.push_back(std::move(it));
    }
    for (int pass = 0; pass < 200000; ++pass) {
        WebRequest::PumpAll();
        if (pass == 3) {
            for (size_t i = 0; i < items.size(); i += 3) items[i].request->Abort();
            for (size_t i = 1; i < items.size(); i += 5) items[i].request.reset();
        }
        bool all = std::all_of(items.begin(), items.end(),
                               [](const Item& it) { return !it.request || it.request->isDone(); });
        if (all) break;
        WebRequest::WaitForActivity(std::chrono::milliseconds(2));
    }
    for (size_t i = 0; i < items.size(); ++i) {
        auto& it = items[i];
        if (!it.request) continue;
        ASSERT_TRUE(it.request->isDone()) << i;
        if (it.request->result() == WebRequestResult::Success)
            EXPECT_TRUE(it.handler->text == files[it.file]) << i;
        else
            EXPECT_EQ(it.request->error(), "aborted") << i;
    }
}

// Races the delivery threads (writing into their handlers, pausing and resuming the transfer)
// against the main thread reading the counters, aborting and destroying requests; and plain
// requests waited for on other threads. Checks after the race: every finished handler holds its
// file exactly, and no handler hears anything once its abort returned.
TEST(HttpThreads, OffMainThreadHandlersRaceAbortsAndWaitersSleepUntilDone) {
    TempDir site;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(Bytes(512 * 1024, i + 10));
        WriteFile(site.Path() / ("f" + std::to_string(i)), files.back());
    }
    NginxServer nginx(site.Path());
    struct Item {
        std::unique_ptr<WebRequest> request;
        std::shared_ptr<CollectOffMain> handler;
        int file;
        size_t atAbort = 0;
        bool aborted = false;
    };
    std::vector<Item> items;
    for (int i = 0; i < 24; ++i) {
        // Small buffers for some: many pauses and resumes.
        Item it{WebRequest::Get(nginx.Url("f" + std::to_string(i % 4))),
                std::make_shared<CollectOffMain>(i % 2 ? 4096 : 1 << 20), i % 4};
        it.request->SetDownloadHandler(it.handler);
        it.request->Send();
        items.push_back(std::move(it));
    }
    std::vector<std::thread> waiters;
    std::vector<size_t> waited(4, 0);
    for (int w = 0; w < 4; ++w) {
        waiters.emplace_back([&, w] {
            auto r = WebRequest::Get(nginx.Url("f" + std::to_string(w)));
            r->Send();
            r->WaitUntilDone();
            if (r->result() == WebRequestResult::Success && r->body()) waited[w] = r->body()->size();
        });
    }
    size_t seen = 0;
    for (int pass = 0; pass < 200000; ++pass) {
        for (auto& it : items) seen += it.handler->received.load();
        if (pass == 2) {
            for (size_t i = 0; i < items.size(); i += 3) {
                items[i].request->Abort();
                items[i].atAbort = items[i].handler->received.load();
                items[i].aborted = true;
            }
            for (size_t i = 1; i < items.size(); i += 5) items[i].request.reset();
        }
        bool all = std::all_of(items.begin(), items.end(),
                               [](const Item& it) { return !it.request || it.request->isDone(); });
        if (all) break;
        WebRequest::WaitForActivity(std::chrono::milliseconds(2));
    }
    // A busy machine may finish every transfer between one pass's reads and its check: read once
    // more after the loop so the total counts what arrived.
    for (auto& it : items) seen += it.handler->received.load();
    for (auto& t : waiters) t.join();
    for (int w = 0; w < 4; ++w) EXPECT_EQ(waited[w], files[w].size()) << w;
    EXPECT_GT(seen, 0u);
    for (size_t i = 0; i < items.size(); ++i) {
        auto& it = items[i];
        if (!it.request) continue;
        ASSERT_TRUE(it.request->isDone()) << i;
        if (it.aborted) {
            EXPECT_EQ(it.handler->received.load(), it.atAbort) << i << ": a call after the abort";
        }
        if (it.request->result() == WebRequestResult::Success)
            EXPECT_TRUE(it.handler->text == files[it.file]) << i;
        else
            EXPECT_EQ(it.request->error(), "aborted") << i;
    }
}

TEST(HttpThreads, GeneralClientThreadedModeAnswersEachRequestOnce) {
    TempDir site;
    WriteFile(site.Path() / "a", "answer");
    NginxServer nginx(site.Path());
    HttpHelper::SetHttpThreaded(true);
    HttpHelper::SetHttpThreadFrequencyInMS(1);
    std::vector<int> calls(16, 0);
    std::vector<std::shared_ptr<HTTPRequest>> requests;
    for (int i = 0; i < 16; ++i) {
        requests.push_back(HttpHelper::CreateHttpRequest(
            nginx.Url("a"), "", "",
            [&calls, i](std::shared_ptr<HTTPRequest>, std::shared_ptr<HTTPResponse>) {
                ++calls[i];
            }));
        requests.back()->Send();
        if (i % 4 == 0) requests.back()->Abort();
    }
    for (int pass = 0; pass < 100000; ++pass) {
        WebRequest::PumpAll();
        if (std::all_of(calls.begin(), calls.end(), [](int c) { return c > 0; })) break;
        WebRequest::WaitForActivity(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(calls[i], 1) << i;
        auto state = requests[i]->State();
        EXPECT_TRUE(state == HTTPRequestStates::Finished || state == HTTPRequestStates::Aborted)
            << i;
        if (state == HTTPRequestStates::Finished) {
            EXPECT_EQ(requests[i]->Response()->DataAsText(), "answer");
        }
    }
    HttpHelper::SetHttpThreaded(false);
}

}  // namespace
}  // namespace rk::test
