// Clip events reaching script components (by the table's function of the event's name) and
// AnimationUtils (relaying "EventFunc" texts to script callbacks); AnimCurves as scripts see it.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "app/ScriptSurface.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/anim/Animation.h"
#include "game/AnimationUtils.h"
#include "script/LuaEnv.h"
#include "script/ScriptBehaviour.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

// Members are destroyed in reverse order: the Lua environment goes first, while the engine still
// stands, and the log capture goes last.
class AnimationUtilsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Each test must leave nothing on the Lua stack, including those whose handlers raise
        // errors; a leftover value would mean that some call path failed to pop what it pushed.
        if (lua_State* L = env.State()) EXPECT_EQ(lua_gettop(L), 0) << "the Lua stack is balanced";
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame();
    }
    test::LogCapture log;
    // With the virtual clock on and a step of 0.05, time follows the number of frames and not the
    // machine's speed, so event times can be compared exactly.
    engine::Engine engine{[] {
        engine::Engine::Options o;
        o.virtualClock = true;
        o.fixedDt = 0.05;
        return o;
    }()};
    script::LuaEnv env{ScriptRegistry()};
};

TEST_F(AnimationUtilsTest, ClipEventsReachScriptAndCppComponentsOfTheObject) {
    // OnSpin sits in the handler table itself, while OnStop is found only through the metatable's
    // __index, so the lookup must honour inheritance. Broken shares time 0.5 with OnStop and is
    // added before it, which shows that a raised error does not hold back the next event.
    // EventFunc goes to AnimationUtils, whose callback gets "win" but not the empty text. Five
    // events therefore leave three entries in seen.
    env.DoString(R"(
        local o = SceneObject("reel")
        seen = {}
        local Base = {}
        function Base:OnStop(e) seen[#seen + 1] = "stop:" .. e.stringParameter .. ":" .. e.intParameter end
        local handlers = setmetatable({}, {__index = Base})
        function handlers:OnSpin(e) seen[#seen + 1] = "spin:" .. e.time end
        function handlers:Broken(e) error("handler broke") end
        o:AddComponent("ScriptBehaviour").table = handlers
        local utils = o:AddComponent("AnimationUtils")
        utils:AddEventCallback(function(s) seen[#seen + 1] = "utils:" .. s end)

        local clip = AnimationClip()
        clip:SetCurve("", "localPosition.y", AnimationCurve.Linear(0, 0, 1, -100))
        clip:AddEvent(AnimationEvent(0.25, "OnSpin"))
        clip:AddEvent(AnimationEvent(0.5, "Broken"))
        local stop = AnimationEvent(0.5, "OnStop", "reel1")
        stop.intParameter = 3
        clip:AddEvent(stop)
        clip:AddEvent(AnimationEvent(0.75, "EventFunc", "win"))
        clip:AddEvent(AnimationEvent(0.8, "EventFunc", ""))
        local anim = o:AddComponent("Animation")
        anim.clip = clip
    )");
    // 20 frames of 0.05 make 1.0, the end of the curve, so the events up to 0.8 have fired and
    // localPosition.y has reached -100.
    Frames(20);
    env.DoString(R"(
        assert(#seen == 3, "three events: " .. table.concat(seen, ","))
        assert(seen[1] == "spin:0.25", seen[1])
        assert(seen[2] == "stop:reel1:3", seen[2])
        assert(seen[3] == "utils:win", seen[3])
    )");
    // The handler's error ends up in the log under the component and function name and does not
    // stop the frame loop.
    EXPECT_TRUE(log.Contains("ScriptBehaviour.Broken"));
    EXPECT_TRUE(log.Contains("handler broke"));
    auto* o = engine::SceneObject::Find("reel");
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(o->transform()->LocalPosition().y, -100.0f, 1e-3f);
}

TEST_F(AnimationUtilsTest, CallbacksAreKeptOnceInOrderAndAnEmptyTextCallsNone) {
    // Adding first twice keeps one entry, so "a" gives 1a, 2a and a single RemoveEvent is enough
    // to silence it. Added again later, it goes to the end of the list: "c" runs second, then the
    // failing callback, then first, giving 2c, 1c. After ClearEvent the count stays at 5.
    env.DoString(R"(
        local o = SceneObject("u")
        utils = o:AddComponent("AnimationUtils")
        calls = {}
        first = function(s) calls[#calls + 1] = "1" .. s end
        local second = function(s) calls[#calls + 1] = "2" .. s end
        utils:AddEventCallback(first)
        utils:AddEventCallback(first)
        utils:AddEventCallback(second)
        utils:EventFunc("a")
        utils:EventFunc("")
        assert(table.concat(calls, ",") == "1a,2a", table.concat(calls, ","))
        utils:RemoveEvent(first)
        utils:EventFunc("b")
        assert(table.concat(calls, ",") == "1a,2a,2b", table.concat(calls, ","))
        utils:AddEventCallback(function(s) error("callback broke") end)
        utils:AddEventCallback(first)
        utils:EventFunc("c")
        assert(table.concat(calls, ",") == "1a,2a,2b,2c,1c", "a failing one does not stop the rest")
        utils:ClearEvent()
        utils:EventFunc("d")
        assert(#calls == 5)
    )");
    EXPECT_TRUE(log.Contains("callback broke"));
}

TEST_F(AnimationUtilsTest, ACallbackDestroyingItsObjectEndsTheRelay) {
    // The first callback destroys the object that owns the running relay. The relay has to notice
    // this before it goes on to the next callback, so count stops at 1 and not 2.
    env.DoString(R"(
        local o = SceneObject("u")
        local utils = o:AddComponent("AnimationUtils")
        count = 0
        utils:AddEventCallback(function(s) count = count + 1; SceneObject.DestroyImmediate(o) end)
        utils:AddEventCallback(function(s) count = count + 1 end)
        utils:EventFunc("x")
        assert(count == 1, "the relay stopped with its component")
    )");
}

TEST_F(AnimationUtilsTest, AnimCurvesHoldCurvesForScripts) {
    // EaseInOut from (0, 0) to (1, 1) follows 3t^2 - 2t^3, so t = 0.25 gives 0.1875 - 0.03125 =
    // 0.15625. A plain Lua table is accepted for the list, but it reads back as a list with Count
    // and indexes from 0. The linear curve through (0, 0) and (2, 4) gives 2 at 1.
    env.DoString(R"(
        local o = SceneObject("curves")
        curves = o:AddComponent("AnimCurves")
        assert(curves.animCurveOne == nil)
        curves.animCurveOne = AnimationCurve.EaseInOut(0, 0, 1, 1)
        curves.animCurveList = {AnimationCurve.Linear(0, 0, 2, 4), AnimationCurve.Constant(0, 1, 3)}
        assert(math.abs(curves.animCurveOne:Evaluate(0.25) - 0.15625) < 1e-6)
        assert(curves.animCurveList.Count == 2)
        assert(curves.animCurveList[0]:Evaluate(1) == 2)
    )");
    auto* curves = engine::SceneObject::Find("curves")->GetComponent<AnimCurves>();
    ASSERT_NE(curves, nullptr);
    ASSERT_NE(curves->animCurveOne, nullptr);
    // Instantiating must clone the curves and not share the pointers: the addresses differ while
    // the contents compare equal. With shared curves, an edit on the copy would also change the
    // original.
    auto* copy =
        engine::SceneObject::Instantiate(*curves->sceneObject())->GetComponent<AnimCurves>();
    ASSERT_NE(copy->animCurveOne, nullptr);
    EXPECT_NE(copy->animCurveOne, curves->animCurveOne) << "a copied object has its own curves";
    EXPECT_EQ(*copy->animCurveOne, *curves->animCurveOne);
    EXPECT_EQ(copy->animCurveList.size(), 2u);
}

}  // namespace
}  // namespace rk
