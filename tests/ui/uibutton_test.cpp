// UIButton and UIDragButton driven by pointer timelines through the event system: the click
// decision at its distance and time limits, releases that end a drag, tints and their restores,
// press children (held weakly), sprite swaps, the press and drag pass-through, and callbacks
// that fail.
#include "ui/UIButton.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/ScrollRect.h"
#include "pointer_fixture.h"
#include "ui/UIAssetCollections.h"
#include "ui/UIImageVariants.h"

namespace rk {
namespace {

using engine::Color;
using engine::PointerEventData;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

// Takes presses and releases and writes them down, for what lies behind a button.
struct PressProbe : engine::Component,
                    engine::IPointerDownHandler,
                    engine::IPointerUpHandler,
                    engine::IBeginDragHandler,
                    engine::IDragHandler,
                    engine::IEndDragHandler {
    RK_COMPONENT(PressProbe)
    std::vector<std::string>* journal = nullptr;
    bool drags = true;
    // Writes "name:what", so several probes can share one journal and it still tells who got an
    // event and in which order. The journal is borrowed from the test and must outlive the events;
    // without one the event is dropped.
    void Note(const char* what) {
        if (journal) journal->push_back(sceneObject()->Name() + ":" + what);
    }
    void OnPointerDown(PointerEventData&) override { Note("Down"); }
    void OnPointerUp(PointerEventData&) override { Note("Up"); }
    void OnBeginDrag(PointerEventData&) override { Note("BeginDrag"); }
    void OnDrag(PointerEventData&) override { Note("Drag"); }
    void OnEndDrag(PointerEventData&) override { Note("EndDrag"); }
};

// Compares within 1e-5 because tinted colours are products of floats, such as 0.2 * 0.5. The text
// in what tells which step failed.
void ExpectColor(Color got, Color want, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, 1e-5f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-5f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-5f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-5f) << what;
}

// Builds one timeline line for positions worked out at run time: At(2, "pointer", 129, 100) gives
// "2 pointer 129.000000 100.000000". Six decimals are enough for a fraction such as 100 - 29.9 to
// read back as the same float, which the exact comparison of the release position relies on.
std::string At(int frame, const char* what, float x, float y) {
    return std::to_string(frame) + " " + what + " " + std::to_string(x) + " " + std::to_string(y) +
           "\n";
}

// Holds a 100 by 100 button centred on (100, 100), so it spans 50 to 150 on both axes: a pointer
// at (110, 110) is on it and one at (190, 190) is outside. Objects that a test adds to the canvas
// later are drawn in front of it unless their sibling index is changed.
class ButtonTest : public test::PointerTest {
protected:
    // The base SetUp has to come first, since Element and the engine come from it. The closing
    // frame runs before a test body starts, so what a test changes afterwards is a change to a
    // button that already exists.
    void SetUp() override {
        PointerTest::SetUp();
        buttonObject = Element("button", {100, 100}, {100, 100});
        button = buttonObject->AddComponent<UIButton>();
        // The three callbacks write to separate lists, so a test can tell a reported release (ups)
        // from a click with its object (clicked) and a click with its position (actions).
        button->onPointerUp = [this](float x, float y) { ups.push_back(Vector2(x, y)); };
        button->onClickCallback = [this](SceneObject* o) { clicked.push_back(o); };
        button->onClickCallbackAction = [this](float x, float y) { actions.push_back({x, y}); };
        engine.Frame();
    }
    // Press at (100, 100) in frame 1, release at (100 + dx, 100) in frame 2, `held` seconds
    // later.
    void Tap(float dx, double held) {
        // In frame 2 the pointer line stands before the button line, so the release happens at the
        // moved position. The last argument makes frame 2 last held seconds, which sets the time
        // between press and release.
        Play("1 pointer 100 100\n1 button 0 down\n" + At(2, "pointer", 100 + dx, 100) +
                 "2 button 0 up\n",
             2, {{2, held}});
    }
    engine::Graphic* Graphic(SceneObject* o) { return o->GetComponent<engine::Graphic>(); }

