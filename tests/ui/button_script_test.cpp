// Script callbacks on the buttons and listeners: a Lua error inside one is logged under the
// widget's field name with its traceback, and the rest of the handler still runs.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "app/ScriptSurface.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "script/LuaEnv.h"
#include "script_fixture.h"
#include "support/TestSupport.h"
#include "ui/EventTriggerListener.h"
#include "ui/UIButton.h"

namespace rk {
namespace {

// Drives button and listener callbacks written in Lua by calling the C++ pointer handlers directly
// with one hand-built event. The first script sets four callbacks, two of which throw, and keeps
// its results in the globals `button` and `calls`. The second script reads those globals back, so
// both must run in the same Lua environment. The C++ side then searches the captured log for the
// two errors.
class ButtonScriptTest : public test::UiScriptTest {};

TEST_F(ButtonScriptTest, ALuaErrorInACallbackIsLoggedUnderItsFieldAndTheHandlerGoesOn) {
    env.DoString(R"(
        local o = SceneObject("b", "RectTransform")
        button = o:AddComponent("UIButton")
        local listener = EventTriggerListener.Get(o)
        calls = {}
        button.onPointerUp = function(x, y) error("up broke") end
        button.onClickCallback = function(go) calls[#calls + 1] = go.name end
        listener.onDown = function(go, data) error("down broke") end
        listener.onUp = function(go, data) calls[#calls + 1] = "listener up " .. data.position.x end
    )");
    auto* o = engine::SceneObject::Find("b");
    ASSERT_NE(o, nullptr);
    engine::PointerEventData d;
    d.position = {7, 3};
    o->GetComponent<UIButton>()->OnPointerDown(d);
    o->GetComponent<UIButton>()->OnPointerUp(d);
    o->GetComponent<EventTriggerListener>()->OnPointerDown(d);
    o->GetComponent<EventTriggerListener>()->OnPointerUp(d);
    // Both entries come from callbacks that run after a throwing one, and their order follows the
    // handler calls above. The C++ x of 7 reaches Lua as a float, which prints as "7.0".
    env.DoString(R"(
        assert(#calls == 2, "both later callbacks ran: " .. #calls)
        assert(calls[1] == "b" and calls[2] == "listener up 7.0", calls[2])
        assert(button.isClick)
    )");
    EXPECT_TRUE(log.Contains("UIButton.onPointerUp"));
    EXPECT_TRUE(log.Contains("up broke"));
    EXPECT_TRUE(log.Contains("EventTriggerListener.onDown"));
    EXPECT_TRUE(log.Contains("down broke"));
    // The traceback may sit in the message itself or in the line's separate stack trace, and
    // either one counts.
    bool traced = false;
    for (const auto& line : log.Lines())
        if (line.message.find("up broke") != std::string::npos)
            traced = traced || line.message.find("traceback") != std::string::npos ||
                     !line.stackTrace.empty();
    EXPECT_TRUE(traced) << "the failure keeps its traceback";
}

}  // namespace
}  // namespace rk
