#pragma once
// Widgets driven from Lua: one engine on a virtual clock, the full script surface and a log
// capture; each test ends with the Lua stack balanced.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "app/ScriptSurface.h"
#include "engine/Engine.h"
#include "script/LuaEnv.h"
#include "support/TestSupport.h"

namespace rk::test {

class UiScriptTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (lua_State* L = env.State()) EXPECT_EQ(lua_gettop(L), 0) << "the Lua stack is balanced";
    }
    LogCapture log;
    engine::Engine engine{[] {
        engine::Engine::Options o;
        o.virtualClock = true;
        return o;
    }()};
    script::LuaEnv env{ScriptRegistry()};
};

}  // namespace rk::test
