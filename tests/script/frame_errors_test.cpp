// Script errors raised inside the frame loop: logged with message and traceback, frame goes on.
#include <gtest/gtest.h>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "script/LuaEnv.h"
#include "support/TestSupport.h"

namespace rk::script {
namespace {

// Calls a script function every frame, unguarded, as a component driving scripts would.
class ScriptTicker : public engine::Component {
public:
    RK_COMPONENT_NOCOPY(ScriptTicker)
    Callback<void()> tick;
    // Kept apart from the script's own counter, so the test can tell that Update ran from how far
    // the script got.
    int updates = 0;

protected:
    void Update() override {
        // Counted before the call because tick() may throw, and the failing frame has to count
        // too.
        ++updates;
        tick();
    }
};

TEST(FrameErrors, ScriptErrorInUpdateIsLoggedWithTracebackAndFramesGoOn) {
    engine::Engine engine;
    Registry registry;
    LuaEnv env(registry);
    // `calls` goes up before the error is raised, so the failing second call is included and four
    // frames end at 4. The error sits on the chunk's second line, which is the position expected
    // in the log.
    env.DoString(
        "calls = 0\n"
        "local function deep() error('reel jammed') end\n"
        "function Tick() calls = calls + 1; if calls == 2 then deep() end end",
        "@ticker.lua");
    auto* ticker = engine::SceneObject::Create("T")->AddComponent<ScriptTicker>();
    ticker->tick = env.GetFunction<void()>("Tick");

    test::LogCapture log;
    for (int i = 0; i < 4; ++i) engine.Frame();

    EXPECT_EQ(ticker->updates, 4);
    env.DoString("assert(calls == 4, calls)");
    // Four frames but a single error: only the second call fails, and it is logged once. Label and
    // position are in the message, the call chain in the separate stackTrace field.
    ASSERT_EQ(log.CountAtLeast(engine::LogLevel::Error), 1u);
    const auto& line = log.Lines().back();
    EXPECT_NE(line.message.find("ScriptTicker.Update"), std::string::npos) << line.message;
    EXPECT_NE(line.message.find("ticker.lua:2: reel jammed"), std::string::npos) << line.message;
    EXPECT_NE(line.stackTrace.find("in function 'Tick'"), std::string::npos) << line.stackTrace;
    // `env` is declared after `engine` and so is destroyed first; resetting here lets go of the
    // Lua function while its environment still exists.
    ticker->tick.Reset();
}

}  // namespace
}  // namespace rk::script

#include "script/EngineCallbacks.h"
#include "script/EngineSurface.h"

namespace rk::script {
namespace {

TEST(EngineCallbacks, ObjectsReachScriptsAsHandlesOfTheirOwnClass) {
    engine::Engine engine;
    Registry registry;
    RegisterEngineSurface(registry);
    LuaEnv env(registry);
    env.DoString(
        "seen = {}\n"
        "function OnObject(name, o) seen[#seen + 1] = name .. '=' .. o.name end\n"
        "function OnTransform(t) seen[#seen + 1] = 'transform of ' .. t.sceneObject.name end");
    auto* reel = engine::SceneObject::Create("Reel");
    OnCallBackSObject onObject = env.GetFunction<void(std::string, engine::Object*)>("OnObject");
    OnCallBackTransform onTransform = env.GetFunction<void(engine::Transform*)>("OnTransform");
    // The static type passed is engine::Object*, so the class the script sees has to come from the
    // object itself.
    onObject("loaded", reel);  // passed as a plain object, seen as a SceneObject
    onTransform(reel->transform());
    env.DoString(
        "assert(table.concat(seen, ',') == 'loaded=Reel,transform of Reel', table.concat(seen, "
        "','))");
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

}  // namespace
}  // namespace rk::script
