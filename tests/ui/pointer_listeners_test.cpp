// EventTriggerListener and NestedScrollRect driven by pointer timelines: the density-scaled
// click threshold, the pass-through of presses and drags, name hits, and which of two nested
// scroll views a drag moves by its first direction.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/ScrollRect.h"
#include "pointer_fixture.h"
#include "ui/EventTriggerListener.h"
#include "ui/NestedScrollRect.h"

namespace rk {
namespace {

using engine::PointerEventData;
using engine::SceneObject;
using engine::Vector2;

// Builds one row of an input timeline. std::to_string prints six decimals, so Line(2, "pointer",
// 100, 104) yields "2 pointer 100.000000 104.000000" and a newline; fractional positions reach the
// engine rounded to a millionth of a pixel.
std::string Line(int frame, const char* what, float x, float y) {
    return std::to_string(frame) + " " + what + " " + std::to_string(x) + " " + std::to_string(y) +
           "\n";
}

// Puts a recording listener on one element at the screen centre; a test plays a timeline and then
// compares the recorded names, in order, with what it expects.
class ListenerTest : public test::PointerTest {
protected:
    EventTriggerListener* Make(float dpi) {
        // The density must be set before the listener is created, because the listener reads it
        // once, when it first becomes active.
        engine.GetScreen().SetDpi(dpi);
        // Centred at (100, 100) with side 150, the element covers 25 to 175 on both axes, so a
        // press at the centre hits it and (190, 190) misses it.
        SceneObject* o = Element("target", {100, 100}, {150, 150});
        auto* l = EventTriggerListener::Get(o);
        l->onDown = [this](SceneObject* s, std::shared_ptr<PointerEventData> d) {
            Note("down", s, d);
        };
        l->onUp = [this](SceneObject* s, std::shared_ptr<PointerEventData> d) { Note("up", s, d); };
        l->onClick = [this](SceneObject* s, std::shared_ptr<PointerEventData> d) {
            Note("click", s, d);
        };
        l->onBeginDrag = [this](SceneObject* s, std::shared_ptr<PointerEventData> d) {
            Note("begin", s, d);
        };
        l->onDraging = [this](SceneObject* s, std::shared_ptr<PointerEventData> d) {
            Note("drag", s, d);
        };
        l->onEndDrag = [this](SceneObject* s, std::shared_ptr<PointerEventData> d) {
            Note("end", s, d);
        };
        return l;
    }
    // Appends the event's name, so the order of calls can be compared as well as their presence.
    // Each callback must also be handed the listener's own object and non-null event data.
    void Note(const char* what, SceneObject* s, const std::shared_ptr<PointerEventData>& d) {
        seen.push_back(what);
        EXPECT_EQ(s->Name(), "target");
        EXPECT_NE(d, nullptr);
    }
    // Callback names in the order they arrived. Nothing clears it between two Play() calls, so a
    // test with several cases has to do so itself.
    std::vector<std::string> seen;
};

// The pointer must travel less than 5 * dpi / 96 pixels to click. At 480 dpi that is 25 px, so 24
// clicks and 25 does not. At 0 dpi the limit is 0, and even a pointer that stays still is not
// below it.
TEST_F(ListenerTest, TheClickThresholdScalesWithTheScreenDensity) {
    struct Case {
        float dpi;
        float moved;
        bool click;
        const char* why;
    };
    const Case cases[] = {
        {96, 4, true, "96 dpi: 4 px is a click"},        {96, 5, false, "96 dpi: 5 px is not"},
        {480, 24, true, "480 dpi: the threshold is 25"}, {480, 25, false, "480 dpi: 25 px is not"},
        {0, 0, false, "0 dpi: no click ever"},
    };
    // No drag may start, or no click would be sent at all.
    engine::EventSystem::current()->pixelDragThreshold = 100;
    for (const Case& c : cases) {
        seen.clear();
        EventTriggerListener* l = Make(c.dpi);
        EXPECT_FLOAT_EQ(l->dpi(), c.dpi / 96.0f) << c.why;
        // The move and the release share frame 2, so the release is judged at the moved position.
        // Each timeline ends with the button up, which lets the next case start with a fresh
        // press.
        Play("1 pointer 100 100\n1 button 0 down\n" + Line(2, "pointer", 100, 100 + c.moved) +
                 "2 button 0 up\n",
             2);
        // A click comes after the up event, and the vectors compare in order, so a click sent too
        // early fails too.
        std::vector<std::string> want{"down", "up"};
        if (c.click) want.push_back("click");
        EXPECT_EQ(seen, want) << c.why;
        // The next case makes another "target" in the same place; removing this one keeps a single
        // listener under the pointer.
        engine::DestroyImmediate(l->sceneObject());
    }
}

// Three densities tell the possible moments apart: 192 at creation would give 2, 480 at the first
// activation gives 5, and 96 at the second activation would give 1.
TEST_F(ListenerTest, TheDensityIsTakenWhenTheListenerFirstBecomesActive) {
    engine.GetScreen().SetDpi(192);
    SceneObject* o = Element("target", {100, 100}, {50, 50});
    o->SetActive(false);
    auto* l = EventTriggerListener::Get(o);
    engine.GetScreen().SetDpi(480);
    o->SetActive(true);
    EXPECT_FLOAT_EQ(l->dpi(), 5.0f);
    engine.GetScreen().SetDpi(96);
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_FLOAT_EQ(l->dpi(), 5.0f) << "only the first time";
}

// Get() adds a listener only when the object has none, so repeated calls share one component and
// its callbacks. A null object gives a null listener.
TEST_F(ListenerTest, GetReturnsTheListenerThereIs) {
    SceneObject* o = Element("target", {100, 100}, {50, 50});
    auto* l = EventTriggerListener::Get(o);
    EXPECT_EQ(EventTriggerListener::Get(o), l);
    EXPECT_EQ(o->GetComponents<EventTriggerListener>().size(), 1u);
    EXPECT_EQ(EventTriggerListener::Get(nullptr), nullptr);
}

// Of the callbacks set by Make(), onUp is dropped while onDown and onClick survive, so "up" is
// absent from the record.
TEST_F(ListenerTest, UnregisterAllEventsKeepsPressAndClick) {
    EventTriggerListener* l = Make(96);
    l->UnregisterAllEvents();
    Play("1 pointer 100 100\n1 button 0 down\n2 button 0 up\n", 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "click"}));
}

