// The in-process WebSocket test server (Beast, in this file only).
#include "support/WsTestServer.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace rk::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// State shared by the acceptor, the sessions and the test's thread. A single thread runs ioc, so
// handlers never overlap and sessions need no locks among themselves; the mutex guards `received`,
// and the atomics allow counter reads from outside. ioc is declared first so that it is destroyed
// last, after the acceptor that uses it.
struct WsTestServer::Impl {
    asio::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    std::optional<ssl::context> tls;
    std::atomic<uint64_t> pings{0};
    std::atomic<int> accepted{0};
    mutable std::mutex mutex;
    std::vector<Message> received;
    std::thread thread;
    std::string hostForUrl;

    void Accept();
};

namespace {

// One connection, with Ws as the plain or TLS stream. Its pending asynchronous handlers hold the
// shared_ptrs that keep it alive, so it is destroyed when the last of them ends without starting
// another operation.
template <class Ws>
class Session : public std::enable_shared_from_this<Session<Ws>> {
public:
    template <class... A>
    Session(WsTestServer::Impl& s, A&&... a) : s_(s), ws_(std::forward<A>(a)...) {}

    // Separate from the constructor because shared_from_this needs an owning shared_ptr to exist
    // already. With TLS, the handshake on the layer below must succeed before the WebSocket one
    // begins.
    void Start() {
        auto self = this->shared_from_this();
        if constexpr (std::is_same_v<Ws, websocket::stream<beast::tcp_stream>>) {
            AcceptWs();
        } else {
            ws_.next_layer().async_handshake(ssl::stream_base::server, [self](error_code ec) {
                if (!ec) self->AcceptWs();
            });
        }
    }

private:
    void AcceptWs() {
        auto self = this->shared_from_this();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        // Captures `this` rather than `self`: ws_ stores the callback, so a shared_ptr in it would
        // keep the session alive in a cycle.
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::ping) s_.pings.fetch_add(1);
        });
        ws_.async_accept([self](error_code ec) {
            if (!ec) self->Read();
        });
    }

    void Read() {
        auto self = this->shared_from_this();
        ws_.async_read(in_, [self](error_code ec, size_t) {
            if (ec) return;
            self->OnMessage();
        });
    }

    void OnMessage() {
        bool text = ws_.got_text();
        std::string data = beast::buffers_to_string(in_.data());
        // async_read appends to in_, so without this the next message would start with the old
        // one.
        in_.consume(in_.size());
        {
            std::lock_guard lock(s_.mutex);
            s_.received.push_back({text, data});
        }
        if (text && data == "drop") {
            // Closes the socket beneath WebSocket and TLS, so no close frame goes out. Returning
            // without Read() lets the session end.
            beast::get_lowest_layer(ws_).socket().close();
            return;
        }
        if (text && data.rfind("close ", 0) == 0) {
            // For "close 4000 going away" the code is 4000, and std::ws skips the space so that
            // the reason is "going away".
            std::istringstream in(data.substr(6));
            int code = 1000;
            std::string reason;
            in >> code;
            std::getline(in >> std::ws, reason);
            Queue(Out{Out::Close, reason, static_cast<uint16_t>(code)});
        } else if (text && data == "short") {
            Queue(Out{Out::Binary, std::string("\x07", 1)});
            Queue(Out{Out::Binary, std::string()});
            Queue(Out{Out::Text, "after-short"});
        } else if (text && data.rfind("burst ", 0) == 0) {
            int n = std::atoi(data.c_str() + 6);
            for (int i = 0; i < n; ++i) {
                // The id goes low byte first: i = 258 gives the bytes 2, 1 and 'b', followed by
                // the text "t258".
                std::string frame{static_cast<char>(i & 0xFF), static_cast<char>((i >> 8) & 0xFF),
                                  'b'};
                Queue(Out{Out::Binary, frame});
                Queue(Out{Out::Text, "t" + std::to_string(i)});
            }
            Queue(Out{Out::Text, "burst-done"});
        } else {
            Queue(Out{text ? Out::Text : Out::Binary, std::move(data)});
        }
        Read();
    }

    struct Out {
        enum Kind { Text, Binary, Close } kind;
        std::string data;
        uint16_t code = 0;
    };

    // Keeps one write in flight at a time, as Beast requires. The front entry stays queued while
    // it is being sent, so a size of 1 after the push means nothing was in flight and Write() must
    // be started here; otherwise the completion handler goes on to the next entry.
    void Queue(Out o) {
        out_.push_back(std::move(o));
        if (out_.size() == 1) Write();
    }

    void Write() {
        auto self = this->shared_from_this();
        Out& o = out_.front();
        auto done = [self](error_code ec, size_t = 0) {
            // Popped only on completion, because the write's buffer points into this entry's data.
            self->out_.pop_front();
            if (!ec && !self->out_.empty()) self->Write();
        };
        if (o.kind == Out::Close) {
            ws_.async_close(
                websocket::close_reason(static_cast<websocket::close_code>(o.code), o.data),
                [done](error_code ec) { done(ec); });
            return;
        }
        // The stream keeps this setting between messages, so it is set before each write.
        ws_.text(o.kind == Out::Text);
        ws_.async_write(asio::buffer(o.data), done);
    }

    WsTestServer::Impl& s_;
    Ws ws_;
    beast::flat_buffer in_;
    std::deque<Out> out_;
};

}  // namespace