    SceneObject* buttonObject = nullptr;
    UIButton* button = nullptr;
    std::vector<Vector2> ups, actions;
    std::vector<SceneObject*> clicked;
};

TEST_F(ButtonTest, AClickIsAShortStillReleaseAndTheReleaseIsReportedEitherWay) {
    struct Case {
        float moved;
        double held;
        bool click;
        const char* why;
    };
    // The two limits differ in kind: the distance must stay below 30, so 30 itself fails, while a
    // time of exactly 0.5 s still counts, as the first row shows.
    const Case cases[] = {
        {29, 0.5, true, "29 px after 0.5 s: a click"},
        {30, 0.5, false, "exactly 30 px is too far"},
        {0, 0.5001, false, "0.5001 s is too long"},
        {0, 0.0625, true, "a quick tap"},
        {-29.9f, 0.25, true, "direction does not matter"},
    };
    // The same button serves all the cases, so the lists are emptied before each tap, and a press
    // state left over from one case would spoil the next.
    for (const Case& c : cases) {
        ups.clear();
        clicked.clear();
        actions.clear();
        Tap(c.moved, c.held);
        ASSERT_EQ(ups.size(), 1u) << c.why;
        EXPECT_EQ(ups[0], Vector2(100 + c.moved, 100)) << c.why;
        EXPECT_EQ(button->isClick, c.click) << c.why;
        EXPECT_EQ(clicked.size(), c.click ? 1u : 0u) << c.why;
        EXPECT_EQ(actions.size(), c.click ? 1u : 0u) << c.why;
        if (c.click) {
            EXPECT_EQ(clicked[0], buttonObject) << c.why;
            EXPECT_EQ(actions[0], ups[0]) << c.why;
        }
        EXPECT_FALSE(button->isPressing) << c.why;
        // A plain release sets the press time back to 0, whether or not it was a click. A release
        // caused by a drag keeps it, as the scrolling list test checks.
        EXPECT_EQ(button->PressDownTime(), 0.0) << c.why;
    }
}

TEST_F(ButtonTest, PressFeedbackTintsAndScalesAndTheReleaseRestoresIt) {
    button->playAnim = true;
    button->pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
    SceneObject* label =
        Element("label", buttonObject->transform(), {50, 50}, {20, 20}, Color(1, 0.5f, 0.5f, 0.4f));
    SceneObject* deep = Element("deep", label->transform(), {10, 10}, {4, 4}, Color(0.2f, 1, 1, 1));
    // The scale changes after the button was created, yet the press expects 2 * 0.95 = 1.9. With
    // press scaling on, the resting scale is therefore the one found at the press, not the one
    // from creation.
    buttonObject->transform()->SetLocalScale({2, 2, 1});
    Play("1 pointer 100 100\n1 button 0 down\n", 4);
    EXPECT_TRUE(button->isPressing);
    ExpectColor(Graphic(buttonObject)->color(), {0.5f, 0.5f, 0.5f, 1}, "own graphic pressed");
    // The tint multiplies red, green and blue (0.5 * 0.5 = 0.25) but puts alpha at 1, where a
    // product would leave 0.4. The release can't undo that by arithmetic, so it has to bring back
    // the colour saved at the press.
    ExpectColor(Graphic(label)->color(), {0.5f, 0.25f, 0.25f, 1}, "child tinted, alpha 1");
    ExpectColor(Graphic(deep)->color(), {0.1f, 0.5f, 0.5f, 1}, "the whole subtree is tinted");
    const Vector3 pressed = buttonObject->transform()->LocalScale();
    EXPECT_NEAR(pressed.x, 1.9f, 1e-4f) << "the resting scale times 0.95";
    EXPECT_NEAR(pressed.z, 0.95f, 1e-4f);

    // Frame numbers start again at 1 in each Play, while the pointer and the held button carry
    // over from the one before. This line therefore releases where the press was made.
    Play("1 button 0 up\n", 4);
    ExpectColor(Graphic(buttonObject)->color(), {1, 1, 1, 1}, "own graphic to normalColor");
    ExpectColor(Graphic(label)->color(), {1, 0.5f, 0.5f, 0.4f}, "child restored exactly");
    ExpectColor(Graphic(deep)->color(), {0.2f, 1, 1, 1}, "deep child restored");
    EXPECT_NEAR(buttonObject->transform()->LocalScale().x, 2.0f, 1e-4f);
}

TEST_F(ButtonTest, TheScaleEasesDownOverAFewHundredthsOfASecond) {
    button->playAnim = true;
    // Frames of 0.01, 0.02 and 0.03 s put the three readings at 0.01, 0.03 and 0.06 s of a tween
    // that takes 0.05 s.
    Play("1 pointer 100 100\n1 button 0 down\n", 1, {{1, 0.01}});
    const float first = buttonObject->transform()->LocalScale().x;
    Play("", 1, {{1, 0.02}});
    const float mid = buttonObject->transform()->LocalScale().x;
    EXPECT_LT(mid, first);
    EXPECT_GT(mid, 0.95f + 1e-4f) << "not there yet after 0.03 s of 0.05";
    // The total of 0.06 s runs past the end of the tween, so this also checks that the scale stops
    // at 0.95 and does not overshoot.
    Play("", 1, {{1, 0.03}});
    EXPECT_NEAR(buttonObject->transform()->LocalScale().x, 0.95f, 1e-5f);
}

TEST_F(ButtonTest, FeedbackSwitches) {
    struct Case {
        bool playAnim, playPressScale, playPressColor;
        float pressedScaleX;
        bool tinted;
        const char* why;
    };
    // playAnim gates both kinds of feedback; the other two flags then pick scale and colour
    // independently of each other.
    const Case cases[] = {
        {false, true, true, 1.0f, false, "playAnim off: neither scale nor colour"},
        {true, false, true, 1.0f, true, "scale off: tint only"},
        {true, true, false, 0.95f, false, "colour off: scale only"},
        {true, true, true, 0.95f, true, "both"},
    };
    for (const Case& c : cases) {
        button->playAnim = c.playAnim;
        button->playPressScale = c.playPressScale;
        button->playPressColor = c.playPressColor;
        Play("1 pointer 100 100\n1 button 0 down\n", 3);
        EXPECT_NEAR(buttonObject->transform()->LocalScale().x, c.pressedScaleX, 1e-4f) << c.why;
        const Color own = Graphic(buttonObject)->color();
        // This test keeps the button's default pressedColor. Red below 0.9 is enough to tell a
        // tinted graphic from the untinted 1, without fixing the default's exact value.
        EXPECT_EQ(own.r < 0.9f, c.tinted) << c.why;
        Play("1 button 0 up\n", 3);
        EXPECT_NEAR(buttonObject->transform()->LocalScale().x, 1.0f, 1e-4f) << c.why;
        ExpectColor(Graphic(buttonObject)->color(), {1, 1, 1, 1}, c.why);
    }
}

TEST_F(ButtonTest, WithoutPressScaleTheReleaseStillReturnsToTheScaleTakenAtCreation) {
    button->playAnim = true;
    button->playPressScale = false;
    buttonObject->transform()->SetLocalScale({3, 3, 3});  // after creation: not the resting scale
    Play("1 pointer 100 100\n1 button 0 down\n2 button 0 up\n", 4);
    // With press scaling off the press records no resting scale, so the release falls back to the
    // 1 taken at creation and drops the 3 set since. Code that rescales such a button at run time
    // must expect this.
    EXPECT_NEAR(buttonObject->transform()->LocalScale().x, 1.0f, 1e-4f);
}

TEST_F(ButtonTest, ExitAndReEnterWhileHeldSwitchColourButNotScale) {
    button->playAnim = true;
    int exits = 0, enters = 0;
    button->onPointerExit = [&] { ++exits; };
    button->onPointerEnter = [&] { ++enters; };
    Play("1 pointer 100 100\n1 button 0 down\n", 1);
    // Keeps the colour seen under the press, so that coming back in can be compared with it
    // whatever the default pressedColor is.
    const Color pressed = Graphic(buttonObject)->color();
    Play("1 pointer 190 190\n", 1);
    ExpectColor(Graphic(buttonObject)->color(), {1, 1, 1, 1}, "normal while outside");
    EXPECT_NEAR(buttonObject->transform()->LocalScale().x, 0.95f, 1e-4f) << "scale stays";
    Play("1 pointer 110 110\n", 1);
    ExpectColor(Graphic(buttonObject)->color(), pressed, "pressed again");
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(enters, 1);
    Play("1 button 0 up\n", 1);
    // The click is judged by where the release lies, not by the path taken. The pointer was about
    // 127 px away at (190, 190), but the release at (110, 110) is about 14 px from the press,
    // below the limit of 30.
    EXPECT_EQ(clicked.size(), 1u) << "a press that went out and back in is still a click";
}

TEST_F(ButtonTest, EnterAndExitWithoutAPressDoNothing) {
    button->playAnim = true;
    int calls = 0;
    button->onPointerExit = [&] { ++calls; };
    button->onPointerEnter = [&] { ++calls; };
    // The pointer crosses the button's edge with nothing held down. Both callbacks belong to a
    // running press and are no use as hover events.
    Play("1 pointer 100 100\n2 pointer 190 190\n3 pointer 100 100\n", 4);
    EXPECT_EQ(calls, 0);
    ExpectColor(Graphic(buttonObject)->color(), {1, 1, 1, 1}, "untouched");
}

// A button on a scrolling list: once the pointer moves past the drag threshold the list takes
// the drag and the button's press ends as a release during a drag.
TEST_F(ButtonTest, AReleaseThatEndsADragRestoresTheButtonAndReportsNothing) {
    // Made after the fixture's own button and covering it, the list lies in front, so the press at
    // (100, 100) reaches listButton.
    SceneObject* list = Element("list", {100, 100}, {200, 200});
    auto* scroll = list->AddComponent<engine::ScrollRect>();
    SceneObject* content = Element("content", list->transform(), {100, 100}, {200, 400});
    scroll->SetContent(Rect(content));
    scroll->horizontal = false;
    // Without inertia the content stops with the pointer, so its final position can be checked
    // exactly.
    scroll->inertia = false;
    SceneObject* b = Element("listButton", content->transform(), {100, 200}, {80, 80});
    auto* lb = b->AddComponent<UIButton>();
    lb->playAnim = true;
    lb->penetrable = true;
    SceneObject* behind = Element("behind", content->transform(), {100, 200}, {60, 60});
    // Created last, the probe would be drawn over listButton and take the press itself. Index 0
    // moves it behind while it stays inside the content.
    behind->transform()->SetSiblingIndex(0);
    std::vector<std::string> journal;
    behind->AddComponent<PressProbe>()->journal = &journal;
    int calls = 0;
    lb->onPointerUp = [&](float, float) { ++calls; };
    lb->onClickCallback = [&](SceneObject*) { ++calls; };
    engine.Frame();

    Play("1 pointer 100 100\n1 button 0 down\n", 2);
    ASSERT_TRUE(lb->isPressing);
    EXPECT_EQ(journal, (std::vector<std::string>{"behind:Down"})) << "the press passed behind";
    const double pressedAt = lb->PressDownTime();
    // The first move of 40 px passes the drag threshold. The list takes the drag, and the button
    // gets its release while the mouse button is still down.
    Play("1 pointer 100 140\n2 pointer 100 160\n", 2);
    EXPECT_FALSE(lb->isPressing) << "the drag's start ended the press";
    EXPECT_NEAR(b->transform()->LocalScale().x, 1.0f, 1e-4f);
    ExpectColor(b->GetComponent<engine::Graphic>()->color(), {1, 1, 1, 1}, "colour restored");
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(lb->isClick);
    EXPECT_EQ(lb->PressDownTime(), pressedAt) << "a drag's release keeps the press time";
    EXPECT_EQ(lb->Target(), behind) << "no pass-through release: the target stays";
    EXPECT_EQ(journal.size(), 1u);
    Play("1 button 0 up\n", 2);
    EXPECT_EQ(calls, 0);
    // The content starts at y 100 and the list measures from where the drag began, at 140. Only
    // the move from 140 to 160 counts: 100 + 20 = 120.
    EXPECT_NEAR(Rect(content)->AnchoredPosition().y, 120.0f, 1e-3f) << "the list scrolled";
}

TEST_F(ButtonTest, PressChildrenFollowTheFeedbackAndDeadOnesAreSkipped) {
    button->playAnim = true;
    button->pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
    SceneObject* badge = Element("badge", {20, 20}, {10, 10}, Color(1, 1, 0, 1));  // elsewhere
    badge->transform()->SetLocalScale({2, 3, 4});
    SceneObject* gone = Element("gone", {30, 30}, {10, 10});
    SceneObject* plain = SceneObject::Create("plain", canvasObject->transform(), true);
    button->AddPressChild(badge);
    button->AddPressChild(gone);
    button->AddPressChild(plain);
    button->AddPressChild(badge);  // duplicates are allowed
    engine::DestroyImmediate(gone);
    // Four entries were added: badge, gone, plain and badge again. Destroying gone leaves three,
    // as the list does not keep its objects alive and skips the dead ones when read.
    EXPECT_EQ(button->PressChildren().size(), 3u) << "the dead child is left out";

    Play("1 pointer 100 100\n1 button 0 down\n", 3);
    // The badge is listed twice but must not be shrunk or tinted twice: 2 * 0.95 = 1.9 and 3 *
    // 0.95 = 2.85, where a second pass over x would give 1.805. Red likewise stays at 0.5, not
    // 0.25.
    const Vector3 s = badge->transform()->LocalScale();
    EXPECT_NEAR(s.x, 1.9f, 1e-4f);
    EXPECT_NEAR(s.y, 2.85f, 1e-4f);
    EXPECT_EQ(s.z, 0.0f) << "press children tween to z 0";
    ExpectColor(Graphic(badge)->color(), {0.5f, 0.5f, 0, 1}, "tinted");
    EXPECT_NEAR(plain->transform()->LocalScale().x, 0.95f, 1e-4f) << "no graphic: scale only";
    Play("1 button 0 up\n", 3);
    const Vector3 back = badge->transform()->LocalScale();
    EXPECT_NEAR(back.x, 2.0f, 1e-4f);
    EXPECT_NEAR(back.y, 3.0f, 1e-4f);
    EXPECT_EQ(back.z, 0.0f) << "and back to z 0";
    ExpectColor(Graphic(badge)->color(), {1, 1, 0, 1}, "restored");

    // Removal goes by object and takes one entry, so plain and the second badge remain.
    button->RemovePressChild(badge);
    EXPECT_EQ(button->PressChildren().size(), 2u) << "the first entry only";
    button->RemovePressChild(canvasObject);  // absent: nothing
    EXPECT_EQ(button->PressChildren().size(), 2u);
    button->ClearPressChild();
    EXPECT_TRUE(button->PressChildren().empty());
}

// Catches a press child destroyed while the button is held being touched by the release.
TEST_F(ButtonTest, APressChildDestroyedDuringThePressIsSkippedOnRelease) {
    button->playAnim = true;
    SceneObject* badge = Element("badge", {20, 20}, {10, 10});
    SceneObject* label = Element("label", buttonObject->transform(), {50, 50}, {10, 10});
    button->AddPressChild(badge);
    Play("1 pointer 100 100\n1 button 0 down\n", 2);
    // The press has changed both objects, the badge as a press child and the label as part of the
    // tinted subtree. The release must check that each is still alive before restoring it; the
    // click and the button's own colour must not suffer.
    engine::DestroyImmediate(badge);
    engine::DestroyImmediate(label);
    Play("1 button 0 up\n", 2);
    EXPECT_EQ(clicked.size(), 1u);
    ExpectColor(Graphic(buttonObject)->color(), {1, 1, 1, 1}, "own graphic restored");
}

TEST_F(ButtonTest, SpriteSwapsWhilePressedAndNeedsNoAnimation) {
    SceneObject* holder = SceneObject::Create("atlas");
    auto* atlas = holder->AddComponent<UGUIAtlas>();
    auto tex = std::make_shared<engine::Texture>(64, 64);
    // The sprites differ in size, 40 by 20 against 30 by 30, so SizeDelta shows that a swap also
    // applies the native size and that the restore applies it again.
    auto up = engine::Sprite::Create(tex, {0, 0, 40, 20}, {0.5f, 0.5f});
    up->name = "up";
    auto down = engine::Sprite::Create(tex, {0, 32, 30, 30}, {0.5f, 0.5f});
    down->name = "down";
    atlas->_allSprites = {up, down};
    SceneObject* o = SceneObject::Create("swap", canvasObject->transform(), true);
    Rect(o)->SetAnchorMin({0, 0});
    Rect(o)->SetAnchorMax({0, 0});
    // This point also lies on the fixture's button, which starts at 50. The new object is created
    // later and so in front, and takes the press.
    Rect(o)->SetAnchoredPosition({60, 60});
    auto* image = o->AddComponent<UIImage>();
    image->SetUIAtlas(atlas);
    // The image has to show "up" before the press, because the name in use at that moment is the
    // one the release goes back to.
    image->SetSpriteName("up");
    image->SetNativeSize();
    auto* b = o->AddComponent<UIButton>();
    b->changePressSprite = true;
    b->pressSpriteName = "down";
    ASSERT_FALSE(b->playAnim);
    engine.Frame();

    Play("1 pointer 60 60\n1 button 0 down\n", 2);
    EXPECT_EQ(image->sprite(), down);
    EXPECT_EQ(Rect(o)->SizeDelta(), Vector2(30, 30)) << "native size of the pressed sprite";
    EXPECT_EQ(b->OriginalSpriteName(), "up");
    Play("1 pointer 190 190\n", 2);
    EXPECT_EQ(image->sprite(), up) << "back while the pointer is outside";
    Play("1 pointer 60 60\n", 2);
    EXPECT_EQ(image->sprite(), down) << "pressed again on the way back";
    Play("1 button 0 up\n", 2);
    EXPECT_EQ(image->sprite(), up);
    EXPECT_EQ(Rect(o)->SizeDelta(), Vector2(40, 20));

    // Without a UIImage the swap does nothing.
    button->changePressSprite = true;
    button->pressSpriteName = "down";
    Play("1 pointer 100 100\n1 button 0 down\n2 button 0 up\n", 2);
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(ButtonTest, APenetrableButtonPassesThePressOnlyToWhatLiesBehindIt) {
    std::vector<std::string> journal;
    SceneObject* back = Element("back", {100, 100}, {180, 180});
    back->transform()->SetSiblingIndex(0);  // drawn first: behind the button
    // The label has no handler of its own but is hit before back, its parent. The press reaches
    // back only if the search climbs from each hit through its parents.
    SceneObject* backLabel = Element("backLabel", back->transform(), {90, 90}, {150, 150});
    backLabel->transform()->SetSiblingIndex(0);
    back->AddComponent<PressProbe>()->journal = &journal;
    SceneObject* farBack = Element("farBack", {100, 100}, {190, 190});
    // Set to index 0 after back was, farBack ends up behind it. From far to near the order is
    // farBack, back, button, above.
    farBack->transform()->SetSiblingIndex(0);
    farBack->AddComponent<PressProbe>()->journal = &journal;
    SceneObject* above = Element("above", {100, 100}, {40, 40});  // drawn last: in front
    // Taken out of raycasts, the probe in front is not hit, so the press lands on the button. The
    // test turns this on again further down.
    above->GetComponent<engine::Graphic>()->raycastTarget = false;
    above->AddComponent<PressProbe>()->journal = &journal;
    // A graphic in front of the button that does not block it.
    button->penetrable = true;
    engine.Frame();

    Play("1 pointer 100 100\n1 button 0 down\n2 button 0 up\n", 3);
    EXPECT_EQ(journal, (std::vector<std::string>{"back:Down", "back:Up"}))
        << "the first handler behind, through the label's parent chain; it alone gets the up";
    // The release goes to the target stored at the press, not to a new search, and then clears it.
    // A target left set would carry over into a later press.
    EXPECT_EQ(button->Target(), nullptr);
    EXPECT_EQ(clicked.size(), 1u);

    // A penetrable button in front passes its press to this one, which passes it on in turn:
    // the one in front is never handed the press again.
    journal.clear();
    above->GetComponent<engine::Graphic>()->raycastTarget = true;
    // The object now holds both a probe and a button, so its own press is noted in the journal as
    // well as passed on.
    auto* aboveButton = above->AddComponent<UIButton>();
    aboveButton->penetrable = true;
    int aboveDowns = 0;
    aboveButton->onPointerDown = [&] { ++aboveDowns; };
    Play("1 pointer 100 100\n1 button 0 down\n", 2);
    EXPECT_EQ(aboveDowns, 1);
    EXPECT_EQ(aboveButton->Target(), buttonObject);
    // Each button searches only behind itself. If this one could choose the button in front, the
    // two would hand the press to each other without end.
    EXPECT_EQ(button->Target(), back) << "not the button in front";
    Play("1 button 0 up\n", 2);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"above:Down", "back:Down", "above:Up", "back:Up"}));
}

