// UIDropdown and UIDropdownItem clicked through the event system: showing and hiding the panel,
// the selection rules (first caption wins, the previous item reported), index selection, the
// options' own colour flags, and elements destroyed under the dropdown.
#include "ui/UIDropdown.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/RectTransformUtil.h"
#include "pointer_fixture.h"

namespace rk {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::Text;
using engine::Vector2;

// The fixture builds a dropdown box with a caption, a panel and an inactive option to clone, then
// drives it with pointer taps through the event system. The callbacks append to three record
// lists, which the tests compare or clear before the next action. An option can be tapped only
// while the panel is open, so tests tap the box first and the option second. Two of the three
// options share the caption "Red", which makes the first-match rule visible.
class DropdownTest : public test::PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        SceneObject* box = Element("dropdown", {100, 180}, {120, 30});
        dropdown = box->AddComponent<UIDropdown>();
        SceneObject* caption = SceneObject::Create("caption", box->transform(), true);
        dropdown->captionText = caption->AddComponent<Text>();
        panel =
            Element("panel", box->transform(), {60, -50}, {120, 90}, Color(0.2f, 0.2f, 0.3f, 1));
        SceneObject* content = SceneObject::Create("content", panel->transform(), true);
        // Anchors from 0 to 1 with no size delta stretch the content over the whole panel: 90
        // high, room for three options of 30.
        Rect(content)->SetAnchorMin({0, 0});
        Rect(content)->SetAnchorMax({1, 1});
        Rect(content)->SetSizeDelta({0, 0});
        dropdown->templateItemLayout = content->AddComponent<engine::VerticalLayoutGroup>();
        dropdown->template_ = panel;
        SceneObject* item = Element("item", content->transform(), {0, 0}, {120, 30});
        auto* option = item->AddComponent<UIDropdownItem>();
        SceneObject* label = SceneObject::Create("label", item->transform(), true);
        Rect(label)->SetAnchorMin({0, 0});
        Rect(label)->SetAnchorMax({1, 1});
        Rect(label)->SetSizeDelta({0, 0});
        option->itemLabel = label->AddComponent<Text>();
        option->selectedLabelColor = Color(1, 0, 0, 1);
        option->unselectedLabelColor = Color(0, 0, 1, 1);
        // The pattern itself stays inactive, so it is neither laid out nor clickable as a fourth
        // row; the dropdown has to activate its clones.
        item->SetActive(false);
        dropdown->templateItem = option;

        // The callbacks are set before the options are added and the first frame runs, so a report
        // made during start-up would show in the lists. The first test relies on `shows` being
        // empty until the first tap.
        dropdown->onSelect = [this](UIDropdownItem* now, UIDropdownItem* before) {
            selections.push_back({now, before});
        };
        dropdown->onShowDropList = [this](bool shown) { shows.push_back(shown); };
        dropdown->onClick = [this](engine::Transform* t) { clickedPanels.push_back(t); };
        for (const char* c : {"Red", "Green", "Red"}) dropdown->AddOption(c);
        engine.Frame();
    }
    // A tap on the centre of `o` as it is laid out now.
    void Tap(SceneObject* o) {
        // Corners 0 and 2 lie diagonally opposite, so their mean is the centre: (40, 165) and
        // (160, 195) give (100, 180). Measuring at each tap follows the layout group, which moves
        // the options.
        const auto corners = engine::GetWorldCorners(*Rect(o));
        const float x = (corners[0].x + corners[2].x) / 2, y = (corners[0].y + corners[2].y) / 2;
        Play("1 pointer " + std::to_string(x) + " " + std::to_string(y) +
                 "\n1 button 0 down\n1 button 0 up\n",
             2);
    }
    SceneObject* Box() { return dropdown->sceneObject(); }
    // `at` throws for an index outside the list, and a negative one turns into a huge size_t and
    // throws as well.
    UIDropdownItem* Option(int i) { return dropdown->DropdownItems().at(size_t(i)); }
    std::string CaptionShown() { return dropdown->captionText->text(); }

    // Raw pointers, good for comparison only; they must not be followed once the option is
    // destroyed.
    struct Selection {
        UIDropdownItem* now;
        UIDropdownItem* before;
    };
    UIDropdown* dropdown = nullptr;
    SceneObject* panel = nullptr;
    std::vector<Selection> selections;
    std::vector<bool> shows;
    std::vector<engine::Transform*> clickedPanels;
};

