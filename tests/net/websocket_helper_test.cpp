// The WebSocket helper against real servers on loopback: the Python peer for interoperability,
// the in-process server where faults are injected, TLS with certificates made here, and a
// CONNECT proxy.
#include <gtest/gtest.h>

#include <stdexcept>

#include "net_fixture.h"
#include "support/WsTestServer.h"

namespace rk::test {
namespace {

using State = engine::WebSocket::State;

// Casts ints to bytes, so that frames can be written as plain number lists such as Bytes({0x45,
// 0x23, 9}).
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int b : v) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// ---- message id framing ----

TEST(WebSocketFraming, SendFrameIsLow16BitsLittleEndianThenTheWholeBody) {
    // Ids are cut to 16 bits without an error: 0x12345 loses its leading 1 and goes out as 0x2345,
    // low byte first, so 45 23. The ids -1 and 65535 therefore give the same two bytes and cannot
    // be told apart on the wire.
    struct Case {
        int id;
        std::vector<uint8_t> body, frame;
    } cases[] = {
        {0x12345, Bytes({9}), Bytes({0x45, 0x23, 9})},
        {0x1234, Bytes({1, 2}), Bytes({0x34, 0x12, 1, 2})},
        {-1, {}, Bytes({0xFF, 0xFF})},
        {-32768, Bytes({0}), Bytes({0x00, 0x80, 0})},
        {65535, {}, Bytes({0xFF, 0xFF})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebSocketHelper::Frame(c.id, c.body), c.frame) << "id " << c.id;
}

// The reading side treats the two bytes as signed, so an id of 65535 sent by one end arrives as
// -1. FF 7F is 0x7FFF, the largest id that keeps its value, and 00 80 is the smallest. Bytes after
// the second belong to the body and do not affect the id.
TEST(WebSocketFraming, ReceivedIdIsSigned16BitLittleEndian) {
    struct Case {
        std::vector<uint8_t> frame;
        int id;
    } cases[] = {
        {Bytes({0x34, 0x12, 1, 2}), 4660},
        {Bytes({0xFF, 0xFF}), -1},
        {Bytes({0x00, 0x80}), -32768},
        {Bytes({0xFF, 0x7F, 5}), 32767},
    };
    for (const Case& c : cases) EXPECT_EQ(WebSocketHelper::MessageId(c.frame), c.id);
}

TEST(WebSocketUri, AcceptsWsAndWssAndRejectsWhatCouldChangeTheRequest) {
    // The host keeps its letter case, the missing port becomes 443 because of wss, and the
    // fragment is dropped from the target.
    auto u = engine::WebSocket::ParseUri("wss://Example.org/a/b?x=1#frag");
    EXPECT_TRUE(u.secure);
    EXPECT_EQ(u.host, "Example.org");
    EXPECT_EQ(u.port, 443);
    EXPECT_EQ(u.target, "/a/b?x=1");
    // The brackets mark an IPv6 address and are not part of the host. A query without a path still
    // needs a leading slash in the request target.
    u = engine::WebSocket::ParseUri("ws://[::1]:9000?q");
    EXPECT_EQ(u.host, "::1");
    EXPECT_EQ(u.port, 9000);
    EXPECT_EQ(u.target, "/?q");
    // The second argument switches to proxy rules: http is accepted here, though the list below
    // refuses it for a connection URL.
    auto p = engine::WebSocket::ParseUri("http://user:pw@proxy:3128", true);
    EXPECT_EQ(p.userInfo, "user:pw");
    EXPECT_EQ(p.port, 3128);
    // A line break inside the URL would otherwise add a header of its own to the upgrade request.
    // Ports 0 and 70000 lie outside 1 to 65535, and "8x" must fail as a whole instead of being
    // read as 8.
    for (const char* bad : {"http://host/", "ws://", "ws://host:0/", "ws://host:70000/",
                            "ws://host/a\r\nX-Evil: 1", "ws://ho st/", "host:80", "ws://h:8x/"})
        EXPECT_THROW(engine::WebSocket::ParseUri(bad), std::invalid_argument) << bad;
    EXPECT_THROW(engine::WebSocket::ParseUri("https://proxy:1", true), std::invalid_argument);
}

// ---- the helper's own rules ----

class WebSocketHelperTest : public NetTest {};

// A helper built directly, without CreateWebSocketHelper, has a null webSocket. These calls must
// tolerate that and must not create a connection as a side effect.
TEST_F(WebSocketHelperTest, CallsWithoutAConnectionDoNothing) {
    WebSocketHelper h;
    h.OpenWebSocket();
    h.Send("text");
    h.Send(1, Bytes({1}));
    h.CloseWebSocket(1000, "bye");
    EXPECT_EQ(h.webSocket, nullptr);
}

// Both addresses are checked at creation, so the caller gets the exception before OpenWebSocket is
// ever called.
TEST_F(WebSocketHelperTest, BadUrlOrProxyIsRefusedWithTheReason) {
    EXPECT_THROW(WebSocketHelper::CreateWebSocketHelper("http://127.0.0.1/", std::nullopt),
                 std::invalid_argument);
    EXPECT_THROW(WebSocketHelper::CreateWebSocketHelper("ws://127.0.0.1/", "socks5://p:1"),
                 std::invalid_argument);
}

TEST_F(WebSocketHelperTest, ConnectionPingsEveryTenSecondsAndNoProxyForEmptyText) {
    // The connection is only made, not opened, so nothing has to listen on this port.
    auto h = WebSocketHelper::CreateWebSocketHelper("ws://127.0.0.1:9/", "");
    EXPECT_EQ(h->webSocket->PingIntervalMs(), 10000);
    EXPECT_EQ(h->webSocket->Proxy(), "");
    EXPECT_EQ(h->webSocket->GetState(), State::Initial) << "not open until OpenWebSocket";
}

TEST_F(WebSocketHelperTest, SecondCreateKeepsTheFirstConnectionAndItServesOnce) {
    WsTestServer server;
    auto h = Journaled(server.Url());
    auto first = h->webSocket;
    // The second call returns the existing connection and ignores its own URL and proxy, as the
    // two checks below confirm.
    EXPECT_EQ(h->CreateWebSocket("ws://127.0.0.1:1/other", "http://127.0.0.1:2"), first);
    EXPECT_EQ(first->Url(), server.Url());
    EXPECT_EQ(first->Proxy(), "");
    h->OpenWebSocket();
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    h->Send("close 1000 done");
    ASSERT_TRUE(RunUntilClosed(*h));
    // A connection serves once: this call after the close, like the doubled call above, must leave
    // the server's count at one accepted connection.
    h->OpenWebSocket();  // no reconnect
    EXPECT_EQ(h->CreateWebSocket(server.Url(), std::nullopt), first);
    Frame();
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"open", "closed:1000:done"}));
}

