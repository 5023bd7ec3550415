// The WebSocket client on Boost.Beast over Asio. Beast is the heaviest thing to compile in the
// project, so it lives in this one file and nowhere else.
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cctype>
#include <chrono>
#include <deque>
#include <optional>
#include <stdexcept>

#include "engine/AsciiCase.h"
#include "engine/Log.h"
#include "engine/web/WebSocket.h"

namespace rk::engine {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Set once when connecting starts, it also covers the proxy tunnel and the TLS handshake until
// Upgrade lifts it. Name resolution comes earlier and is not under it.
constexpr auto kConnectTimeout = std::chrono::seconds(30);
constexpr uint16_t kAbnormalClose = 1006;
// A control frame carries at most 125 bytes and the close code takes 2 of them, which leaves 123
// for the reason.
constexpr size_t kMaxCloseReason = 123;

bool IEquals(std::string_view a, std::string_view b) {
    return EqualsNoCase(a, b);
}

// Bytes that would let a URI change the request it is put into (spaces, line breaks, controls).
bool Clean(std::string_view s) {
    // Unsigned matters: where char is signed, UTF-8 bytes from 0x80 up would turn negative and be
    // refused as <= 0x20.
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

[[noreturn]] void Bad(std::string_view text, const char* why) {
    throw std::invalid_argument("not a usable URI (" + std::string(why) +
                                "): " + std::string(text));
}

std::string Base64(std::string_view in) {
    // EVP_EncodeBlock writes 4 characters for every 3 bytes begun, and a closing NUL. For 5 bytes
    // that is 4 * (7 / 3) + 1 = 9; n comes back as 8 and the resize drops the NUL.
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(in.data()),
                            static_cast<int>(in.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string HostHeader(const WebSocket::Uri& u) {
    // ParseUri stores an IPv6 host without brackets, so a colon in the host means they must go
    // back on: "::1" on port 8080 becomes "[::1]:8080". The scheme's default port is left out.
    std::string host = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
    uint16_t def = u.secure ? 443 : 80;
    return u.port == def ? host : host + ":" + std::to_string(u.port);
}

bool IsIpLiteral(const std::string& host) {
    error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

}  // namespace

// Cuts off the scheme, fragment, target and user info in turn, then splits host from port. After
// the scheme, "host:8443?x=1#top" gives host "host", port 8443 and target "/?x=1". Throws
// std::invalid_argument on text it cannot use, so a returned Uri has a host, a port from 1 to
// 65535 and a target that begins with '/'.
WebSocket::Uri WebSocket::ParseUri(std::string_view text, bool proxy) {
    Uri u;
    size_t colon = text.find("://");
    if (colon == std::string_view::npos) Bad(text, "no scheme");
    std::string_view scheme = text.substr(0, colon);
    uint16_t defPort;
    if (proxy) {
        if (!IEquals(scheme, "http")) Bad(text, "a proxy must be http");
        defPort = 80;
    } else if (IEquals(scheme, "ws")) {
        defPort = 80;
    } else if (IEquals(scheme, "wss")) {
        u.secure = true;
        defPort = 443;
    } else {
        Bad(text, "scheme must be ws or wss");
    }
    std::string_view rest = text.substr(colon + 3);
    if (size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    size_t end = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, end);
    std::string_view target = end == std::string_view::npos ? "" : rest.substr(end);
    // The last '@' divides, so a password may contain one: "me:a@b@host" gives user info "me:a@b"
    // and host "host".
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
        u.userInfo = std::string(authority.substr(0, at));
        authority = authority.substr(at + 1);
    }
    std::string_view host = authority, port;
    // Brackets come before the search for a port because an IPv6 address has colons of its own:
    // "[::1]:9000" gives host "::1" and port "9000".
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) Bad(text, "unclosed [");
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') Bad(text, "junk after ]");
            port = after.substr(1);
        }
    } else if (size_t c = authority.rfind(':'); c != std::string_view::npos) {
        host = authority.substr(0, c);
        port = authority.substr(c + 1);
    }
    if (host.empty()) Bad(text, "no host");
    if (!Clean(host) || !Clean(target) || !Clean(u.userInfo)) Bad(text, "forbidden character");
    u.port = defPort;
    if (!port.empty()) {
        unsigned long v = 0;
        for (char ch : port) {
            if (ch < '0' || ch > '9') Bad(text, "bad port");
            v = v * 10 + static_cast<unsigned long>(ch - '0');
            // Tested after each digit, so v is at most 65535 before the next one and cannot
            // overflow, however long the port is.
            if (v > 65535) Bad(text, "bad port");
        }
        if (v == 0) Bad(text, "bad port");
        u.port = static_cast<uint16_t>(v);
    }
    u.host = std::string(host);
    if (target.empty())
        u.target = "/";
    else if (target.front() == '?')
        u.target = "/" + std::string(target);
    else
        u.target = std::string(target);
    return u;
}

