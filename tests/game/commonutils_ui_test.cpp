// The UI rows of CommonUtils: dropdown options from a comma-separated text, and emptying a
// widget's event.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/ui/Slider.h"
#include "game/CommonUtils.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

using Pieces = std::vector<std::string>;

// The log capture is declared before the engine, so it is constructed first and destroyed last,
// and it is in place while the engine starts and stops.
class CommonUtilsUiTest : public ::testing::Test {
protected:
    test::LogCapture log;
    engine::Engine engine{[] {
        engine::Engine::Options o;
        o.virtualClock = true;
        return o;
    }()};
};

// The number of pieces is the number of commas plus one, so "," gives two empty pieces and "a,,b"
// gives three. The empty text is the exception, with no pieces at all. Spaces round a piece are
// kept.
TEST(CommonUtilsSplitOptions, EveryCommaSplitsAndEmptyPiecesStay) {
    struct Case {
        const char* text;
        Pieces pieces;
    } cases[] = {
        {"", {}},        {"a", {"a"}},      {"a,b", {"a", "b"}}, {"a,,b", {"a", "", "b"}},
        {",", {"", ""}}, {"a,", {"a", ""}}, {",a", {"", "a"}},   {" a , b ", {" a ", " b "}},
    };
    for (const Case& c : cases) EXPECT_EQ(CommonUtils::SplitOptions(c.text), c.pieces) << c.text;
}

TEST_F(CommonUtilsUiTest, AddOptionsAppendsThePiecesToTheDropdown) {
    auto* dpd = engine::SceneObject::Create("dd", nullptr, true)->AddComponent<engine::Dropdown>();
    CommonUtils::AddOptions(dpd, "a,,b");
    ASSERT_EQ(dpd->options().size(), 3u);
    EXPECT_EQ(dpd->options()[1]->text, "") << "the middle one empty";
    EXPECT_EQ(dpd->options()[2]->text, "b");
    // Neither call may add a blank option: the empty text splits into no pieces, and nullopt is
    // accepted as no text.
    CommonUtils::AddOptions(dpd, "");
    CommonUtils::AddOptions(dpd, std::nullopt);
    EXPECT_EQ(dpd->options().size(), 3u) << "an empty or absent text adds nothing";
    CommonUtils::AddOptions(nullptr, "x,y");  // no dropdown: nothing
    CommonUtils::AddOptions(dpd, "c");
    EXPECT_EQ(dpd->options().size(), 4u) << "appended after the others";
}

TEST_F(CommonUtilsUiTest, RemoveAllListenersEmptiesTheEvent) {
    auto* slider = engine::SceneObject::Create("s", nullptr, true)->AddComponent<engine::Slider>();
    int calls = 0;
    slider->onValueChanged.AddListener([&](float) { ++calls; });
    slider->onValueChanged.AddListener([&](float) { ++calls; });
    // The reference names the event by its owner and member, and it is kept past the owner's
    // destruction so that the last call can use it when the slider no longer exists.
    auto ref = engine::UIEventRef<float>::Of<&engine::Slider::onValueChanged>(*slider, "v");
    CommonUtils::EngineEvent_RemoveAllListeners(ref);
    // With either listener still attached, this change of value would raise calls above 0.
    slider->SetValue(0.5f);
    EXPECT_EQ(calls, 0);
    engine::DestroyImmediate(slider->sceneObject());
    CommonUtils::EngineEvent_RemoveAllListeners(ref);  // its component is gone: nothing
}

}  // namespace
}  // namespace rk