// ---- interoperability with an independent implementation ----

TEST_F(WebSocketHelperTest, PythonPeerTextBinaryIdsBothWaysAndItsClose) {
    PythonPeer peer;
    ASSERT_GT(peer.Port(), 0) << "python3-websockets peer did not start: " << peer.Error();
    auto h = Journaled(peer.Url());
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    h->Send("héllo");
    h->Send(0x12345, Bytes({1, 2}));
    h->Send(-1, {});
    h->Send(0x1234, Bytes({1, 2}));
    // One "open", one echoed text and two entries for each of the three binary messages make 8.
    // For those the peer sends the message back and also a text with the raw bytes it received in
    // hex, so the wire format is judged by code other than the helper's.
    ASSERT_TRUE(RunUntil([&] { return journal.size() >= 8; }));
    EXPECT_EQ(journal, (std::vector<std::string>{"open", "text:héllo", "bin:9029:0102",
                                                 "text:hex:45230102", "bin:-1:", "text:hex:ffff",
                                                 "bin:4660:0102", "text:hex:34120102"}));
    // The peer takes this text as a command and closes with its own code and reason.
    h->Send("close");
    ASSERT_TRUE(RunUntilClosed(*h));
    EXPECT_EQ(journal.back(), "closed:4001:bye from peer");
}