// ---- the connection's state on its I/O thread ----

namespace {

struct Outgoing {
    enum Kind { Text, Binary, Ping, Close } kind;
    std::string data;
    uint16_t code = 0;
};

class Link {
public:
    virtual ~Link() = default;
    virtual void Start() = 0;
    virtual void Enqueue(Outgoing o) = 0;
};

}  // namespace

// Shared by the WebSocket and its I/O thread, whose own shared_ptr keeps it alive when the owner
// is destroyed inside a handler. Open writes uri, proxy, caFile and pingMs before the thread
// starts, and closeWanted, tls and link are used only on that thread, so none of them needs a
// lock.
struct WebSocket::Impl {
    asio::io_context ioc{1};
    std::atomic<State> state{State::Initial};
    std::atomic<uint64_t> pongs{0};
    std::atomic<bool> ownerGone{false};
    // Turns true after the closed handler has returned, whereas state already reads Closed while
    // that handler runs.
    std::atomic<bool> eventsDone{false};
    Uri uri;
    std::optional<Uri> proxy;
    std::string caFile;
    int pingMs = 0;
    // Close asked for while connecting: sent as soon as the handshake is done, and no open event.
    std::optional<std::pair<uint16_t, std::string>> closeWanted;

    OpenHandler onOpen;
    MessageHandler onMessage;
    BinaryHandler onBinary;
    ErrorHandler onError;
    ClosedHandler onClosed;

    std::optional<ssl::context> tls;
    std::unique_ptr<Link> link;  // destroyed before the context it uses (declared after it)

    // A handler that throws must not end the I/O thread: the connection goes on.
    template <class F>
    void Emit(const char* what, F&& f) {
        // Handlers run directly on the thread that calls Emit: the I/O thread, except for the
        // error that Send reports on its caller's thread.
        if (ownerGone.load()) return;
        try {
            f();
        } catch (const std::exception& e) {
            Log::Error(std::string("WebSocket ") + what + " handler failed: " + e.what());
        } catch (...) {
            Log::Error(std::string("WebSocket ") + what + " handler failed");
        }
    }
    void EmitError(const std::string& reason) {
        Emit("error", [&] {
            if (onError) onError(reason);
        });
    }
    void EmitClosed(uint16_t code, const std::string& reason) {
        state = State::Closed;
        Emit("closed", [&] {
            if (onClosed) onClosed(code, reason);
        });
        eventsDone = true;
    }
    // A failure gives two events in this order, error and then closed; a close by the peer gives
    // only closed.
    void Fail(const std::string& reason) {
        EmitError(reason);
        EmitClosed(kAbnormalClose, reason);
    }

    void Start();
};

namespace {

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<ssl::stream<beast::tcp_stream>>;

// Runs the connection as a chain of completions on the I/O thread: resolve, connect, a tunnel if
// there is a proxy, TLS if Ws is TlsWs, the upgrade, then a read loop beside a write queue. A
// failed step ends in Finish or FinishText, where finished_ lets only the first end through.
// Callbacks capture a bare this, which holds because Impl owns both the Session and the context
// that runs them.
template <class Ws>
class Session final : public Link {
public:
    template <class... A>
    Session(WebSocket::Impl& m, A&&... streamArgs)
        : m_(m), resolver_(m.ioc), ws_(std::forward<A>(streamArgs)...), pingTimer_(m.ioc) {}

