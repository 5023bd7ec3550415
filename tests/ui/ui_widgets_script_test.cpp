// Widget events and UISlider callbacks given by scripts: a failing listener is logged under the
// event's name and the next still runs; a script's press callback replaces the press handling.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "app/ScriptSurface.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/ui/Slider.h"
#include "script/LuaEnv.h"
#include "script_fixture.h"
#include "support/TestSupport.h"
#include "ui/UISlider.h"

namespace rk {
namespace {

// Runs Lua chunks through the fixture's env and checks the outcome from two sides: asserts inside
// a later chunk, and the text gathered in log. Chunks hand objects and counters on through Lua
// globals such as slider, seen and uislider, so those must not be made local. The press test calls
// the component's pointer handlers straight from C++, with no pointer timeline.
class WidgetScriptTest : public test::UiScriptTest {};

TEST_F(WidgetScriptTest, AFailingListenerIsLoggedAndTheNextStillRuns) {
    env.DoString(R"(
        local o = SceneObject("s", "RectTransform")
        slider = o:AddComponent("Slider")
        seen = {}
        slider.onValueChanged:AddListener(function(v) seen[#seen + 1] = v end)
        slider.onValueChanged:AddListener(function(v) error("listener broke") end)
        slider.onValueChanged:AddListener(function(v) seen[#seen + 1] = v * 10 end)
        slider.value = 0.5
    )");
    // The first listener stores 0.5 and the third stores 0.5 * 10 = 5, so a count of two shows
    // that the error in the second did not stop the one registered after it.
    env.DoString("assert(#seen == 2 and seen[1] == 0.5 and seen[2] == 5, 'both others ran')");
    EXPECT_TRUE(log.Contains("Slider.onValueChanged listener"));
    EXPECT_TRUE(log.Contains("listener broke"));
}

TEST_F(WidgetScriptTest, AScriptPressCallbackReplacesTheSlidersOwnPress) {
    env.DoString(R"(
        local o = SceneObject("s", "RectTransform")
        uislider = o:AddComponent("UISlider")
        presses, releases = 0, 0
        uislider:SetOnPointerDownCallBack(function() presses = presses + 1 end)
        uislider:SetOnPointerUpCallBack(function() releases = releases + 1 end)
    )");
    auto* slider = engine::SceneObject::Find("s")->GetComponent<UISlider>();
    ASSERT_NE(slider, nullptr);
    engine::PointerEventData d;
    slider->OnPointerDown(d);
    slider->OnPointerUp(d);
    env.DoString("assert(presses == 1 and releases == 1)");
    EXPECT_FALSE(slider->isPointerDown());

    env.DoString("uislider:SetOnPointerDownCallBack(function() error('press broke') end)");
    // This is a direct call, so a script error that got out of OnPointerDown would end the test
    // here, before the log is looked at.
    slider->OnPointerDown(d);
    EXPECT_TRUE(log.Contains("UISlider.OnPointerDownCallBack"));
    EXPECT_TRUE(log.Contains("press broke"));
}

}  // namespace
}  // namespace rk