TEST_F(ButtonTest, AFailingCallbackIsLoggedAndTheRestGoesOn) {
    button->playAnim = true;
    // Each callback is guarded on its own and logged under its member name, so an exception costs
    // that one call and not the steps after it.
    button->onPointerDown = [] { throw std::runtime_error("down broke"); };
    button->onClickCallback = [](SceneObject*) { throw std::runtime_error("click broke"); };
    Play("1 pointer 100 100\n1 button 0 down\n", 2);
    EXPECT_TRUE(log.Contains("UIButton.onPointerDown"));
    EXPECT_TRUE(log.Contains("down broke"));
    EXPECT_LT(Graphic(buttonObject)->color().r, 0.9f) << "the press feedback still ran";
    Play("1 button 0 up\n", 2);
    EXPECT_TRUE(log.Contains("UIButton.onClickCallback"));
    EXPECT_EQ(actions.size(), 1u) << "the second click callback still ran";
    EXPECT_TRUE(button->isClick);

    // The event system is still working.
    Play("1 button 0 down\n2 button 0 up\n", 2);
    // The click callback throws on this second tap too, and the position callback after it still
    // adds its entry.
    EXPECT_EQ(actions.size(), 2u);
}

TEST_F(ButtonTest, VirtualClicksAndDispose) {
    auto* b = SceneObject::Create("bare", nullptr, true)->AddComponent<UIButton>();
    b->OnClickVirtual();  // no callback: nothing
    EXPECT_FALSE(b->isClick);

    button->OnClickVirtual();
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], buttonObject);
    EXPECT_TRUE(actions.empty()) << "the second click callback is not called";
    // A virtual click leaves isClick alone, as that flag describes the last real release.
    EXPECT_FALSE(button->isClick);

    button->ClearOnClick();
    button->OnClickVirtual();
    EXPECT_EQ(clicked.size(), 1u);
    // The callback is set again so that Dispose has one to clear; ClearOnClick has just emptied
    // it.
    button->SetClick([&](SceneObject* o) { clicked.push_back(o); });
    button->Dispose();
    EXPECT_FALSE(button->onClickCallback);
    EXPECT_FALSE(button->onPointerUp);
    EXPECT_FALSE(button->onClickCallbackAction);
}

