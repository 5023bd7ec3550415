#pragma once
// WebSocketHelper: one WebSocket connection for the scripts. Binary frames carry a 2-byte signed
// little-endian message id before their body; the helper adds it on sending and splits it off on
// receiving. Every event of the connection is carried to the main thread through
// ThreadNotification and reaches the script callback set at delivery time, in arrival order.
//
// Ownership: shared between scripts and C++ (make it with std::make_shared or
// CreateWebSocketHelper). Queued events hold the helper weakly: a helper nobody holds any more
// receives nothing, and its connection stops when the helper goes. Main thread only, except
// what the connection's own thread does (capture and queue).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/web/WebSocket.h"
#include "script/Callback.h"

namespace rk {

class WebSocketHelper : public std::enable_shared_from_this<WebSocketHelper> {
public:
    using Connection = std::shared_ptr<engine::WebSocket>;
    using OnWebSocketOpenDelegate = script::Callback<void(Connection)>;
    using OnWebSocketMessageDelegate = script::Callback<void(Connection, std::string)>;
    using OnWebSocketBinaryDelegateForLua =
        script::Callback<void(Connection, int, std::vector<uint8_t>)>;
    using OnWebSocketErrorDelegate = script::Callback<void(Connection, std::string)>;
    using OnWebSocketClosedDelegateForLua = script::Callback<void(Connection, int, std::string)>;

    static constexpr int kPingIntervalMs = 10000;

    // Makes a helper and its connection (see CreateWebSocket).
    static std::shared_ptr<WebSocketHelper> CreateWebSocketHelper(
        const std::string& url, const std::optional<std::string>& proxyUrl);

    // First call: makes the connection for `url` (std::invalid_argument if it is no ws/wss URI,
    // or the proxy no http URI), ping every 10 s, the proxy when given and not empty, and the
    // event handlers. Later calls return the existing connection and ignore the arguments.
    Connection CreateWebSocket(const std::string& url, const std::optional<std::string>& proxyUrl);
    void OpenWebSocket();
    void Send(const std::string& message);
    // One binary frame: the low 16 bits of msgID, little-endian, then the whole body.
    void Send(int msgID, std::span<const uint8_t> msgBody);
    void CloseWebSocket(int code, const std::string& message);

    void OnOpenForLua(OnWebSocketOpenDelegate callBack) {
        openCallBackForLua = std::move(callBack);
    }
    void OnMessageForLua(OnWebSocketMessageDelegate callBack) {
        messageCallBackForLua = std::move(callBack);
    }
    void OnBinaryForLua(OnWebSocketBinaryDelegateForLua callback) {
        binaryCallBackForLua = std::move(callback);
    }
    void OnErrorForLua(OnWebSocketErrorDelegate callBack) {
        errorCallBackForLua = std::move(callBack);
    }
    void OnClosedForLua(OnWebSocketClosedDelegateForLua callBack) {
        closeCallBackForLua = std::move(callBack);
    }
    // Empties the five callbacks; the connection is not touched.
    void Dispose();

    // The frame for Send(msgID, body), and the id of a received frame (at least 2 bytes).
    static std::vector<uint8_t> Frame(int msgID, std::span<const uint8_t> body);
    static int MessageId(std::span<const uint8_t> frame);

    Connection webSocket;
    OnWebSocketOpenDelegate openCallBackForLua;
    OnWebSocketMessageDelegate messageCallBackForLua;
    OnWebSocketBinaryDelegateForLua binaryCallBackForLua;
    OnWebSocketErrorDelegate errorCallBackForLua;
    OnWebSocketClosedDelegateForLua closeCallBackForLua;
};

}  // namespace rk
