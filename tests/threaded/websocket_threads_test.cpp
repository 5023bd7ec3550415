// WebSocket helpers raced against their connection threads: the main thread sends, drains and
// drops helpers while the I/O threads deliver. Every event exactly once and in order, nothing
// after Dispose or after the helper is gone. Frames run until the traffic is in, with a
// wall-time bound as a hang guard only.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "net/net_fixture.h"
#include "support/WsTestServer.h"

namespace rk::test {
namespace {

class WebSocketThreads : public NetTest {
protected:
    WsTestServer server;

    std::shared_ptr<WebSocketHelper> Opened(std::vector<int>& ids, int& opened) {
        auto h = WebSocketHelper::CreateWebSocketHelper(server.Url(), std::nullopt);
        h->OnOpenForLua([&opened](WebSocketHelper::Connection) { ++opened; });
        h->OnBinaryForLua([&ids](WebSocketHelper::Connection, int id, std::vector<uint8_t>) {
            ids.push_back(id);
        });
        h->OpenWebSocket();
        return h;
    }
};

TEST_F(WebSocketThreads, EchoesWhileSendingArriveOnceEachInOrderPerConnection) {
    constexpr int kHelpers = 3, kMessages = 2000;
    std::vector<std::vector<int>> ids(kHelpers);
    int opened = 0;
    std::vector<std::shared_ptr<WebSocketHelper>> helpers;
    for (int i = 0; i < kHelpers; ++i) helpers.push_back(Opened(ids[i], opened));
    ASSERT_TRUE(RunUntil([&] { return opened == kHelpers; }, 60));
    std::vector<uint8_t> body(64, 0x5A);
    // Sends interleave with frames, so deliveries and sends overlap on every connection.
    for (int m = 0; m < kMessages; ++m) {
        for (auto& h : helpers) h->Send(m, body);
        if (m % 100 == 0) engine.Frame();
    }
    ASSERT_TRUE(RunUntil(
        [&] {
            for (auto& v : ids)
                if (v.size() < kMessages) return false;
            return true;
        },
        60));
    for (auto& v : ids) {
        ASSERT_EQ(v.size(), size_t(kMessages));
        for (int m = 0; m < kMessages; ++m) ASSERT_EQ(v[m], static_cast<int16_t>(m));
    }
}

TEST_F(WebSocketThreads, DisposeAndDropMidStreamDeliverNothingMore) {
    std::vector<int> disposedIds, droppedIds;
    int opened = 0;
    auto disposed = Opened(disposedIds, opened);
    auto dropped = Opened(droppedIds, opened);
    ASSERT_TRUE(RunUntil([&] { return opened == 2; }, 60));
    disposed->Send("burst 3000");
    dropped->Send("burst 3000");
    // Let some of the burst in, then cut both off while the rest is still arriving.
    ASSERT_TRUE(RunUntil([&] { return !disposedIds.empty() && !droppedIds.empty(); }, 60));
    disposed->Dispose();
    std::weak_ptr<WebSocketHelper> gone = dropped;
    dropped.reset();  // stops the connection and waits for its thread
    EXPECT_TRUE(gone.expired());
    size_t seenDisposed = disposedIds.size(), seenDropped = droppedIds.size();
    disposed->Send("close 1000 end");
    ASSERT_TRUE(RunUntilClosed(*disposed));
    for (int i = 0; i < 5; ++i) engine.Frame();
    EXPECT_EQ(disposedIds.size(), seenDisposed);
    EXPECT_EQ(droppedIds.size(), seenDropped);
}

TEST_F(WebSocketThreads, HelperDroppedFromItsOwnCallbackMidStreamEndsCleanly) {
    std::vector<int> ids;
    int opened = 0;
    auto h = Opened(ids, opened);
    std::weak_ptr<WebSocketHelper> gone = h;
    ASSERT_TRUE(RunUntil([&] { return opened == 1; }, 60));
    // The binary callback lets go of the only reference while the burst is still coming in: the
    // call finishes, then the helper and its connection go (its I/O thread joined) on this thread.
    h->OnBinaryForLua([&](WebSocketHelper::Connection, int id, std::vector<uint8_t>) {
        ids.push_back(id);
        if (ids.size() == 10) h.reset();
    });
    h->Send("burst 3000");
    ASSERT_TRUE(RunUntil([&] { return gone.expired(); }, 60));
    for (int i = 0; i < 5; ++i) engine.Frame();
    EXPECT_EQ(ids.size(), 10u);
}

TEST_F(WebSocketThreads, CloseFromTheMainThreadWhileReceivingEndsWithOneClosedEvent) {
    std::vector<int> ids;
    int opened = 0;
    std::atomic<int> closed{0};
    auto h = WebSocketHelper::CreateWebSocketHelper(server.Url(), std::nullopt);
    h->OnOpenForLua([&opened](WebSocketHelper::Connection) { ++opened; });
    h->OnBinaryForLua(
        [&ids](WebSocketHelper::Connection, int id, std::vector<uint8_t>) { ids.push_back(id); });
    // The closed event of a CloseWebSocket reaches no script; the raw connection still reports
    // exactly one, so count it there (this replaces the helper's own closed handler).
    h->webSocket->OnClosed([&closed](uint16_t, std::string) { closed.fetch_add(1); });
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return opened == 1; }, 60));
    h->Send("burst 2000");
    ASSERT_TRUE(RunUntil([&] { return !ids.empty(); }, 60));
    h->CloseWebSocket(1000, "enough");
    ASSERT_TRUE(RunUntilClosed(*h));
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace rk::test