TEST_F(ButtonTest, DestroyingTheButtonReleasesItsCallbacks) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    button->onPointerDown = [token] {};
    button->onClickCallback = [token](SceneObject*) {};
    // From here the two lambdas are the sole owners of the int. The weak pointer expires only when
    // destroying the component also destroys both stored functions.
    token.reset();
    engine::DestroyImmediate(button);
    EXPECT_TRUE(watch.expired());
}

TEST_F(ButtonTest, AClonedButtonKeepsItsSettingsButNotTheCallbacks) {
    button->playAnim = true;
    button->pressSpriteName = "x";
    SceneObject* copy = SceneObject::Instantiate(*buttonObject, canvasObject->transform());
    auto* b = copy->GetComponent<UIButton>();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->playAnim);
    EXPECT_EQ(b->pressSpriteName, "x");
    EXPECT_FALSE(b->onClickCallback);
    // Had the callback been copied, this call would have put an object into the fixture's clicked
    // list.
    b->OnClickVirtual();
    EXPECT_TRUE(clicked.empty());
}

// ---- UIDragButton ----

class DragButtonTest : public test::PointerTest {
protected:
    // The list fills (0, 0) to (200, 200) and the button sits over its middle as a sibling. Drag
    // events that climb the button's parents never meet the list, so it can scroll only when the
    // button passes the drag on.
    void SetUp() override {
        PointerTest::SetUp();
        list = Element("list", {100, 100}, {200, 200});
        scroll = list->AddComponent<engine::ScrollRect>();
        content = Element("content", list->transform(), {100, 100}, {200, 400});
        scroll->SetContent(Rect(content));
        scroll->horizontal = false;
        scroll->inertia = false;
        // With no limits to pull the content back, the distance scrolled equals the pointer's
        // movement.
        scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
        // The button lies on top of the list, not inside it.
        buttonObject = Element("dragButton", {100, 100}, {80, 80});
        button = buttonObject->AddComponent<UIDragButton>();
        button->playAnim = true;
        // Release and click share one counter, so a count of 0 says that neither was reported.
        button->onPointerUp = [this](float, float) { ++calls; };
        button->onClickCallback = [this](SceneObject*) { ++calls; };
        engine.Frame();
        // Read after the frame, so that nothing the first frame does to the content counts as
        // scrolling.
        start = Rect(content)->AnchoredPosition();
    }
    float Scrolled() { return Rect(content)->AnchoredPosition().y - start.y; }

