#pragma once
// The engine's WebSocket client: one connection to a "ws" or "wss" URI, optionally tunnelled
// through an HTTP proxy (CONNECT), with a periodic ping. TLS checks the server's certificate
// against the CA store (the system's, or a file set for the connection), sends SNI and verifies
// the host name.
//
// Threads: each opened connection runs its network I/O on a thread of its own; the event
// handlers are called on that thread, one at a time, in arrival order (an error from Send on a
// connection that is not open is reported on the caller's thread). Set the handlers, the ping
// and the proxy before Open; every other member may be called from any thread.
// Ownership: shared. Destroying the last holder stops the connection at once (no close frame)
// and waits for its thread, unless that happens on the thread itself.
// Every connection that was opened ends with exactly one closed event: the peer's close code
// and reason, or 1006 (after an error event) when the connection failed or was lost.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace rk::engine {

class WebSocket {
public:
    enum class State : int { Initial = 0, Connecting = 1, Open = 2, Closing = 3, Closed = 4 };

    struct Uri {
        bool secure = false;
        std::string host;
        uint16_t port = 0;
        std::string target;  // path and query, "/" at least
        std::string userInfo;
    };
    // "ws://host[:port][/path][?query]" or "wss://..."; for a proxy,
    // "http://[user:pass@]host:port". Throws std::invalid_argument with a reason on anything else.
    static Uri ParseUri(std::string_view text, bool proxy = false);

    // Throws std::invalid_argument for a URI that is not ws or wss.
    explicit WebSocket(std::string uri);
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    using OpenHandler = std::function<void()>;
    using MessageHandler = std::function<void(std::string)>;
    using BinaryHandler = std::function<void(std::vector<uint8_t>)>;
    using ErrorHandler = std::function<void(std::string)>;
    using ClosedHandler = std::function<void(uint16_t, std::string)>;
    void OnOpen(OpenHandler h);
    void OnMessage(MessageHandler h);
    void OnBinary(BinaryHandler h);
    void OnError(ErrorHandler h);
    void OnClosed(ClosedHandler h);

    // Before Open. A ping every intervalMs once open; 0 switches it off.
    void StartPingThread(int intervalMs);
    int PingIntervalMs() const { return m_pingMs; }
    // Before Open. The upgrade request goes through this HTTP proxy ("http://host:port", user
    // and password as Basic proxy authorisation). Throws std::invalid_argument on a bad URI.
    void SetProxy(std::string proxyUri);
    const std::string& Proxy() const { return m_proxy; }
    // Before Open. PEM file of trusted CAs for "wss"; empty = the system store.
    void SetCaFile(std::string path) { m_caFile = std::move(path); }

    // Starts connecting (once; later calls do nothing).
    void Open();
    // Queue one frame; an error event if the connection is not open.
    void Send(std::string text);
    void Send(std::span<const uint8_t> bytes);
    // Starts the closing handshake; before Open it only marks the connection closed. A reason
    // longer than a close frame holds (123 bytes) is cut to fit, at a character boundary.
    void Close(uint16_t code, std::string reason);

    const std::string& Url() const { return m_url; }
    State GetState() const;
    bool IsOpen() const { return GetState() == State::Open; }
    // The connection has ended and its closed event has been handed to the handler: no event
    // follows. (A connection closed before Open has no events at all.)
    bool EventsDone() const;
    // Pongs received so far (answers to our pings or unsolicited).
    uint64_t PongsReceived() const;

    struct Impl;

private:
    std::string m_url;
    Uri m_uri;
    std::string m_proxy;
    std::string m_caFile;
    int m_pingMs = 0;
    std::shared_ptr<Impl> m_impl;
    std::thread m_thread;
};

}  // namespace rk::engine