TEST_F(WebSocketHelperTest, CloseWebSocketThenThePeersCloseReachesNoScript) {
    PythonPeer peer;
    ASSERT_GT(peer.Port(), 0) << "python3-websockets peer did not start: " << peer.Error();
    auto h = Journaled(peer.Url());
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    h->Send("in flight");
    h->CloseWebSocket(1000, "client done");
    EXPECT_FALSE(h->closeCallBackForLua) << "callbacks are emptied at once";
    // This wait looks at the connection and not at the journal, so it works although the callbacks
    // are gone. The echo of "in flight" and the peer's close must both leave the journal at
    // "open".
    ASSERT_TRUE(RunUntilClosed(*h));
    EXPECT_EQ(journal, std::vector<std::string>{"open"});
}

TEST(PythonPeerStart, PeerThatCannotStartOrStaysSilentFailsClearlyWithinItsBound) {
    using Ms = std::chrono::milliseconds;
    // Three distinct failures: the spawn itself fails, the output ends without a line, and the
    // process lives on in silence until the time limit.
    struct Case {
        std::vector<std::string> command;
        const char* error;
    } cases[] = {
        {{"/nonexistent/python3"}, "cannot start"},
        {{"/bin/true"}, "ended before printing its port"},
        {{"/bin/sleep", "60"}, "printed no port within 200 ms"},  // also ignores its stdin
    };
    for (const Case& c : cases) {
        auto started = std::chrono::steady_clock::now();
        {
            // The inner scope puts the destructor inside the timed stretch. For the sleeping child
            // that means about 200 ms waiting for a port, then about 200 ms more before it is
            // killed.
            PythonPeer peer(c.command, Ms(200), Ms(200));
            EXPECT_EQ(peer.Port(), 0) << c.command[0];
            EXPECT_NE(peer.Error().find(c.error), std::string::npos) << peer.Error();
        }
        // A hang guard, not a speed check: without the bounds this would wait a minute.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30))
            << c.command[0];
    }
}

// ---- faults from the in-process server ----

class FaultTest : public WebSocketHelperTest {
protected:
    // As a member of the derived fixture it starts after the engine and stops before it.
    WsTestServer server;
};

TEST_F(FaultTest, ServerCloseGivesItsCodeAndReason) {
    auto h = Journaled(server.Url());
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    h->Send("close 4002 server says bye");
    ASSERT_TRUE(RunUntilClosed(*h));
    EXPECT_EQ(journal, (std::vector<std::string>{"open", "closed:4002:server says bye"}));
}

TEST_F(FaultTest, DroppedConnectionGivesAnErrorThenAbnormalClose) {
    auto h = Journaled(server.Url());
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    h->Send("drop");
    ASSERT_TRUE(RunUntilClosed(*h));
    ASSERT_EQ(journal.size(), 3u);
    // Only the start is compared, since the rest is the system's own error text. Code 1006 is the
    // one WebSocket reserves for a connection that ended without a close frame.
    EXPECT_EQ(journal[1].rfind("error:read: ", 0), 0u) << journal[1];
    EXPECT_EQ(journal[2].rfind("closed:1006:", 0), 0u) << journal[2];
}

TEST_F(FaultTest, RefusedConnectionGivesAnErrorAndNoOpen) {
    // A port bound here but not listening: refused for as long as the test holds it, and no
    // parallel test can take it meanwhile.
    int port = 0;
    int fd = BindLoopback(&port);
    auto h = Journaled("ws://127.0.0.1:" + std::to_string(port) + "/");
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntilClosed(*h));
    // Exactly two entries, the error and the close, which also rules out an "open".
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].rfind("error:connect: ", 0), 0u) << journal[0];
    EXPECT_EQ(journal[1].rfind("closed:1006:", 0), 0u);
    close(fd);
}

TEST_F(FaultTest, BinaryFrameShorterThanTheIdIsAnErrorNeverAMessage) {
    auto h = Journaled(server.Url());
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    h->Send("short");
    // Text sent after the two faulty frames marks the point where both have been handled. Frames
    // of 1 and 0 bytes cannot hold the two-byte id, so they must show up as errors and not as
    // messages with a made-up id.
    ASSERT_TRUE(RunUntil([&] { return JournalHas("text:after-short"); }));
    EXPECT_EQ(journal,
              (std::vector<std::string>{
                  "open", "error:binary message of 1 byte(s) has no message id",
                  "error:binary message of 0 byte(s) has no message id", "text:after-short"}));
    EXPECT_TRUE(h->webSocket->IsOpen()) << "the connection goes on";
}