    SceneObject* list = nullptr;
    SceneObject* content = nullptr;
    engine::ScrollRect* scroll = nullptr;
    SceneObject* buttonObject = nullptr;
    UIDragButton* button = nullptr;
    Vector2 start;
    int calls = 0;
};

// The move to 120 starts the drag and the one to 140 continues it, so the list scrolls 140 - 120 =
// 20, not 40. The mouse button is still down at the end, and each test sends the release itself.
constexpr const char* kDragUp =
    "1 pointer 100 100\n1 button 0 down\n2 pointer 100 120\n3 pointer 100 140\n";

TEST_F(DragButtonTest, PenetrableItHandsTheDragToTheListBehindAndShowsThePressUntilRelease) {
    button->penetrable = true;
    Play(kDragUp, 3);
    EXPECT_NEAR(Scrolled(), 20.0f, 1e-3f) << "the list follows from where the drag began";
    EXPECT_TRUE(button->isPressing);
    EXPECT_NEAR(buttonObject->transform()->LocalScale().x, 0.95f, 1e-4f);
    EXPECT_EQ(button->Target(), list) << "the begin-drag receiver (up the content's chain)";
    Play("1 button 0 up\n", 2);
    EXPECT_FALSE(button->isPressing);
    EXPECT_NEAR(buttonObject->transform()->LocalScale().x, 1.0f, 1e-4f);
    // Too great a distance would rule out the click alone, since a plain release is still
    // reported. That onPointerUp stays silent as well is the mark of a release that ended a drag.
    EXPECT_EQ(calls, 0) << "no release callback, no click";
    EXPECT_FALSE(button->isClick);
    EXPECT_EQ(button->Target(), nullptr) << "the end of the drag cleared the target";
    EXPECT_FALSE(scroll->isDragging());
}