TEST_F(DropdownTest, APanelHiddenAtStartOpensOnAClickAndAnOptionChoosesAndCloses) {
    EXPECT_FALSE(dropdown->ListShow());
    ASSERT_EQ(dropdown->DropdownItems().size(), 3u);
    EXPECT_EQ(Option(1)->Caption(), "Green");
    EXPECT_EQ(Option(1)->itemLabel->text(), "Green");
    EXPECT_TRUE(Option(1)->sceneObject()->ActiveSelf()) << "clones are activated";
    EXPECT_EQ(Option(1)->sceneObject()->transform()->Parent(),
              dropdown->templateItemLayout->transform());
    EXPECT_NE(Option(1)->itemLabel.Get(), dropdown->templateItem->itemLabel.Get())
        << "each clone writes its own label";

    Tap(Box());
    EXPECT_TRUE(dropdown->ListShow());
    EXPECT_EQ(shows, (std::vector<bool>{true}));
    EXPECT_EQ(clickedPanels, (std::vector<engine::Transform*>{panel->transform()}));

    Tap(Option(1)->sceneObject());
    EXPECT_FALSE(dropdown->ListShow());
    EXPECT_EQ(shows, (std::vector<bool>{true, false}));
    // The option lies beneath the box in the hierarchy. Had its click travelled up, the box would
    // have recorded a second click and toggled the panel again.
    EXPECT_EQ(clickedPanels.size(), 1u) << "an option's click is not the dropdown's";
    EXPECT_EQ(CaptionShown(), "Green");
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].now, Option(1));
    EXPECT_EQ(selections[0].before, nullptr) << "the first selection has no previous item";
    EXPECT_EQ(dropdown->SelectedItem(), Option(1));
}

TEST_F(DropdownTest, SelectionRules) {
    struct Step {
        int clickOption;  // -1: none
        UIDropdownItem* wantNow;
        UIDropdownItem* wantBefore;
        const char* why;
    };
    UIDropdownItem* red = Option(0);
    UIDropdownItem* green = Option(1);
    // The rows depend on their order, since each expected previous item is what the row before
    // left selected. Tapping option 2 looks up "Red" and finds option 0, so the next row starts
    // with option 0 selected.
    const Step steps[] = {
        {2, red, nullptr, "the second Red reports the first Red"},
        {0, red, red, "the selected option again: the same item twice"},
        {1, green, red, "another option: the previous one reported"},
    };
    for (const Step& s : steps) {
        selections.clear();
        // A selection closes the panel, so every round has to open it again.
        Tap(Box());
        Tap(Option(s.clickOption)->sceneObject());
        ASSERT_EQ(selections.size(), 1u) << s.why;
        EXPECT_EQ(selections[0].now, s.wantNow) << s.why;
        EXPECT_EQ(selections[0].before, s.wantBefore) << s.why;
        EXPECT_FALSE(dropdown->ListShow()) << s.why;
    }
}

TEST_F(DropdownTest, SelectByIndexAndCaption) {
    struct Case {
        int index;
        int selected;  // option index, -1: nothing happens
    };
    // With three options, 3 is the first index past the end. Index 2 yields option 0 because the
    // choice goes through the caption "Red", and index 0 then reports again although that option
    // is already selected.
    const Case cases[] = {{-1, -1}, {3, -1}, {100, -1}, {1, 1}, {2, 0}, {0, 0}};
    for (const Case& c : cases) {
        selections.clear();
        dropdown->Select(c.index);
        if (c.selected < 0) {
            EXPECT_TRUE(selections.empty()) << c.index;
        } else {
            ASSERT_EQ(selections.size(), 1u) << c.index;
            EXPECT_EQ(selections[0].now, Option(c.selected)) << c.index;
        }
    }
    selections.clear();
    dropdown->Select("red");  // captions match exactly
    dropdown->Select("");
    EXPECT_TRUE(selections.empty());
    dropdown->Select("Green");
    EXPECT_EQ(CaptionShown(), "Green");
    // The panel was never opened in this test, so a hidden panel means that Select did not open
    // it.
    EXPECT_FALSE(dropdown->ListShow()) << "Select alone does not touch the panel";
}

TEST_F(DropdownTest, AnOptionTogglesItsOwnColourOnEachClick) {
    UIDropdownItem* green = Option(1);
    const Color selected(1, 0, 0, 1), unselected(0, 0, 1, 1);
    // Each click flips the option's own flag, giving selected, unselected, selected. The flag is
    // separate from the dropdown's choice: the second click selects the option again yet paints it
    // as unselected.
    const Color want[] = {selected, unselected, selected};
    for (const Color& c : want) {
        Tap(Box());
        Tap(green->sceneObject());
        EXPECT_EQ(green->itemLabel->color(), c);
    }
    EXPECT_TRUE(green->selected());
    green->SetToSelectedColor(false);
    EXPECT_EQ(green->itemLabel->color(), unselected);
    EXPECT_TRUE(green->selected()) << "recolouring leaves the flag";
}

