// Script surface of the WebSocket helper and of the connection its callbacks receive.
#include <optional>
#include <span>
#include <string>

#include "net/WebSocketHelper.h"
#include "script/ManagerClass.h"

namespace rk {

// Scripts act on a connection through the helper: the connection class gets read-outs only, with
// no constructor and no methods to open, send or close.
void RegisterWebSocketHelper(script::Registry& reg) {
    using W = engine::WebSocket;
    // The state is cast to int, so scripts compare it as a plain number.
    reg.Class<W>("WebSocket", script::ObjectKind::Plain)
        .Doc("A WebSocket connection; made by WebSocketHelper.CreateWebSocket.")
        .Property("Url", [](const W& w) { return w.Url(); })
        .Property("IsOpen", &W::IsOpen)
        .Property("State", [](const W& w) { return static_cast<int>(w.GetState()); });

    using H = WebSocketHelper;
    // A helper made by the bare constructor has no connection until CreateWebSocket is called,
    // whereas CreateWebSocketHelper does both. The two Send entries share one name and differ in
    // their arguments, one text or an id with a body; the lambdas pick the C++ overload, since
    // &H::Send alone would be ambiguous. webSocket is given a getter only, so scripts read the
    // connection but do not replace it here.
    reg.Class<H>("WebSocketHelper", script::ObjectKind::Plain)
        .Doc(
            "One WebSocket connection for the scripts; binary frames carry a 2-byte "
            "little-endian message id. Callbacks run on the main thread.")
        .Ctor<>()
        .Static("CreateWebSocketHelper", &H::CreateWebSocketHelper, {"url", "proxyUrl"})
        .Method("CreateWebSocket", &H::CreateWebSocket, {"url", "proxyUrl"})
        .Method("OpenWebSocket", &H::OpenWebSocket)
        .Method("Send", [](H& h, const std::string& message) { h.Send(message); }, {"message"})
        .Method("Send",
                [](H& h, int msgID, std::span<const uint8_t> msgBody) { h.Send(msgID, msgBody); },
                {"msgID", "msgBody"})
        .Method("CloseWebSocket", &H::CloseWebSocket, {"code", "message"})
        .Method("OnOpenForLua", &H::OnOpenForLua, {"callBack"})
        .Method("OnMessageForLua", &H::OnMessageForLua, {"callBack"})
        .Method("OnBinaryForLua", &H::OnBinaryForLua, {"callback"})
        .Method("OnErrorForLua", &H::OnErrorForLua, {"callBack"})
        .Method("OnClosedForLua", &H::OnClosedForLua, {"callBack"})
        .Method("Dispose", &H::Dispose)
        .Property("webSocket", [](const H& h) { return h.webSocket; })
        .Field("openCallBackForLua", &H::openCallBackForLua)
        .Field("messageCallBackForLua", &H::messageCallBackForLua)
        .Field("binaryCallBackForLua", &H::binaryCallBackForLua)
        .Field("errorCallBackForLua", &H::errorCallBackForLua)
        .Field("closeCallBackForLua", &H::closeCallBackForLua);
}

}  // namespace rk
