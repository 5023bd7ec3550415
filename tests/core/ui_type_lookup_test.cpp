// The type lookup and GetOrAddComponent reach the UI toolkit's types by short name in a host
// without scripts: the engine registers them itself.
#include <gtest/gtest.h>

#include "core/LuaHelper.h"
#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

using engine::SceneObject;

struct UiTypeCase {
    const char* query;
    const char* fullName;
    bool creatable;
};

class UiTypeLookupTest : public ::testing::Test {
protected:
    test::LogCapture log;
    engine::Engine engine;
};

TEST_F(UiTypeLookupTest, ShortAndFullNamesFindTheUiTypes) {
    const UiTypeCase cases[] = {
        {"Canvas", "rk.engine.Canvas", true},
        {"Image", "rk.engine.Image", true},
        {"RawImage", "rk.engine.RawImage", true},
        {"CanvasGroup", "rk.engine.CanvasGroup", true},
        {"Graphic", "rk.engine.Graphic", false},  // abstract: found, never made
        {"rk.engine.Image", "rk.engine.Image", true},
    };
    for (const UiTypeCase& c : cases) {
        auto type = LuaHelper::GetType(c.query);
        ASSERT_TRUE(type) << c.query;
        EXPECT_EQ(type->fullName, c.fullName) << c.query;
        EXPECT_TRUE(type->isComponent) << c.query;
        auto* o = SceneObject::Create("o", nullptr, true);
        engine::Component* made = LuaHelper::GetOrAddComponent(o, c.query);
        EXPECT_EQ(made != nullptr, c.creatable) << c.query;
        if (made) {
            EXPECT_EQ(LuaHelper::GetOrAddComponent(o, c.query), made) << "found, not added twice";
            EXPECT_EQ(LuaHelper::FindComponent(o, "", c.query), made) << c.query;
        }
        engine::DestroyImmediate(o);
    }
}

TEST_F(UiTypeLookupTest, GetOrAddComponentMakesTheRightUiClass) {
    auto* o = SceneObject::Create("o", nullptr, true);
    EXPECT_NE(dynamic_cast<engine::Canvas*>(LuaHelper::GetOrAddComponent(o, "Canvas")), nullptr);
    EXPECT_NE(dynamic_cast<engine::CanvasGroup*>(LuaHelper::GetOrAddComponent(o, "CanvasGroup")),
              nullptr);
    auto* image = LuaHelper::GetOrAddComponent(o, "Image");
    EXPECT_NE(dynamic_cast<engine::Image*>(image), nullptr);
    // The base name finds the image already there instead of failing to make a Graphic.
    EXPECT_EQ(LuaHelper::GetOrAddComponent(o, "Graphic"), image);
}

}  // namespace
}  // namespace rk
