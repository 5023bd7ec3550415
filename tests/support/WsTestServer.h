#pragma once
// An in-process WebSocket server on 127.0.0.1 for tests and benchmarks, plain or TLS, on a
// thread of its own. It echoes every message, and obeys a few text commands so a test can make
// it misbehave on cue:
//   "close <code> <reason>"  closes with that code and reason
//   "drop"                   drops the TCP connection without a close frame
//   "short"                  sends binary frames of 1 and 0 bytes, then the text "after-short"
//   "burst <n>"              sends n pairs (binary id i, text "t<i>"), then "burst-done"
// Beast lives in its .cpp only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rk::test {

class WsTestServer {
public:
    struct Options {
        std::string certFile;  // PEM; both set = TLS
        std::string keyFile;
    };
    struct Message {
        bool text;
        std::string data;
    };
    explicit WsTestServer(Options options = {});
    ~WsTestServer();
    WsTestServer(const WsTestServer&) = delete;
    WsTestServer& operator=(const WsTestServer&) = delete;

    uint16_t Port() const;
    // "ws://127.0.0.1:port/path" (or "wss://<host>:port/path" for TLS).
    std::string Url(const std::string& host = "127.0.0.1", const std::string& path = "/") const;

    uint64_t PingsSeen() const;
    int Accepted() const;
    std::vector<Message> Received() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// Makes a self-signed certificate and key (PEM) for `name` (a DNS name in the certificate's
// subject and alternative names) with the openssl command; returns false if that failed.
bool MakeSelfSignedCert(const std::string& name, const std::string& certFile,
                        const std::string& keyFile);

}  // namespace rk::test