    void Start() override {
        // A proxy changes only the address dialled; the Host header and the TLS host name still
        // come from m_.uri.
        const WebSocket::Uri& dial = m_.proxy ? *m_.proxy : m_.uri;
        resolver_.async_resolve(dial.host, std::to_string(dial.port),
                                [this](error_code ec, tcp::resolver::results_type r) {
                                    if (ec) return Finish(ec, "resolve");
                                    Connect(r);
                                });
    }

    void Enqueue(Outgoing o) override {
        // Nothing may follow a close frame, so a queued Close shuts the queue to later entries,
        // while those already in it still go out first.
        if (finished_ || closeQueued_) return;
        if (o.kind == Outgoing::Close) closeQueued_ = true;
        out_.push_back(std::move(o));
        Pump();
    }

private:
    beast::tcp_stream& Tcp() { return beast::get_lowest_layer(ws_); }

    void Connect(const tcp::resolver::results_type& r) {
        Tcp().expires_after(kConnectTimeout);
        Tcp().async_connect(r, [this](error_code ec, const tcp::endpoint&) {
            if (ec) return Finish(ec, "connect");
            if (m_.proxy) return Tunnel();
            Secure();
        });
    }

    void Tunnel() {
        std::string authority = HostHeader(m_.uri);
        // CONNECT needs an explicit port, which HostHeader may have left out. A trailing ']' is an
        // IPv6 address without a port, despite its colons. For wss, "host" becomes "host:443" and
        // "[::1]" becomes "[::1]:443", while "[::1]:8443" stays.
        if (authority.find(':') == std::string::npos || authority.back() == ']')
            authority += ":" + std::to_string(m_.uri.port);
        proxyRequest_ = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
        if (!m_.proxy->userInfo.empty())
            proxyRequest_ += "Proxy-Authorization: Basic " + Base64(m_.proxy->userInfo) + "\r\n";
        proxyRequest_ += "\r\n";
        asio::async_write(Tcp(), asio::buffer(proxyRequest_), [this](error_code ec, size_t) {
            if (ec) return Finish(ec, "proxy");
            asio::async_read_until(Tcp(), proxyReply_, "\r\n\r\n", [this](error_code ec, size_t n) {
                if (ec) return Finish(ec, "proxy");
                std::string head(asio::buffers_begin(proxyReply_.data()),
                                 asio::buffers_begin(proxyReply_.data()) + n);
                // In "HTTP/1.1 200 OK" the first space is at 8, so the byte tested below is the
                // '2' at 9, and other 2xx codes pass too. Without a space, npos + 1 wraps to 0 and
                // the 'H' there fails the test.
                std::string status = head.substr(0, head.find("\r\n"));
                // "HTTP/1.1 200 ..."; the server speaks first in neither ws nor TLS, so nothing
                // may follow the reply.
                bool ok = status.size() >= 12 && status.compare(0, 5, "HTTP/") == 0 &&
                          status[status.find(' ') + 1] == '2';
                if (!ok) return FinishText("proxy refused the tunnel: " + status);
                if (proxyReply_.size() != n) return FinishText("proxy sent data before the tunnel");
                Secure();
            });
        });
    }

    void Secure() {
        if constexpr (std::is_same_v<Ws, TlsWs>) {
            auto& stream = ws_.next_layer();
            const std::string& host = m_.uri.host;
            // The server name extension takes DNS names only, so an IP literal is left out of it.
            // The certificate is checked against the host in both cases, and the callback must be
            // set before the handshake starts.
            if (!IsIpLiteral(host)) SSL_set_tlsext_host_name(stream.native_handle(), host.c_str());
            stream.set_verify_callback(ssl::host_name_verification(host));
            stream.async_handshake(ssl::stream_base::client, [this](error_code ec) {
                if (ec) return Finish(ec, "TLS handshake");
                Upgrade();
            });
        } else {
            Upgrade();
        }
    }