TEST_F(FaultTest, EventsKeepTheirOrderOfArrival) {
    auto h = Journaled(server.Url());
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    constexpr int kPairs = 300;  // ids past 255 use the high byte
    h->Send("burst " + std::to_string(kPairs));
    ASSERT_TRUE(RunUntil([&] { return JournalHas("text:burst-done"); }));
    std::vector<std::string> want{"open"};
    for (int i = 0; i < kPairs; ++i) {
        // 62 is the hex form of the one-byte body. From i = 256 on the high byte is in use, so 299
        // travels as 2B 01; a swapped or dropped byte would show here.
        want.push_back("bin:" + std::to_string(i) + ":62");
        want.push_back("text:t" + std::to_string(i));
    }
    want.push_back("text:burst-done");
    EXPECT_EQ(journal, want);
}

TEST_F(FaultTest, BinarySendReachesTheServerAsIdThenBody) {
    auto h = Journaled(server.Url());
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    h->Send(0x12345, Bytes({0xAA, 0xBB, 0xCC}));
    // The echo proves that the server has stored the frame, so reading Received() afterwards does
    // not race with its arrival.
    ASSERT_TRUE(RunUntil([&] { return JournalHasPrefix("bin:"); }));
    auto got = server.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].text);
    EXPECT_EQ(Hex(got[0].data), "4523aabbcc");
    EXPECT_EQ(journal.back(), "bin:9029:aabbcc");
}

TEST_F(FaultTest, EventsAfterDisposeAreDropped) {
    auto h = Journaled(server.Url());
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    h->Send("burst 20");
    h->Send("close 4003 after burst");
    // Called while the replies to both sends may still be on their way. The connection object
    // stays reachable through h, which the wait below relies on, but none of the 20 messages nor
    // the close may reach the journal.
    h->Dispose();
    ASSERT_TRUE(RunUntilClosed(*h));
    EXPECT_EQ(journal, std::vector<std::string>{"open"});
}

TEST_F(FaultTest, MessageWithoutItsCallbackIsDroppedNotKept) {
    auto h = WebSocketHelper::CreateWebSocketHelper(server.Url(), std::nullopt);
    h->OnClosedForLua([this](WebSocketHelper::Connection, int code, std::string) {
        journal.push_back("closed:" + std::to_string(code));
    });
    h->OpenWebSocket();
    // There is no open callback in this test, so the state itself is watched.
    ASSERT_TRUE(RunUntil([&] { return h->webSocket->IsOpen(); }));
    h->Send("unheard");
    h->Send("close 1000 x");
    ASSERT_TRUE(RunUntil([&] { return JournalHas("closed:1000"); }));
    // Callbacks are set only now, after the close was delivered. Had the echo of "unheard" been
    // stored for later, this frame would bring it into the journal.
    Journal(*h);
    Frame();
    EXPECT_EQ(journal, std::vector<std::string>{"closed:1000"});
}

TEST_F(FaultTest, CallbackSetAtDeliveryTimeIsTheOneCalled) {
    auto h = Journaled(server.Url());
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    // Replaces the callback after the connection has opened, so delivery must look the field up
    // again and not use a copy taken at opening.
    h->OnMessageForLua(
        [this](WebSocketHelper::Connection, std::string t) { journal.push_back("second:" + t); });
    h->Send("x");
    ASSERT_TRUE(RunUntil([&] { return journal.size() == 2; }));
    EXPECT_EQ(journal.back(), "second:x");
}

TEST_F(FaultTest, CallbackThatEmptiesOrReplacesItsOwnFieldFinishesItsCall) {
    auto h = Journaled(server.Url());
    // Each of these drops the very callback that is running; its captures must outlive the call.
    std::string tag(64, 'x');  // long enough to live on the heap inside the closure
    // Captures the raw pointer, because a shared_ptr held by the helper's own callback would keep
    // the helper alive in a cycle. The tag is read after the field was replaced, so a closure
    // destroyed too early would show as a wrong size or a memory error.
    h->OnMessageForLua([this, h = h.get(), tag](WebSocketHelper::Connection, std::string t) {
        h->OnMessageForLua([this](WebSocketHelper::Connection, std::string t) {
            journal.push_back("replaced:" + t);
        });
        journal.push_back("first:" + t + ":" + std::to_string(tag.size()));
    });
    h->OnErrorForLua([this, h = h.get(), tag](WebSocketHelper::Connection, std::string) {
        h->CloseWebSocket(1000, "from its own callback");
        journal.push_back("error:" + std::to_string(tag.size()));
    });
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    h->Send("a");
    h->Send("b");
    // Two faulty frames and a text come back, but the first error empties the callbacks, so the
    // journal gains just one "error:64" and no close entry.
    h->Send("short");  // its first short frame is an error: the error callback closes
    ASSERT_TRUE(RunUntilClosed(*h));
    EXPECT_EQ(journal, (std::vector<std::string>{"open", "first:a:64", "replaced:b", "error:64"}));
}

