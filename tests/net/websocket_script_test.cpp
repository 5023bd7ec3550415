// What scripts see of the WebSocket helper: the names, the argument shapes of the callbacks
// (connection, id, body as a byte string), the binary Send overload, and errors for bad URLs.
#include <gtest/gtest.h>

#include "app/ScriptSurface.h"
#include "net_fixture.h"
#include "script/LuaEnv.h"
#include "support/WsTestServer.h"

namespace rk::test {
namespace {

// Drives WebSocket helpers from Lua against a server started by the test and checks what the
// scripts observed. A test typically hands the server's URL to Lua as a global, installs callbacks
// on a helper and opens it, then waits on the C++ side with RunUntil. The callbacks append to the
// Lua table `got`, and the checks compare its comma-joined text, which pins both the content and
// the order of events. The bad-URL test needs no server and asserts inside Lua.
class WebSocketScriptTest : public NetTest {
protected:
    // As a member of the derived fixture, the environment is destroyed before the members of
    // NetTest.
    script::LuaEnv env{ScriptRegistry()};
    std::string Got() { return env.GetFunction<std::string()>("Got")(); }
    void SetUp() override {
        NetTest::SetUp();
        // Each test's callbacks append to `got`; Got() joins it for the checks.
        env.DoString(R"(
            got = {}
            function Got() return table.concat(got, ",") end
        )");
    }
};

TEST_F(WebSocketScriptTest, ScriptDrivesAConnectionThroughTheHelpersNames) {
    WsTestServer server;
    env.DoString("URL = '" + server.Url() + "'");
    env.DoString(R"(
        h = WebSocketHelper.CreateWebSocketHelper(URL, "")
        h:OnOpenForLua(function(ws)
            got[#got + 1] = "open:" .. tostring(ws.IsOpen) .. ":" .. tostring(rawequal(ws, h.webSocket))
            h:Send(0x12345, "\1\2")
        end)
        h:OnBinaryForLua(function(ws, id, body)
            got[#got + 1] = "bin:" .. id .. ":" .. #body .. ":" .. body:byte(1) .. body:byte(2)
            h:Send("close 4005 from script")
        end)
        h:OnClosedForLua(function(ws, code, reason)
            got[#got + 1] = "closed:" .. code .. ":" .. reason .. ":" .. ws.State
        end)
        h.errorCallBackForLua = function(ws, reason) got[#got + 1] = "error:" .. reason end
        h:OpenWebSocket()
    )");
    ASSERT_TRUE(RunUntil([&] { return Got().find("closed") != std::string::npos; })) << Got();
    // The id goes out as 0x12345 and comes back as 9029, which is 0x2345: only the low 16 bits
    // survive. The body "\1\2" shows as length 2 and then its byte values 1 and 2 joined to "12".
    // An event on the error callback would add an entry and break the match.
    EXPECT_EQ(Got(), "open:true:true,bin:9029:2:12,closed:4005:from script:4");
    env.DoString(R"(
        assert(h.webSocket.Url == URL)
        h:Dispose()
        assert(h.openCallBackForLua == nil and h.closeCallBackForLua == nil)
        assert(h:CreateWebSocket("ws://127.0.0.1:1/", nil) == h.webSocket)
    )");
}

TEST_F(WebSocketScriptTest, FailingCallbackIsLoggedAndTheNextEventsStillArrive) {
    WsTestServer server;
    env.DoString("URL = '" + server.Url() + "'");
    env.DoString(R"(
        h = WebSocketHelper.CreateWebSocketHelper(URL, nil)
        h:OnOpenForLua(function() h:Send("one") h:Send("two") end)
        h:OnMessageForLua(function(ws, text)
            if text == "one" then error("callback fails on purpose") end
            got[#got + 1] = text
        end)
        h:OpenWebSocket()
    )");
    // "one" raises before it reaches the append, so `got` goes straight from empty to "two". Both
    // texts are sent from the open callback, so the second doesn't depend on the first being
    // handled.
    ASSERT_TRUE(RunUntil([&] { return Got() == "two"; })) << Got();
    EXPECT_TRUE(log.Contains("callback fails on purpose"));
}

TEST_F(WebSocketScriptTest, CallbackThatClosesAndDropsItsHelperFinishesAndNothingFollows) {
    WsTestServer server;
    env.DoString("URL = '" + server.Url() + "'");
    env.DoString(R"(
        h = WebSocketHelper.CreateWebSocketHelper(URL, nil)
        h:OnOpenForLua(function() h:Send("one") h:Send("two") end)
        h:OnMessageForLua(function(ws, text)
            h:CloseWebSocket(1000, "bye")
            h = nil
            collectgarbage()
            collectgarbage()
            got[#got + 1] = text .. ":" .. ws.Url
        end)
        h:OpenWebSocket()
    )");
    // The entry is appended after the helper is closed, dropped and collected, so its arrival
    // shows that the callback ran to its end and could still read `ws`.
    ASSERT_TRUE(RunUntil([&] { return !Got().empty(); })) << Got();
    for (int i = 0; i < 5; ++i) Frame();
    env.DoString("collectgarbage() collectgarbage()");
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Got(), "one:" + server.Url());
}

TEST_F(WebSocketScriptTest, BadUrlIsAScriptErrorWithTheReason) {
    env.DoString(R"(
        local ok, err = pcall(WebSocketHelper.CreateWebSocketHelper, "http://127.0.0.1/", "")
        assert(not ok and err:find("scheme must be ws or wss"), err)
        local plain = WebSocketHelper()
        plain:OpenWebSocket()
        plain:Send("nothing")
        assert(plain.webSocket == nil)
    )");
}

}  // namespace
}  // namespace rk::test