TEST_F(DragButtonTest, NotPenetrableItSwallowsTheDrag) {
    Play(kDragUp, 3);
    Play("1 button 0 up\n", 2);
    // The button handles drags itself, so the event system gives the drag to it, and with
    // penetrable off it goes no further.
    EXPECT_EQ(Scrolled(), 0.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_NEAR(buttonObject->transform()->LocalScale().x, 1.0f, 1e-4f);
}

TEST_F(DragButtonTest, NothingInFrontOfTheButtonGetsThePassedDrag) {
    std::vector<std::string> journal;
    // The probe spans 85 to 115 and the button 60 to 140, so x 130 is on the button alone. The
    // drag starts at y 100 and ends at 110, which gives the scroll of 10.
    SceneObject* above = Element("above", {100, 100}, {30, 30});  // drawn after: in front
    above->AddComponent<PressProbe>()->journal = &journal;
    button->penetrable = true;
    // The press lands on the button beside the probe; the drag begins over the probe.
    Play("1 pointer 130 100\n1 button 0 down\n2 pointer 100 100\n3 pointer 100 110\n", 3);
    EXPECT_EQ(button->Target(), list);
    Play("1 button 0 up\n", 2);
    EXPECT_TRUE(journal.empty()) << "the drag's events went to the list only";
    EXPECT_NEAR(Scrolled(), 10.0f, 1e-3f);
}

TEST_F(DragButtonTest, HitsBehindThatTakeNoDragLeaveTheDragNowhere) {
    scroll->SetEnabled(false);  // the list behind no longer handles drags
    button->penetrable = true;
    Play(kDragUp, 3);
    // A pass-through that finds no receiver leaves the target null, and the rest of the drag and
    // its end must cope with that.
    EXPECT_EQ(button->Target(), nullptr);
    Play("1 button 0 up\n", 2);
    EXPECT_EQ(Scrolled(), 0.0f);
}

// Catches a penetrable button handing its press and drag back to itself through a descendant
// drawn behind it (a child canvas sorted below), which looped without end.
TEST_F(DragButtonTest, ADescendantDrawnBehindDoesNotHandTheEventsBackToTheButton) {
    SceneObject* under = Element("under", buttonObject->transform(), {40, 40}, {80, 80});
    auto* c = under->AddComponent<engine::Canvas>();
    c->overrideSorting = true;
    // Sorted at -5, the child is hit after its own parent, the button. Climbing from it in search
    // of a handler leads straight back to the button, which the search must pass over.
    c->sortOrder = -5;
    under->AddComponent<engine::GraphicRaycaster>();
    SceneObject* farObject = SceneObject::Create("far", nullptr, true);
    auto* farCanvas = farObject->AddComponent<engine::Canvas>();
    // At -10 this canvas lies behind the child's, so the probe is reached only if the search goes
    // on past it.
    farCanvas->sortOrder = -10;
    farObject->AddComponent<engine::GraphicRaycaster>();
    std::vector<std::string> journal;
    SceneObject* probe = Element("probe", farObject->transform(), {100, 100}, {100, 100});
    probe->AddComponent<PressProbe>()->journal = &journal;
    button->penetrable = true;
    scroll->SetEnabled(false);  // the list in between takes no drag
    engine.Frame();
    // Checks the arrangement itself first: the button must be the front hit with at least two more
    // behind it, or the journal below would prove nothing.
    const auto hits = engine::EventSystem::current()->RaycastAll({100, 100});
    ASSERT_GE(hits.size(), 3u);
    ASSERT_EQ(hits[0].sceneObject.Get(), buttonObject);
    Play(kDragUp, 3);
    Play("1 button 0 up\n", 2);
    // There is no Up in the list: the press became a drag, so the probe hears of its end through
    // EndDrag.
    EXPECT_EQ(journal, (std::vector<std::string>{"probe:Down", "probe:BeginDrag", "probe:Drag",
                                                 "probe:Drag", "probe:EndDrag"}));
}

TEST_F(DragButtonTest, ATapIsAClickAsOnUIButton) {
    int clicks = 0;
    // Replaces the fixture's click callback, so clicks counts clicks while the release still goes
    // to calls.
    button->onClickCallback = [&](SceneObject*) { ++clicks; };
    Play("1 pointer 100 100\n1 button 0 down\n2 button 0 up\n", 2);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->isClick);
}

}  // namespace
}  // namespace rk