TEST_F(FaultTest, CloseReasonLongerThanAFrameHoldsIsCutAndTheCloseStillHappens) {
    auto h = Journaled(server.Url());
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    // 122 one-byte characters and a two-byte one across the 123-byte limit.
    std::string reason = std::string(122, 'r') + "é" + std::string(100, 'r');
    // A close frame carries at most 125 bytes, 2 of them for the code, which leaves 123 for the
    // reason. The two-byte character takes bytes 123 and 124, so a plain cut at the limit would
    // split it and leave invalid UTF-8.
    h->webSocket->Close(4000, reason);  // the connection's own close: callbacks stay set
    ASSERT_TRUE(RunUntilClosed(*h));
    EXPECT_EQ(journal, (std::vector<std::string>{"open", "closed:4000:"}));
    EXPECT_FALSE(log.Contains("I/O failed"));
}

TEST_F(FaultTest, PingsAtTheIntervalAndPongsComeBack) {
    auto h = Journaled(server.Url());
    h->webSocket->StartPingThread(20);  // the 10 s period, shortened for the test
    h->OpenWebSocket();
    ASSERT_TRUE(
        RunUntil([&] { return server.PingsSeen() >= 2 && h->webSocket->PongsReceived() >= 2; }));
    h->Send("still fine");
    ASSERT_TRUE(RunUntil([&] { return JournalHas("text:still fine"); }));
}

TEST_F(FaultTest, SendBeforeOpenIsReportedAsAnError) {
    auto h = Journaled(server.Url());
    // The helper was not opened. Send does not throw; the problem arrives through the error
    // callback by the next frame.
    h->Send("too early");
    Frame();
    EXPECT_EQ(journal, std::vector<std::string>{"error:send: the connection is not open"});
}

// ---- TLS ----

class TlsTest : public WebSocketHelperTest {
protected:
    TempDir dir;
    std::string Cert(const std::string& name) {
        std::string cert = dir.Str() + "/" + name + ".crt", key = dir.Str() + "/" + name + ".key";
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
        // void. The key lies beside the certificate under the same name, and the tests rebuild
        // that path themselves.
        EXPECT_TRUE(MakeSelfSignedCert(name, cert, key));
        return cert;
    }
};

TEST_F(TlsTest, WssWithTheServersCertificateOnlyWhenItMatchesAndIsTrusted) {
    std::string good = Cert("localhost");
    std::string other = Cert("other.test");
    WsTestServer server({good, dir.Str() + "/localhost.key"});
    WsTestServer wrongName({other, dir.Str() + "/other.test.key"});
    // The failing rows break one condition at a time: the second trusts the very certificate it is
    // shown but asks for another name, the third has the right name but trusts a different
    // certificate, and the last names no file, so a certificate made moments ago is unknown.
    struct Case {
        const char* what;
        std::string url, caFile;
        bool opens;
    } cases[] = {
        {"trusted, matching name", server.Url("localhost"), good, true},
        {"name does not match", wrongName.Url("localhost"), other, false},
        {"not trusted", server.Url("localhost"), other, false},
        {"system store only", server.Url("localhost"), "", false},
    };
    for (const Case& c : cases) {
        journal.clear();
        auto h = Journaled(c.url);
        // Must come before OpenWebSocket, as the handshake uses it.
        h->webSocket->SetCaFile(c.caFile);
        h->OpenWebSocket();
        if (c.opens) {
            ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); })) << c.what;
            h->Send(7, Bytes({1}));
            ASSERT_TRUE(RunUntil([&] { return JournalHas("bin:7:01"); })) << c.what;
            h->CloseWebSocket(1000, "");
            RunUntilClosed(*h);
        } else {
            ASSERT_TRUE(RunUntilClosed(*h)) << c.what;
            ASSERT_EQ(journal.size(), 2u) << c.what;
            EXPECT_EQ(journal[0].rfind("error:TLS handshake: ", 0), 0u) << c.what << journal[0];
            // Pins the failure to the certificate check; any other handshake error would pass the
            // prefix test alone.
            EXPECT_NE(journal[0].find("certificate verify failed"), std::string::npos)
                << journal[0];
        }
    }
}