void WsTestServer::Impl::Accept() {
    acceptor.async_accept([this](error_code ec, tcp::socket socket) {
        if (ec) return;
        accepted.fetch_add(1);
        if (tls) {
            using Ws = websocket::stream<ssl::stream<beast::tcp_stream>>;
            std::make_shared<Session<Ws>>(*this, std::move(socket), *tls)->Start();
        } else {
            using Ws = websocket::stream<beast::tcp_stream>;
            std::make_shared<Session<Ws>>(*this, std::move(socket))->Start();
        }
        // Each async_accept takes one connection, so it must be started again for the next.
        Accept();
    });
}

WsTestServer::WsTestServer(Options options) : m_impl(std::make_unique<Impl>()) {
    Impl& m = *m_impl;
    if (!options.certFile.empty() && !options.keyFile.empty()) {
        m.tls.emplace(ssl::context::tls_server);
        m.tls->use_certificate_chain_file(options.certFile);
        m.tls->use_private_key_file(options.keyFile, ssl::context::pem);
    }
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    m.acceptor.open(ep.protocol());
    m.acceptor.set_option(asio::socket_base::reuse_address(true));
    m.acceptor.bind(ep);
    m.acceptor.listen();
    // Queued before the thread starts, since run() returns at once when it has no work.
    m.Accept();
    m.thread = std::thread([&m] { m.ioc.run(); });
}

WsTestServer::~WsTestServer() {
    // stop() makes run() return without waiting for open connections. The join must finish before
    // m_impl is destroyed, because the thread still uses it.
    m_impl->ioc.stop();
    m_impl->thread.join();
}

uint16_t WsTestServer::Port() const {
    return m_impl->acceptor.local_endpoint().port();
}

std::string WsTestServer::Url(const std::string& host, const std::string& path) const {
    return std::string(m_impl->tls ? "wss://" : "ws://") + host + ":" + std::to_string(Port()) +
           path;
}

uint64_t WsTestServer::PingsSeen() const {
    return m_impl->pings.load();
}
int WsTestServer::Accepted() const {
    return m_impl->accepted.load();
}

std::vector<WsTestServer::Message> WsTestServer::Received() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->received;
}

bool MakeSelfSignedCert(const std::string& name, const std::string& certFile,
                        const std::string& keyFile) {
    // -nodes leaves the key unencrypted, so it loads without a passphrase. Output is discarded, so
    // a failure shows only in the return value.
    std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=" +
        name + " -addext subjectAltName=DNS:" + name + " -keyout '" + keyFile + "' -out '" +
        certFile + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace rk::test
