// The engine's request facility over http, and the general client of HttpHelper, against real
// servers on loopback.
#include "download/download_fixture.h"
#include "io/HttpHelper.h"
#include "support/FaultServer.h"
#include "support/NginxServer.h"

namespace rk::test {
namespace {

using engine::WebRequest;
using engine::WebRequestResult;

// Counts what it is handed; never keeps more than one chunk.
class CountingHandler : public engine::DownloadHandlerScript {
public:
    // The size goes to the base class as the capacity of its buffer, which is also the upper limit
    // for one ReceiveData call.
    explicit CountingHandler(size_t size) : DownloadHandlerScript(size) {}
    bool ReceiveData(const uint8_t* data, int n) override {
        largest = std::max(largest, n);
        // The bytes are copied out during the call, and returning true lets the transfer go on.
        text.append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
        return true;
    }
    void ReceiveResponseCode(long c) override { code = c; }
    void ReceiveContentLength(uint64_t n) override { length = static_cast<int64_t>(n); }
    int largest = 0;
    long code = 0;
    // Stays at -1 until a length is announced, so a missing length differs from a length of 0.
    int64_t length = -1;
    std::string text;
};

class HttpFacilityTest : public DownloadTest {};

TEST_F(HttpFacilityTest, HeadAndGetWithHeadersAndOutcomes) {
    TempDir site;
    WriteFile(site.Path() / "a.txt", "hello over http");
    NginxServer nginx(site.Path());
    struct Case {
        std::string url;
        bool head;
        WebRequestResult result;
        long code;
        std::string body, error;
    };
    const Case cases[] = {
        {nginx.Url("a.txt"), false, WebRequestResult::Success, 206, "over http", ""},
        {nginx.Url("a.txt"), true, WebRequestResult::Success, 206, "<none>", ""},
        {nginx.Url("missing"), false, WebRequestResult::ProtocolError, 404, "",
         "HTTP/1.1 404 Not Found"},
        {"http://127.0.0.1:" + std::to_string(FreePort()) + "/x", false,
         WebRequestResult::ConnectionError, 0, "<none>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = c.head ? WebRequest::Head(c.url) : WebRequest::Get(c.url);
        // "hello over http" has 15 bytes. Starting at byte 6 skips "hello " and leaves the 9 bytes
        // "over http", hence status 206 and a content length of 9.
        r->SetRequestHeader("Range", "bytes=6-");
        r->SetTimeout(5);
        r->Send();
        ASSERT_TRUE(RunUntil([&] { return r->isDone(); }));
        EXPECT_EQ(r->result(), c.result);
        EXPECT_EQ(r->responseCode(), c.code);
        if (!c.error.empty()) {
            EXPECT_EQ(r->error(), c.error);
        }
        // The wording of a refused connection is not fixed, so it only has to be present.
        if (c.result == WebRequestResult::ConnectionError) {
            EXPECT_FALSE(r->error().empty());
        }
        if (c.code == 206) {
            // The name is asked for in lower case although nginx sends Content-Length, so the
            // lookup has to ignore case. The length is there for HEAD too, where no body follows.
            EXPECT_EQ(r->GetResponseHeader("content-length"), "9");
        }
        if (c.body != "<none>" && c.code == 206) {
            ASSERT_NE(r->body(), nullptr);
            EXPECT_EQ(std::string(r->body()->begin(), r->body()->end()), c.body);
        }
        if (c.head) {
            EXPECT_EQ(r->body(), nullptr);
        }
    }
}

TEST_F(HttpFacilityTest, AHandlerIsFedOnlyAsMuchAsItsBufferHoldsWhileFramesLag) {
    TempDir site;
    const std::string content = Content(4 << 20, 23);
    WriteFile(site.Path() / "four.bin", content);
    NginxServer nginx(site.Path());
    // The file is 4 MiB and the buffer 64 KiB, so the content needs at least 64 calls of
    // ReceiveData.
    auto handler = std::make_shared<CountingHandler>(64 * 1024);
    auto r = WebRequest::Get(nginx.Url("four.bin"));
    r->SetDownloadHandler(handler);
    r->Send();
    // No frames for a while: the transfer pauses instead of buffering the file.
    for (int i = 0; i < 50; ++i) WebRequest::WaitForActivity(std::chrono::milliseconds(2));
    ASSERT_TRUE(RunUntil([&] { return r->isDone(); }));
    EXPECT_EQ(r->result(), WebRequestResult::Success) << r->error();
    EXPECT_EQ(handler->code, 200);
    EXPECT_EQ(handler->length, static_cast<int64_t>(content.size()));
    EXPECT_LE(handler->largest, 64 * 1024);
    // Equal bytes show that pausing and resuming neither lost nor repeated a chunk.
    EXPECT_TRUE(SameBytes(handler->text, content));
    // With a handler set, the content goes there alone and the request keeps no body.
    EXPECT_EQ(r->body(), nullptr);
}

TEST_F(HttpFacilityTest, TheBodyOfAFailedResponseNeverReachesTheHandler) {
    FaultServer server;
    server.Put("e", Content(1000), FaultServer::Fault::ServerError);
    auto handler = std::make_shared<CountingHandler>(4096);
    auto r = WebRequest::Get(server.Url("e"));
    r->SetDownloadHandler(handler);
    r->Send();
    ASSERT_TRUE(RunUntil([&] { return r->isDone(); }));
    EXPECT_EQ(r->result(), WebRequestResult::ProtocolError);
    // The handler still learns the status code; only the 1000 bytes of the error page are held
    // back.
    EXPECT_EQ(handler->code, 500);
    EXPECT_TRUE(handler->text.empty());
}

TEST_F(HttpFacilityTest, GeneralClientSendsCookiesAndAnswersOnTheMainThreadInBothModes) {
    FaultServer server;
    server.Put("hello", "hi there");
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "threaded" : "frame-driven");
        // The mode is a static setting, so it is chosen before the request is created and put back
        // after the loop.
        HttpHelper::SetHttpThreaded(threaded);
        HttpHelper::SetHttpThreadFrequencyInMS(5);
        HttpHelper::SetMaxConnectionPerServer(2);
        std::shared_ptr<HTTPResponse> got;
        int calls = 0;
        auto request = HttpHelper::CreateHttpRequest(
            server.Url("hello"), "", "sid=42; lang=en",
            [&](std::shared_ptr<HTTPRequest>, std::shared_ptr<HTTPResponse> response) {
                // The callback writes to plain locals without a lock, which works only because
                // even the threaded mode delivers on the main thread.
                EXPECT_TRUE(AsyncTaskManager::OnMainThread());
                ++calls;
                got = response;
            });
        // The cookie string is not split at its semicolon. It becomes one entry with the name
        // "Cookie" and the whole string as value, so the header sent reads Cookie=sid=42; lang=en.
        ASSERT_EQ(request->Cookies().size(), 1u);
        EXPECT_EQ(request->Cookies()[0].first, "Cookie");
        EXPECT_TRUE(request->Send());
        // A request can be sent once; the second call is turned down with false.
        EXPECT_FALSE(request->Send());
        ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->StatusCode, 200);
        EXPECT_EQ(got->DataAsText(), "hi there");
        EXPECT_EQ(request->State(), HTTPRequestStates::Finished);
        EXPECT_NE(server.Seen().back().find("Cookie:Cookie=sid=42; lang=en"), std::string::npos)
            << server.Seen().back();