// ---- proxy ----

TEST_F(WebSocketHelperTest, UpgradeGoesThroughTheConnectProxy) {
    WsTestServer server;
    ConnectProxy proxy;
    auto h = Journaled(server.Url("127.0.0.1", "/via?proxy=1"), proxy.Url("user:secret"));
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    h->Send(3, Bytes({4}));
    ASSERT_TRUE(RunUntil([&] { return JournalHas("bin:3:04"); }));
    auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    std::string authority = "127.0.0.1:" + std::to_string(server.Port());
    // The proxy is told host and port only; the path and query belong to the upgrade request
    // inside the tunnel.
    EXPECT_EQ(requests[0].rfind("CONNECT " + authority + " HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"),
              std::string::npos);
    // The password goes to the proxy in its header but must not appear in the log.
    EXPECT_FALSE(log.Contains("secret"));
}

TEST_F(TlsTest, WssThroughTheProxyChecksTheServerNotTheProxy) {
    std::string cert = Cert("localhost");
    WsTestServer server({cert, dir.Str() + "/localhost.key"});
    ConnectProxy proxy;
    auto h = Journaled(server.Url("localhost"), proxy.Url());
    // The file holds the server's certificate, while the proxy speaks plain HTTP. The handshake
    // runs through the tunnel, and the name checked is the server's.
    h->webSocket->SetCaFile(cert);
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntil([&] { return JournalHas("open"); }));
    h->Send("secure");
    ASSERT_TRUE(RunUntil([&] { return JournalHas("text:secure"); }));
    ASSERT_EQ(proxy.Requests().size(), 1u);
    // The name goes to the proxy unresolved, so the proxy does the lookup.
    EXPECT_EQ(proxy.Requests()[0].rfind("CONNECT localhost:" + std::to_string(server.Port()), 0),
              0u);
}

TEST_F(WebSocketHelperTest, CloseWhileConnectingIsSentOnceUpAndNoOpenIsReported) {
    WsTestServer server;
    ConnectProxy proxy;
    proxy.Hold(true);  // keeps the connection in its connecting stage
    auto h = Journaled(server.Url(), proxy.Url());
    h->OpenWebSocket();
    // The proxy records a request before it waits, so one entry proves that the client has sent
    // its CONNECT and is still without an answer.
    ASSERT_TRUE(RunUntil([&] { return proxy.Requests().size() == 1; }));
    EXPECT_EQ(h->webSocket->GetState(), State::Connecting);
    h->webSocket->Close(4000, "early");  // the connection's own close: callbacks stay set
    Frame();
    proxy.Hold(false);
    ASSERT_TRUE(RunUntilClosed(*h));
    // The peer's answer to our close: this server echoes the code without the reason.
    EXPECT_EQ(journal, std::vector<std::string>{"closed:4000:"});
    // The early close does not abandon the attempt: the connection is completed once released, and
    // the close is sent over it.
    EXPECT_EQ(server.Accepted(), 1);
}

TEST_F(WebSocketHelperTest, ProxyThatRefusesTheTunnelIsAnError) {
    WsTestServer server;
    ConnectProxy proxy(/*refuse=*/true);
    auto h = Journaled(server.Url(), proxy.Url());
    h->OpenWebSocket();
    ASSERT_TRUE(RunUntilClosed(*h));
    ASSERT_EQ(journal.size(), 2u);
    // The proxy's status line is passed on in the error, so a script can see why the tunnel
    // failed. The server's count of 0 shows there was no attempt to reach it directly instead.
    EXPECT_EQ(journal[0],
              "error:proxy refused the tunnel: HTTP/1.1 407 Proxy Authentication Required");
    EXPECT_EQ(server.Accepted(), 0);
}

}  // namespace
}  // namespace rk::test