TEST_F(DropdownTest, APanelActivatedByAScriptPutsTheToggleOutOfStep) {
    // This bypasses the dropdown, whose own flag still says hidden. The flag then goes to shown,
    // hidden and shown over the two taps and the virtual click, and the panel follows it from the
    // first tap on.
    panel->SetActive(true);
    Tap(Box());
    EXPECT_TRUE(dropdown->ListShow()) << "the flag said hidden: the click 'shows' a shown panel";
    Tap(Box());
    EXPECT_FALSE(dropdown->ListShow());
    dropdown->VirtualClick();
    EXPECT_TRUE(dropdown->ListShow());
    EXPECT_EQ(clickedPanels.size(), 2u) << "a virtual click calls no onClick";
}

TEST_F(DropdownTest, WithoutAnOptionElementCaptionsAreKeptButNothingIsSelected) {
    // With nothing to clone, AddOption still stores the caption, so the strings grow to four while
    // the items stay at three. Index 3 is then a valid string without an item, and selecting it
    // reports nothing.
    dropdown->templateItem = nullptr;
    dropdown->AddOption("Blue");
    EXPECT_EQ(dropdown->stringItems.size(), 4u);
    EXPECT_EQ(dropdown->DropdownItems().size(), 3u);
    selections.clear();
    dropdown->Select("Blue");
    dropdown->Select(3);
    EXPECT_TRUE(selections.empty());
}

TEST_F(DropdownTest, DestroyedElementsAreSkipped) {
    int added = 0;
    // The callback sees only options added after it is set, so the three from SetUp are not
    // counted.
    dropdown->SetAddCallback([&](UIDropdownItem* i) { added += i ? 1 : 0; });
    dropdown->AddOption("Blue");
    EXPECT_EQ(added, 1);
    UIDropdownItem* red = Option(0);
    engine::DestroyImmediate(red->sceneObject());
    selections.clear();
    // Option 0 is gone, so the caption search moves on to the second "Red". The check reads the
    // newly reported pointer, as `red` now dangles.
    dropdown->Select("Red");
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].now->Caption(), "Red") << "the remaining Red";
    // From here on CaptionShown() must not be called, since it follows the destroyed text.
    // Selecting has to work without a caption to write.
    engine::DestroyImmediate(dropdown->captionText.Get());
    dropdown->Select("Blue");
    ASSERT_NE(dropdown->SelectedItem(), nullptr);
    EXPECT_EQ(dropdown->SelectedItem()->Caption(), "Blue");
    // The box is outside the panel and survives, so the tap still reaches the dropdown, which has
    // no panel left to show.
    engine::DestroyImmediate(panel);  // the options with it
    Tap(Box());
    EXPECT_FALSE(dropdown->ListShow());
    EXPECT_EQ(dropdown->SelectedItem(), nullptr) << "the selection went with its element";
    EXPECT_TRUE(dropdown->DropdownItems().empty());
    // No check follows: the call only has to return with no options left.
    dropdown->Select("Blue");
}

TEST_F(DropdownTest, AFailingCallbackIsLoggedAndTheClickStillCompletes) {
    dropdown->onSelect = [](UIDropdownItem*, UIDropdownItem*) {
        throw std::runtime_error("select broke");
    };
    Tap(Box());
    Tap(Option(1)->sceneObject());
    EXPECT_TRUE(log.Contains("UIDropdown.onSelect"));
    // The exception cuts short neither the stored selection nor the closing of the panel.
    EXPECT_EQ(dropdown->SelectedItem(), Option(1));
    EXPECT_FALSE(dropdown->ListShow());
}

TEST_F(DropdownTest, DisposeAndDestructionEmptyTheCallbacks) {
    dropdown->Dispose();
    EXPECT_FALSE(dropdown->onSelect);
    EXPECT_FALSE(dropdown->onClick);
    EXPECT_FALSE(dropdown->onShowDropList);
    // After the reset below, the callback's copy is the only owner, so the weak pointer expires
    // exactly when the callback is released. It is set after Dispose, so that destruction alone
    // has to release it.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    dropdown->onSelect = [token](UIDropdownItem*, UIDropdownItem*) {};
    token.reset();
    engine::DestroyImmediate(dropdown);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace rk