// Entries added through AddListener run beside the on... callbacks for a press, but a PointerClick
// entry is not run; a click reaches onClick alone.
TEST_F(ListenerTest, TheTriggersOwnEntriesRunExceptForClicks) {
    EventTriggerListener* l = Make(96);
    std::vector<std::string> entries;
    l->AddListener(engine::EventTriggerType::PointerDown,
                   [&](PointerEventData&) { entries.push_back("down"); });
    l->AddListener(engine::EventTriggerType::PointerClick,
                   [&](PointerEventData&) { entries.push_back("click"); });
    Play("1 pointer 100 100\n1 button 0 down\n2 button 0 up\n", 2);
    EXPECT_EQ(entries, (std::vector<std::string>{"down"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));
}

// The listener's element is created after the list and lies in front of it, so it receives the
// pointer first and has to hand the events on to what is behind.
TEST_F(ListenerTest, APenetrableListenerPassesPressesAndDragsBehind) {
    SceneObject* list = Element("list", {100, 100}, {200, 200});
    list->transform()->SetSiblingIndex(0);
    auto* scroll = list->AddComponent<engine::ScrollRect>();
    SceneObject* content = Element("content", list->transform(), {100, 100}, {200, 400});
    scroll->SetContent(Rect(content));
    scroll->horizontal = false;
    scroll->inertia = false;
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    // The content's lower left corner is at the screen's (0, 0), so (100, 200) inside it is screen
    // (100, 100), right under the pointer.
    SceneObject* back = Element("back", content->transform(), {100, 200}, {50, 50});
    auto* backListener = EventTriggerListener::Get(back);
    std::vector<std::string> backSeen;
    backListener->onDown = [&](SceneObject*, std::shared_ptr<PointerEventData>) {
        backSeen.push_back("down");
    };
    backListener->onUp = [&](SceneObject*, std::shared_ptr<PointerEventData>) {
        backSeen.push_back("up");
    };
    EventTriggerListener* l = Make(96);
    l->penetrable = true;
    engine.Frame();

    Play("1 pointer 100 100\n1 button 0 down\n2 button 0 up\n", 2);
    EXPECT_EQ(backSeen, (std::vector<std::string>{"down", "up"}));
    // The object that received the passed press is forgotten on release, so it cannot get a later
    // up event.
    EXPECT_EQ(l->target(), nullptr);

    // The back listener takes drags too (it is an event trigger), so it is the drag's receiver;
    // without it the scroll view behind would be.
    engine::DestroyImmediate(backListener);
    // The drag begins at y = 120, once the pointer is past the drag threshold, and only travel
    // after that scrolls: 150 - 120 = 30, not the full 50 from the press.
    const float y0 = Rect(content)->AnchoredPosition().y;
    Play("1 pointer 100 100\n1 button 0 down\n2 pointer 100 120\n3 pointer 100 150\n", 3);
    // Checked while the button is still held, because the release in the next Play() clears the
    // drag target.
    EXPECT_EQ(l->dragTarget(), list);
    Play("1 button 0 up\n", 1);
    EXPECT_EQ(l->dragTarget(), nullptr);
    EXPECT_NEAR(Rect(content)->AnchoredPosition().y - y0, 30.0f, 1e-3f);
}

// The event data is filled in by hand, since only its position matters here. At (60, 60) coin and
// target overlap and both match, so the search does not stop at the topmost hit. Names must match
// whole: "coi" finds nothing.
TEST_F(ListenerTest, IsPointPressSceneObjectMatchesNamesUnderThePointer) {
    EventTriggerListener* l = Make(96);
    Element("coin", {60, 60}, {20, 20});
    PointerEventData d;
    d.position = {60, 60};
    EXPECT_TRUE(l->IsPointPressSceneObject(d, "coin"));
    EXPECT_TRUE(l->IsPointPressSceneObject(d, "target"));
    EXPECT_FALSE(l->IsPointPressSceneObject(d, "coi"));
    d.position = {190, 190};
    EXPECT_FALSE(l->IsPointPressSceneObject(d, "coin"));

    SceneObject* loose = SceneObject::Create("loose", nullptr, true);
    auto* noCanvas = EventTriggerListener::Get(loose);
    EXPECT_FALSE(noCanvas->IsPointPressSceneObject(d, "loose")) << "no raycaster above";
}

// The throwing callback replaces the recording one, so "down" is missing from the record. The
// exception must be caught around the callback and logged with its name and message, leaving up
// and click to follow.
TEST_F(ListenerTest, AFailingCallbackIsLoggedAndTheNextEventStillArrives) {
    EventTriggerListener* l = Make(96);
    l->onDown = [](SceneObject*, std::shared_ptr<PointerEventData>) {
        throw std::runtime_error("down broke");
    };
    Play("1 pointer 100 100\n1 button 0 down\n2 button 0 up\n", 2);
    EXPECT_TRUE(log.Contains("EventTriggerListener.onDown"));
    EXPECT_TRUE(log.Contains("down broke"));
    EXPECT_EQ(seen, (std::vector<std::string>{"up", "click"}));
}

// ---- NestedScrollRect ----

// A vertical list inside a horizontal pager, both larger than their views.
class NestedTest : public test::PointerTest {
protected:
    // Each child is placed so that its lower left corner meets its parent's, which puts the list,
    // its rows and the pages all under the screen centre. The nested component is added last, when
    // both scroll views already exist for it to find.
    void SetUp() override {
        PointerTest::SetUp();
        pager = Element("pager", {100, 100}, {200, 200});
        outer = pager->AddComponent<engine::ScrollRect>();
        pages = Element("pages", pager->transform(), {200, 100}, {400, 200});
        outer->SetContent(Rect(pages));
        outer->vertical = false;
        list = Element("list", pages->transform(), {100, 100}, {200, 200});
        inner = list->AddComponent<engine::ScrollRect>();
        rows = Element("rows", list->transform(), {100, 100}, {200, 400});
        inner->SetContent(Rect(rows));
        inner->horizontal = false;
        // Without inertia or limits the content moves exactly as far as the pointer, so the tests
        // can compare distances.
        for (auto* s : {outer, inner}) {
            s->inertia = false;
            s->movementType = engine::ScrollRect::MovementType::Unrestricted;
        }
        nested = list->AddComponent<NestedScrollRect>();
        nested->thisIsUpAndDown = true;
        engine.Frame();
    }
    // Press at the centre, then move 32 px in 4 steps at `degrees` off straight up.
    void DragAt(float degrees) {
        const float rad = degrees * 3.14159265f / 180.0f;
        std::string t = "1 pointer 100 100\n1 button 0 down\n";
        // The press takes frame 1, so step i falls in frame i + 1. At 60 degrees the last step is
        // about (127.7, 116): sine goes across and cosine up, which makes 0 degrees straight up
        // and 90 to the right.
        for (int i = 1; i <= 4; ++i)
            t += Line(i + 1, "pointer", 100 + 8 * i * std::sin(rad), 100 + 8 * i * std::cos(rad));
        Play(t, 5);
    }
    Vector2 PagesAt() { return Rect(pages)->AnchoredPosition(); }
    Vector2 RowsAt() { return Rect(rows)->AnchoredPosition(); }

    SceneObject *pager = nullptr, *pages = nullptr, *list = nullptr, *rows = nullptr;
    engine::ScrollRect* outer = nullptr;
    engine::ScrollRect* inner = nullptr;
    NestedScrollRect* nested = nullptr;
};

TEST_F(NestedTest, TheOuterViewIsFoundAboveWhenNoneIsSet) {
    EXPECT_EQ(nested->thisScrollRect.Get(), inner);
    EXPECT_EQ(nested->anotherScrollRect.Get(), outer);
}

// Exactly one view stays enabled during a drag, and the release enables both and clears isInit, so
// the next drag decides afresh.
TEST_F(NestedTest, TheFirstMoveOfADragDecidesWhichViewScrolls) {
    struct Case {
        float degrees;
        bool listScrolls;
        const char* why;
    };
    const Case cases[] = {
        {0, true, "straight up"},
        {30, true, "30 degrees off up: the list"},
        {45, true, "exactly 45 counts as up or down"},
        {60, false, "60 degrees: the pager"},
        {90, false, "sideways"},
        {150, true, "down and a little across"},
        {-60, false, "to the left"},
    };
    for (const Case& c : cases) {
        // Scroll offsets carry over from case to case, so each one measures from where the last
        // drag left the views.
        const Vector2 pages0 = PagesAt(), rows0 = RowsAt();
        DragAt(c.degrees);
        EXPECT_TRUE(nested->isInit) << c.why;
        EXPECT_EQ(inner->Enabled(), c.listScrolls) << c.why;
        EXPECT_EQ(outer->Enabled(), !c.listScrolls) << c.why;
        const float rad = c.degrees * 3.14159265f / 180.0f;
        // The drag begins at the first step past the 10 px threshold (16 px out); 16 px follow.
        const float along = 16 * std::cos(rad), across = 16 * std::sin(rad);
        // At 30 degrees the rows move 16 * cos 30, about 13.86 px, up and nothing across, as the
        // list is vertical only. The frozen view is compared without tolerance: it may not move at
        // all.
        if (c.listScrolls) {
            EXPECT_NEAR(RowsAt().y - rows0.y, along, 1e-3f) << c.why;
            EXPECT_EQ(PagesAt(), pages0) << c.why << ": the pager is frozen";
        } else {
            EXPECT_NEAR(PagesAt().x - pages0.x, across, 1e-3f) << c.why;
            EXPECT_EQ(RowsAt(), rows0) << c.why << ": the list is frozen";
        }
        Play("1 button 0 up\n", 1);
        EXPECT_TRUE(inner->Enabled()) << c.why << ": both views enabled after the drag";
        EXPECT_TRUE(outer->Enabled()) << c.why;
        EXPECT_FALSE(nested->isInit) << c.why;
    }
}

// Only the sizes of x and y count, not their signs, and the comparison is strict: (11, 10) is
// sideways, while (10, 10) and a zero move are not.
TEST_F(NestedTest, SidewaysIsMoreAcrossThanAlong) {
    struct Case {
        Vector2 delta;
        bool sideways;
    };
    const Case cases[] = {{{0, 0}, false},    {{10, 10}, false}, {{-10, 10}, false},
                          {{10, -10}, false}, {{11, 10}, true},  {{-5, 1}, true},
                          {{0, -3}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(NestedScrollRect::IsSideways(c.delta), c.sideways)
            << c.delta.x << "," << c.delta.y;
}

// No scroll view lies above this one, so the other view stays null. A sideways drag, which would
// otherwise be handed to the outer view, must then scroll this view itself: from x = 120, where
// the drag begins, to 150 is 30 px.
TEST_F(NestedTest, WithoutAnOuterViewItIsAPlainScrollView) {
    SceneObject* alone = Element("alone", {100, 100}, {100, 100});
    alone->transform()->SetAsLastSibling();
    auto* view = alone->AddComponent<engine::ScrollRect>();
    SceneObject* body = Element("body", alone->transform(), {50, 50}, {300, 300});
    view->SetContent(Rect(body));
    view->inertia = false;
    view->movementType = engine::ScrollRect::MovementType::Unrestricted;
    auto* n = alone->AddComponent<NestedScrollRect>();
    n->thisIsUpAndDown = true;
    EXPECT_EQ(n->anotherScrollRect.Get(), nullptr);
    engine.Frame();
    const Vector2 body0 = Rect(body)->AnchoredPosition();
    Play("1 pointer 100 100\n1 button 0 down\n2 pointer 120 100\n3 pointer 150 100\n", 3);
    EXPECT_TRUE(view->Enabled()) << "a sideways drag does not freeze its only view";
    EXPECT_NEAR(Rect(body)->AnchoredPosition().x - body0.x, 30.0f, 1e-3f);
    Play("1 button 0 up\n", 1);
    EXPECT_TRUE(view->Enabled());
}

// Catches a destroyed outer view being called for the rest of the drag (it is held weakly).
TEST_F(NestedTest, AnOuterViewDestroyedMidDragIsLetGo) {
    // At 60 degrees the outer view has the drag and the inner one is disabled. With the outer view
    // gone, the further move must do no harm and the release must still enable the inner view. The
    // fixture's outer pointer dangles from here on and must not be used.
    DragAt(60);
    engine::DestroyImmediate(outer);
    Play("1 pointer 160 160\n2 button 0 up\n", 2);
    EXPECT_TRUE(inner->Enabled());
    EXPECT_FALSE(nested->isInit);
}

}  // namespace
}  // namespace rk