    void Upgrade() {
        // The WebSocket stream has timeouts of its own, set next. Left on, the connect limit would
        // cut off an open connection after its 30 seconds.
        Tcp().expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        ws_.set_option(websocket::stream_base::decorator([](websocket::request_type& req) {
            req.set(beast::http::field::user_agent, "reelkit");
        }));
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::pong) m_.pongs.fetch_add(1);
        });
        ws_.async_handshake(HostHeader(m_.uri), m_.uri.target, [this](error_code ec) {
            if (ec) return Finish(ec, "upgrade");
            open_ = true;
            // Starting the read first cannot bring a message ahead of the open event: completions
            // do not run inside the call that starts them, and this thread is still busy here.
            Read();
            if (m_.closeWanted) {
                m_.state = WebSocket::State::Closing;
                Enqueue(
                    {Outgoing::Close, std::move(m_.closeWanted->second), m_.closeWanted->first});
                return;
            }
            m_.state = WebSocket::State::Open;
            m_.Emit("open", [&] {
                if (m_.onOpen) m_.onOpen();
            });
            ArmPing();
        });
    }

    // A one-shot timer that arms itself again after queuing a ping. Pongs are only counted, not
    // waited for, and an interval of 0 or less turns pings off.
    void ArmPing() {
        if (m_.pingMs <= 0 || finished_) return;
        pingTimer_.expires_after(std::chrono::milliseconds(m_.pingMs));
        pingTimer_.async_wait([this](error_code ec) {
            if (ec || finished_ || closeQueued_) return;
            Enqueue({Outgoing::Ping, {}, 0});
            ArmPing();
        });
    }

    // Each completion delivers one whole message and starts the next read. The loop must keep
    // running, since Beast handles the peer's pings, pongs and closes inside a read.
    void Read() {
        ws_.async_read(in_, [this](error_code ec, size_t) {
            // While our close runs, Beast may end the pending read as aborted: the close's own
            // completion then reports the end.
            if (ec == asio::error::operation_aborted && closeQueued_ && !finished_) return;
            if (ec) return Finish(ec, "read");
            if (ws_.got_text()) {
                std::string text = beast::buffers_to_string(in_.data());
                // Emptied after the copy because the next read appends to in_ and would otherwise
                // join two messages.
                in_.consume(in_.size());
                m_.Emit("message", [&] {
                    if (m_.onMessage) m_.onMessage(std::move(text));
                });
            } else {
                auto data = in_.data();
                auto* p = static_cast<const uint8_t*>(data.data());
                std::vector<uint8_t> bytes(p, p + data.size());
                in_.consume(in_.size());
                m_.Emit("binary", [&] {
                    if (m_.onBinary) m_.onBinary(std::move(bytes));
                });
            }
            Read();
        });
    }

    // Starts the front entry unless an operation is running; its completion pops the entry and
    // calls Pump again. This keeps entries in order and stops a second async_write from starting
    // before the first is done, which Beast forbids.
    void Pump() {
        if (writing_ || out_.empty() || finished_) return;
        writing_ = true;
        // The write uses o.data in place, so the entry stays queued until its completion. Enqueue
        // may add more meanwhile, as push_back on a deque leaves references to its elements valid.
        Outgoing& o = out_.front();
        auto done = [this](error_code ec, size_t = 0) {
            writing_ = false;
            if (finished_) return;
            out_.pop_front();
            if (ec) return Finish(ec, ec == websocket::error::closed ? "close" : "write");
            Pump();
        };
        switch (o.kind) {
            case Outgoing::Text:
            case Outgoing::Binary:
                ws_.text(o.kind == Outgoing::Text);
                ws_.async_write(asio::buffer(o.data), done);
                break;
            case Outgoing::Ping:
                ws_.async_ping({}, [done](error_code ec) { done(ec); });
                break;
            case Outgoing::Close:
                ws_.async_close(
                    websocket::close_reason(static_cast<websocket::close_code>(o.code), o.data),
                    // Done without error: the peer's close arrived (its code and reason are
                    // in reason()).
                    [done](error_code ec) {
                        // A completed close is passed on as the error closed, so that Finish
                        // reports the peer's code and reason and not a failure.
                        done(ec ? ec : error_code(websocket::error::closed));
                    });
                break;
        }
    }

    void FinishText(const std::string& reason) {
        if (finished_) return;
        finished_ = true;
        Shutdown();
        m_.Fail(reason);
    }

    // The one end of the connection: the peer's close, or a failure.
    void Finish(error_code ec, const char* stage) {
        // Closing the socket in Shutdown makes other pending operations complete with errors.
        // Those arrive here too and stop at this test, so the end is reported once.
        if (finished_) return;
        finished_ = true;
        Shutdown();
        if (ec == websocket::error::closed) {
            const websocket::close_reason& r = ws_.reason();
            m_.EmitClosed(r.code, std::string(r.reason.data(), r.reason.size()));
            return;
        }
        std::string text = std::string(stage) + ": " + ec.message();
        if (ec == asio::error::operation_aborted && !open_) text = std::string(stage) + ": aborted";
        m_.Fail(text);
    }

    void Shutdown() {
        pingTimer_.cancel();
        resolver_.cancel();
        error_code ignored;
        // The queue stays: a write in flight may still hold its front until it completes.
        Tcp().socket().close(ignored);
    }

    WebSocket::Impl& m_;
    tcp::resolver resolver_;
    Ws ws_;
    asio::steady_timer pingTimer_;
    beast::flat_buffer in_;
    std::string proxyRequest_;
    asio::streambuf proxyReply_{16 * 1024};  // a proxy's reply head; more is a failure
    std::deque<Outgoing> out_;
    bool writing_ = false;
    bool closeQueued_ = false;
    bool finished_ = false;
    bool open_ = false;
};

}  // namespace