        // Starts non-null, because a failed request calls back with a null response. That way null
        // proves that the callback ran.
        std::shared_ptr<HTTPResponse> none = std::make_shared<HTTPResponse>();
        auto refused = HttpHelper::CreateHttpRequest(
            "http://127.0.0.1:" + std::to_string(FreePort()) + "/", "", "",
            [&](std::shared_ptr<HTTPRequest>, std::shared_ptr<HTTPResponse> r) { none = r; });
        refused->Send();
        ASSERT_TRUE(RunUntil([&] { return none == nullptr; }));
        EXPECT_EQ(refused->State(), HTTPRequestStates::Error);
        EXPECT_FALSE(refused->Exception().empty());
    }
    HttpHelper::SetHttpThreaded(false);
}

TEST_F(HttpFacilityTest, GeneralClientGoesThroughTheGivenProxy) {
    FaultServer proxy;
    proxy.Put("proxied", "through the proxy");
    std::shared_ptr<HTTPResponse> got;
    // A separate flag is needed, since a null response could mean either a failure or that nothing
    // has come back yet.
    bool called = false;
    // The host does not exist: only the proxy can answer.
    auto request = HttpHelper::CreateHttpRequest(
        "http://origin.invalid/proxied", "127.0.0.1:" + std::to_string(proxy.Port()), "",
        [&](std::shared_ptr<HTTPRequest>, std::shared_ptr<HTTPResponse> r) {
            called = true;
            got = r;
        });
    EXPECT_EQ(request->Proxy, "127.0.0.1:" + std::to_string(proxy.Port()));
    request->Send();
    ASSERT_TRUE(RunUntil([&] { return called; }));
    ASSERT_NE(got, nullptr) << request->Exception();
    EXPECT_EQ(got->DataAsText(), "through the proxy");
    // A client talking to a proxy puts the full URL in the request line. rfind with position 0
    // matches at the start only, so this is a prefix test.
    EXPECT_EQ(proxy.Seen().back().rfind("GET http://origin.invalid/proxied", 0), 0u)
        << proxy.Seen().back();
}

// Certificates are checked: a self-signed server is refused as a connection failure.
TEST_F(HttpFacilityTest, AnUntrustedCertificateIsRefused) {
    TempDir keys;
    const std::string cert = (keys.Path() / "cert.pem").string();
    const std::string key = (keys.Path() / "key.pem").string();
    std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + key +
        "' -out '" + cert + "' >/dev/null 2>&1";
    // Needs the openssl command on the machine; the test fails here if it cannot make the key and
    // certificate.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    httplib::SSLServer tls(cert.c_str(), key.c_str());
    tls.Get("/x", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("secret", "text/plain");
    });
    // Binding comes before the thread starts, so the port is known here; the request then waits
    // until the server listens.
    int port = tls.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { tls.listen_after_bind(); });
    WaitForListener(port);
    auto r = WebRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/x");
    r->Send();
    // The outcome is kept and asserted only after the join. A failing ASSERT returns at once, and
    // destroying a std::thread that was not joined ends the whole process.
    bool done = RunUntil([&] { return r->isDone(); });
    tls.stop();
    thread.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(r->result(), WebRequestResult::ConnectionError);
    // The text tells a refused certificate from a connection that failed for another reason.
    EXPECT_NE(r->error().find("certificate"), std::string::npos) << r->error();
}

}  // namespace
}  // namespace rk::test
