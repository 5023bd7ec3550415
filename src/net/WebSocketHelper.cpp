/*
 * Carries a connection's events to script callbacks on the main thread and puts a two-byte id
 * before outgoing binary bodies. CreateWebSocket installs handlers that queue a closure per event;
 * when it runs, Deliver looks up the callback and passes it the connection first. Nothing is
 * opened before OpenWebSocket, which leaves time to set callbacks. Opening and sending do nothing
 * while webSocket is null.
 */
#include "net/WebSocketHelper.h"

#include "core/ThreadNotification.h"

namespace rk {

namespace {

// Main thread, at delivery: the callback set now, if any. It is called through a copy, so one
// that empties or replaces its own field (Dispose, CloseWebSocket, a new On...ForLua) is not
// destroyed while it runs; the helper is held for the call.
template <class Field, class... A>
void Deliver(const std::weak_ptr<WebSocketHelper>& weak, Field WebSocketHelper::*field,
             const A&... args) {
    std::shared_ptr<WebSocketHelper> self = weak.lock();
    if (!self) return;
    Field callBack = (*self).*field;
    // The call is unguarded, so a Lua error leaves the queued closure as a ScriptError.
    if (callBack) callBack(self->webSocket, args...);
}

}  // namespace

std::shared_ptr<WebSocketHelper> WebSocketHelper::CreateWebSocketHelper(
    const std::string& url, const std::optional<std::string>& proxyUrl) {
    auto helper = std::make_shared<WebSocketHelper>();
    helper->CreateWebSocket(url, proxyUrl);
    return helper;
}

// Keeps only the low 16 bits, low byte first: -2 becomes FE FF, and 70000 goes out as 4464. An
// empty body gives a two-byte frame.
std::vector<uint8_t> WebSocketHelper::Frame(int msgID, std::span<const uint8_t> body) {
    std::vector<uint8_t> frame(2 + body.size());
    auto id = static_cast<uint16_t>(static_cast<uint32_t>(msgID) & 0xFFFFu);
    frame[0] = static_cast<uint8_t>(id & 0xFF);
    frame[1] = static_cast<uint8_t>(id >> 8);
    std::copy(body.begin(), body.end(), frame.begin() + 2);
    return frame;
}

int WebSocketHelper::MessageId(std::span<const uint8_t> frame) {
    // The cast through int16_t restores the sign: FE FF joins to 0xFFFE and reads as -2, while an
    // id sent as 40000 comes back as -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(frame[0] | (frame[1] << 8)));
}

WebSocketHelper::Connection WebSocketHelper::CreateWebSocket(
    const std::string& url, const std::optional<std::string>& proxyUrl) {
    if (webSocket) return webSocket;
    auto ws = std::make_shared<engine::WebSocket>(url);
    ws->StartPingThread(kPingIntervalMs);
    if (proxyUrl && !proxyUrl->empty()) ws->SetProxy(*proxyUrl);

    // These run on the connection's thread: capture, queue, and nothing else. The helper is
    // held weakly so a queued event never keeps it (and so its connection) alive.
    std::weak_ptr<WebSocketHelper> weak = weak_from_this();
    // The weak pointer needs a helper already owned by a shared_ptr; otherwise it is empty and
    // Deliver drops the event.
    ws->OnBinary([weak](std::vector<uint8_t> bytes) {
        // MessageId reads two bytes, so shorter messages go to the error callback; exactly two
        // bytes give an empty body.
        if (bytes.size() < 2) {
            std::string reason =
                "binary message of " + std::to_string(bytes.size()) + " byte(s) has no message id";
            ThreadNotification::WaitForMainFrame([weak, reason = std::move(reason)] {
                Deliver(weak, &WebSocketHelper::errorCallBackForLua, reason);
            });
            return;
        }
        int id = MessageId(bytes);
        bytes.erase(bytes.begin(), bytes.begin() + 2);
        ThreadNotification::WaitForMainFrame([weak, id, body = std::move(bytes)] {
            Deliver(weak, &WebSocketHelper::binaryCallBackForLua, id, body);
        });
    });
    ws->OnMessage([weak](std::string text) {
        ThreadNotification::WaitForMainFrame([weak, text = std::move(text)] {
            Deliver(weak, &WebSocketHelper::messageCallBackForLua, text);
        });
    });
    ws->OnOpen([weak] {
        ThreadNotification::WaitForMainFrame(
            [weak] { Deliver(weak, &WebSocketHelper::openCallBackForLua); });
    });
    ws->OnError([weak](std::string reason) {
        ThreadNotification::WaitForMainFrame([weak, reason = std::move(reason)] {
            Deliver(weak, &WebSocketHelper::errorCallBackForLua, reason);
        });
    });
    ws->OnClosed([weak](uint16_t code, std::string reason) {
        ThreadNotification::WaitForMainFrame([weak, code, reason = std::move(reason)] {
            Deliver(weak, &WebSocketHelper::closeCallBackForLua, static_cast<int>(code), reason);
        });
    });
    // Stored last: if the URL or proxy is rejected with an exception, the field stays null and a
    // later call can try again.
    webSocket = std::move(ws);
    return webSocket;
}

void WebSocketHelper::OpenWebSocket() {
    if (webSocket) webSocket->Open();
}

void WebSocketHelper::Send(const std::string& message) {
    if (webSocket) webSocket->Send(message);
}

void WebSocketHelper::Send(int msgID, std::span<const uint8_t> msgBody) {
    if (!webSocket) return;
    std::vector<uint8_t> frame = Frame(msgID, msgBody);
    webSocket->Send(frame);
}

// The callbacks are emptied right after the close request, so a close event delivered later finds
// none unless a new one was set. webSocket keeps its value, so CreateWebSocket goes on returning
// this connection.
void WebSocketHelper::CloseWebSocket(int code, const std::string& message) {
    if (webSocket) webSocket->Close(static_cast<uint16_t>(code), message);
    Dispose();
}

void WebSocketHelper::Dispose() {
    openCallBackForLua.Reset();
    messageCallBackForLua.Reset();
    binaryCallBackForLua.Reset();
    errorCallBackForLua.Reset();
    closeCallBackForLua.Reset();
}

}  // namespace rk