// Runs on the I/O thread, so a CA file that cannot be loaded reaches the owner as error and closed
// events, not as an exception from Open.
void WebSocket::Impl::Start() {
    try {
        if (uri.secure) {
            tls.emplace(ssl::context::tls_client);
            tls->set_verify_mode(ssl::verify_peer);
            if (caFile.empty())
                tls->set_default_verify_paths();
            else
                tls->load_verify_file(caFile);
            link = std::make_unique<Session<TlsWs>>(*this, ioc, *tls);
        } else {
            link = std::make_unique<Session<PlainWs>>(*this, ioc);
        }
    } catch (const std::exception& e) {
        Fail(std::string("TLS set-up: ") + e.what());
        return;
    }
    link->Start();
}

// ---- the owner's side ----

WebSocket::WebSocket(std::string uri)
    : m_url(std::move(uri)), m_uri(ParseUri(m_url)), m_impl(std::make_shared<Impl>()) {}

// Ends the connection without a close frame: queued entries are dropped and no closed event
// follows. ownerGone is set before the stop so that further handlers are skipped; one already
// running is waited for by join.
WebSocket::~WebSocket() {
    m_impl->ownerGone = true;
    m_impl->ioc.stop();
    if (!m_thread.joinable()) return;
    // From inside a handler the thread cannot wait for itself; it holds the state and ends alone.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

// Handlers are stored without a lock and read by the I/O thread, so they must be set before Open.
void WebSocket::OnOpen(OpenHandler h) {
    m_impl->onOpen = std::move(h);
}
void WebSocket::OnMessage(MessageHandler h) {
    m_impl->onMessage = std::move(h);
}
void WebSocket::OnBinary(BinaryHandler h) {
    m_impl->onBinary = std::move(h);
}
void WebSocket::OnError(ErrorHandler h) {
    m_impl->onError = std::move(h);
}
void WebSocket::OnClosed(ClosedHandler h) {
    m_impl->onClosed = std::move(h);
}

// Starts no thread: the interval is copied at Open and used by a timer on the I/O thread, so a
// call after Open has no effect. Negative values count as 0.
void WebSocket::StartPingThread(int intervalMs) {
    m_pingMs = intervalMs < 0 ? 0 : intervalMs;
}

void WebSocket::SetProxy(std::string proxyUri) {
    // Parsed only for its exceptions: a bad proxy URI is refused here and the earlier setting
    // stays.
    ParseUri(proxyUri, true);
    m_proxy = std::move(proxyUri);
}

WebSocket::State WebSocket::GetState() const {
    return m_impl->state.load();
}
bool WebSocket::EventsDone() const {
    return m_impl->eventsDone.load();
}
uint64_t WebSocket::PongsReceived() const {
    return m_impl->pongs.load();
}

void WebSocket::Open() {
    State expected = State::Initial;
    if (!m_impl->state.compare_exchange_strong(expected, State::Connecting)) return;
    Impl& m = *m_impl;
    m.uri = m_uri;
    if (!m_proxy.empty()) m.proxy = ParseUri(m_proxy, true);
    m.caFile = m_caFile;
    m.pingMs = m_pingMs;
    // Posted before the thread exists, because run() returns at once when it finds no work.
    asio::post(m.ioc, [&m] { m.Start(); });
    m_thread = std::thread([impl = m_impl] {
        for (;;) {
            try {
                // Returns when no work is left or the destructor stops the context. An exception
                // from a completion does not stop the context, so run() can simply be called
                // again.
                impl->ioc.run();
                return;
            } catch (const std::exception& e) {
                Log::Error(std::string("WebSocket I/O failed: ") + e.what());
            }
        }
    });
}

void WebSocket::Send(std::string text) {
    if (!IsOpen()) {
        m_impl->EmitError("send: the connection is not open");
        return;
    }
    Impl* m = m_impl.get();
    // The connection may end or start closing before this runs; Enqueue then drops the text
    // without an error event.
    asio::post(m->ioc, [m, o = Outgoing{Outgoing::Text, std::move(text)}]() mutable {
        m->link->Enqueue(std::move(o));
    });
}

void WebSocket::Send(std::span<const uint8_t> bytes) {
    if (!IsOpen()) {
        m_impl->EmitError("send: the connection is not open");
        return;
    }
    Impl* m = m_impl.get();
    Outgoing o{Outgoing::Binary,
               std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())};
    asio::post(m->ioc, [m, o = std::move(o)]() mutable { m->link->Enqueue(std::move(o)); });
}

void WebSocket::Close(uint16_t code, std::string reason) {
    // A close frame holds at most 123 bytes of reason; a longer one would fail inside the I/O
    // thread and leave the close unsent. Cut at a character boundary.
    if (reason.size() > kMaxCloseReason) {
        // reason[n] is the first byte to be cut. If it continues a UTF-8 character, n steps back
        // to the lead byte: with a 3-byte character at 122 to 124, n goes from 123 to 122 and the
        // whole character is dropped.
        size_t n = kMaxCloseReason;
        while (n > 0 && (static_cast<unsigned char>(reason[n]) & 0xC0) == 0x80) --n;
        reason.resize(n);
    }
    Impl* m = m_impl.get();
    State s = m->state.load();
    // No thread runs yet, so the state goes straight to Closed without an event, and a later Open
    // does nothing. If an Open on another thread wins the exchange, the state is read afresh.
    if (s == State::Initial) {
        State expected = State::Initial;
        if (m->state.compare_exchange_strong(expected, State::Closed)) return;
        s = m->state.load();
    }
    if (s == State::Closed || s == State::Closing) return;
    asio::post(m->ioc, [m, code, reason = std::move(reason)]() mutable {
        // Tested on the I/O thread, which alone moves the state on from Connecting, so the
        // handshake cannot finish between this test and the assignment.
        if (m->state == State::Connecting) {
            m->closeWanted.emplace(code, std::move(reason));
            return;
        }
        if (m->state != State::Open) return;
        m->state = State::Closing;
        m->link->Enqueue({Outgoing::Close, std::move(reason), code});
    });
}

}  // namespace rk::engine
