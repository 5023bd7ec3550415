// The UI event system on the virtual clock: raycast order over canvases and siblings, the order
// of pointer events, the drag threshold, CanvasGroup blocking, raycast filters, guarded delivery,
// collapsed rects, targets destroyed mid-press and camera canvases.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransformUtil.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine_fixture.h"

namespace rk::engine::test {
namespace {

// Journals every pointer event it takes as "tag:Event".
struct Probe : Component,
               IPointerEnterHandler,
               IPointerExitHandler,
               IPointerDownHandler,
               IPointerUpHandler,
               IPointerClickHandler,
               IBeginDragHandler,
               IDragHandler,
               IEndDragHandler {
    RK_COMPONENT(Probe)
    Probe() = default;
    // The journal is borrowed and must outlive the component.
    Probe(Journal* j, std::string t) : journal(j), tag(std::move(t)) {}
    // Note uses this pointer without a check, so a Probe made by the default constructor needs a
    // journal before its first event.
    Journal* journal = nullptr;
    std::string tag;
    // Copy of the event's dragging flag, taken during Up. The flag is cleared by the end of that
    // frame, so a test can't read it from the pointer data afterwards.
    bool draggingOnUp = false;
    std::function<void(PointerEventData&)> onDown;

    void Note(const char* what) { journal->push_back(tag + ":" + what); }
    void OnPointerEnter(PointerEventData&) override { Note("Enter"); }
    void OnPointerExit(PointerEventData&) override { Note("Exit"); }
    void OnPointerDown(PointerEventData& d) override {
        Note("Down");
        // The hook runs after the note, so "Down" is in the journal even when the hook destroys
        // this object.
        if (onDown) onDown(d);
    }
    void OnPointerUp(PointerEventData& d) override {
        draggingOnUp = d.dragging;
        Note("Up");
    }
    void OnPointerClick(PointerEventData&) override { Note("Click"); }
    void OnBeginDrag(PointerEventData&) override { Note("BeginDrag"); }
    void OnDrag(PointerEventData&) override { Note("Drag"); }
    void OnEndDrag(PointerEventData&) override { Note("EndDrag"); }
};

// Lets an exception escape from a handler, to show that delivery goes on to the other components
// of the object.
struct Thrower : Component, IPointerDownHandler {
    RK_COMPONENT(Thrower)
    void OnPointerDown(PointerEventData&) override { throw std::runtime_error("handler broke"); }
};

// Accepts points left of x.
struct LeftOf : Component, ICanvasRaycastFilter {
    RK_COMPONENT(LeftOf)
    float x = 0;
    // The comparison is strict, so a point exactly at x is refused. The camera plays no part.
    bool IsRaycastLocationValid(Vector2 p, const Camera*) const override { return p.x < x; }
};

// Takes drags but no presses. Put on a parent, it makes the object that is dragged differ from the
// child that was pressed.
struct DragOnly : Component, IBeginDragHandler, IDragHandler, IEndDragHandler {
    RK_COMPONENT(DragOnly)
    Journal* j = nullptr;
    void OnBeginDrag(PointerEventData&) override { j->push_back("list:BeginDrag"); }
    void OnDrag(PointerEventData&) override { j->push_back("list:Drag"); }
    void OnEndDrag(PointerEventData&) override { j->push_back("list:EndDrag"); }
};
// The counterpart of DragOnly: it takes presses but no drags, so the search for a drag handler has
// to go on to its parent.
struct PressOnly : Component,
                   IPointerEnterHandler,
                   IPointerExitHandler,
                   IPointerDownHandler,
                   IPointerUpHandler {
    RK_COMPONENT(PressOnly)
    Journal* j = nullptr;
    // The dragging flag as it stood when Up arrived, kept because the Up may be sent in the middle
    // of a drag.
    bool draggingOnUp = false;
    void OnPointerEnter(PointerEventData&) override { j->push_back("button:Enter"); }
    void OnPointerExit(PointerEventData&) override { j->push_back("button:Exit"); }
    void OnPointerDown(PointerEventData&) override { j->push_back("button:Down"); }
    void OnPointerUp(PointerEventData& d) override {
        draggingOnUp = d.dragging;
        j->push_back("button:Up");
    }
};

// Shared stage for the tests below: a 200 x 200 screen, one event system and one root canvas.
// Input is queued through the small helpers and takes effect when engine.Frame() runs; HitNames
// asks for hits directly, without input.
class UiEventsTest : public EngineTest {
protected:
    void SetUp() override {
        // Puts the centre of the screen at (100, 100), the origin from which root elements are
        // placed. A 100 x 100 element at {0, 0} therefore covers 50 to 150 on both axes.
        engine.GetScreen().SetResolution(200, 200);
        SceneObject::Create("events")->AddComponent<EventSystem>();
        canvas = MakeCanvas("canvas", 0);
    }

    // Without a parent this makes a root canvas; with one, a nested canvas.
    Canvas* MakeCanvas(const char* name, int sortOrder, Transform* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name, parent, true);
        auto* c = o->AddComponent<Canvas>();
        c->sortOrder = sortOrder;
        o->AddComponent<GraphicRaycaster>();
        return c;
    }
    // An image of `size` centred `pos` from its parent's centre.
    SceneObject* Element(const char* name, Component* parent, Vector2 pos, Vector2 size) {
        // The parent comes in as any Component, so a Canvas or an Image can be passed; just its
        // transform is used.
        SceneObject* o = SceneObject::Create(name, parent->transform(), true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        // The Image gives the raycast something to hit; elements without handlers are hit too.
        o->AddComponent<Image>();
        return o;
    }
    // Names of the hits at p, front to back. It needs a current event system, as the pointer is
    // not checked.
    std::vector<std::string> HitNames(Vector2 p) {
        std::vector<std::string> names;
        for (const RaycastResult& r : EventSystem::current()->RaycastAll(p))
            names.push_back(r.sceneObject->Name());
        return names;
    }

    // These helpers queue input and do nothing by themselves. The queue is handled in order, so a
    // move queued after a release counts as coming after it.
    void MoveTo(float x, float y) { engine.GetInput().QueuePointer({x, y}); }
    void Press() { engine.GetInput().QueuePointerButton(0, true); }
    void Release() { engine.GetInput().QueuePointerButton(0, false); }

    Canvas* canvas = nullptr;
};

TEST_F(UiEventsTest, RaycastOrderFollowsCanvasSortThenDrawingOrder) {
    SceneObject* back = Element("back", canvas, {0, 0}, {100, 100});
    Element("front", canvas, {0, 0}, {50, 50});
    // Made after "front" but placed under "back". Drawing walks the tree, so it is drawn before
    // "front" and lies behind it.
    Element("child", back->transform()->sceneObject()->GetComponent<Image>(), {0, 0}, {20, 20});
    Canvas* high = MakeCanvas("high", 5);
    Element("onHigh", high, {0, 0}, {30, 30});
    Canvas* later = MakeCanvas("later", 0);  // same order as `canvas`, made later: in front
    Element("onLater", later, {0, 0}, {30, 30});
    // A nested canvas draws inside its parent unless it overrides sorting.
    Canvas* nested = MakeCanvas("nested", 100, canvas->transform());
    // The nested canvas has sortOrder 100 but doesn't override sorting, so it takes its place
    // among the children of `canvas`: in front of "front", behind "onLater".
    Element("inNested", nested, {0, 0}, {10, 10});
    Canvas* popup = MakeCanvas("popup", 9, canvas->transform());
    // With the override the same kind of nested canvas competes with the root canvases by its own
    // order, and 9 beats 5.
    popup->overrideSorting = true;
    Element("onPopup", popup, {0, 0}, {10, 10});
    engine.Frame();
    EXPECT_EQ(HitNames({100, 100}),
              (std::vector<std::string>{"onPopup", "onHigh", "onLater", "inNested", "front",
                                        "child", "back"}));
    const auto hits = EventSystem::current()->RaycastAll({100, 100});
    ASSERT_EQ(hits.size(), 7u);
    EXPECT_EQ(hits[0].sortingOrder, 9);
    EXPECT_EQ(hits[3].sortingOrder, 0) << "a nested canvas shares its parent's order";
    // "front" against "child": a larger depth means drawn later within the canvas.
    EXPECT_GT(hits[4].depth, hits[5].depth);
    EXPECT_EQ(hits[6].index, 6);
    // (55, 55) lies inside "back", which covers 50 to 150, but outside "front", which covers 75 to
    // 125.
    EXPECT_EQ(HitNames({55, 55}), (std::vector<std::string>{"back"}));
    EXPECT_TRUE(HitNames({20, 20}).empty());

    // The drawing order is the same list, back to front.
    const auto order = Canvas::ActiveCanvases();
    // Four of the five canvases: the nested one without an override is drawn as part of its parent
    // and has no entry of its own.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], canvas);
    // Equal sort orders fall back to the order of creation, so `later` follows `canvas`.
    EXPECT_EQ(order[1], later);
    EXPECT_EQ(order[2], high);
    EXPECT_EQ(order[3], popup);
}

TEST_F(UiEventsTest, PointerEventsArriveInOrderAndAPressAndReleaseInOneFrameAreBothSeen) {
    SceneObject* panel = Element("panel", canvas, {0, 0}, {100, 100});
    Element("label", panel->GetComponent<Image>(), {0, 0}, {20, 20});  // no handler of its own
    panel->AddComponent<Probe>(&journal, "panel");
    engine.Frame();

    MoveTo(100, 100);
    Press();
    // Press and release are queued before one frame. Both must be handled one by one; comparing
    // the button's state between frames would miss the click.
    Release();
    engine.Frame();
    EXPECT_EQ(journal, (Journal{"panel:Enter", "panel:Down", "panel:Up", "panel:Click"}));
    // This handle is kept for the rest of the test: later frames update the same data, which is
    // how the delta is read below.
    const auto data = EventSystem::current()->PointerData(0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->pressPosition, Vector2(100, 100));
    // The raycast reports the label that was hit, while the events went to the panel, the nearest
    // ancestor with handlers.
    EXPECT_EQ(data->pointerCurrentRaycast.sceneObject->Name(), "label");
    EXPECT_FALSE(data->pointerPress) << "cleared after the release";

    journal.clear();
    MoveTo(190, 190);
    engine.Frame();
    EXPECT_EQ(journal, (Journal{"panel:Exit"}));
    // The move in the last frame: 190 - 100 = 90 on both axes.
    EXPECT_EQ(data->delta, Vector2(90, 90));

    // Pressing on nothing and releasing over the panel is no click.
    journal.clear();
    // The pointer is still at (190, 190), outside the panel, so this press has no target. The
    // later release then has nothing to pair with and gives neither Up nor Click.
    Press();
    engine.Frame();
    MoveTo(100, 100);
    Release();
    engine.Frame();
    EXPECT_EQ(journal, (Journal{"panel:Enter"}));
}

TEST_F(UiEventsTest, DragStartsOnlyPastTheThresholdAndCancelsTheClick) {
    struct Case {
        float move;
        bool drags;
    };
    // The two distances lie on either side of the drag threshold: 9 pixels stays a click and 11
    // becomes a drag.
    for (const Case c : {Case{9, false}, Case{11, true}}) {
        SCOPED_TRACE(c.move);
        journal.clear();
        SceneObject* box = Element("box", canvas, {0, 0}, {100, 100});
        auto* probe = box->AddComponent<Probe>(&journal, "box");
        engine.Frame();
        MoveTo(100, 100);
        Press();
        engine.Frame();
        MoveTo(100 + c.move, 100);
        engine.Frame();
        Release();
        engine.Frame();
        // After a drag, Up comes before EndDrag and there is no Click. The pointer stays over the
        // box throughout, so the click is lost to the drag and not to leaving the box.
        const Journal want = c.drags ? Journal{"box:Enter", "box:Down", "box:BeginDrag",
                                               "box:Drag",  "box:Up",   "box:EndDrag"}
                                     : Journal{"box:Enter", "box:Down", "box:Up", "box:Click"};
        EXPECT_EQ(journal, want);
        EXPECT_EQ(probe->draggingOnUp, c.drags) << "the release that ends a drag says so";
        EXPECT_FALSE(EventSystem::current()->PointerData(0)->dragging);
        // The box must be gone at once, or the next case would hit two. Moving the pointer to the
        // corner makes the next box receive a fresh Enter; whatever this adds to the journal is
        // cleared at the top of the loop.
        DestroyImmediate(box);
        MoveTo(0, 0);
        engine.Frame();
    }
}

TEST_F(UiEventsTest, APressTakenByAnotherObjectEndsWhenItsParentStartsDragging) {
    SceneObject* list = Element("list", canvas, {0, 0}, {100, 100});
    list->AddComponent<DragOnly>()->j = &journal;
    SceneObject* button = Element("button", list->GetComponent<Image>(), {0, 0}, {40, 40});
    auto* probe = button->AddComponent<PressOnly>();
    probe->j = &journal;
    engine.Frame();
    MoveTo(100, 100);
    Press();
    engine.Frame();
    // y 130 is outside the button, which covers 80 to 120, but inside the list, which covers 50 to
    // 150. The move of 30 is also past the drag threshold.
    MoveTo(100, 130);
    engine.Frame();
    Release();
    engine.Frame();
    // The button's Up comes when the drag begins, between the list's BeginDrag and its first Drag,
    // and not at the release. The release then adds just EndDrag, so the button is not told twice.
    EXPECT_EQ(journal, (Journal{"button:Enter", "button:Down", "button:Exit", "list:BeginDrag",
                                "button:Up", "list:Drag", "list:EndDrag"}));
    EXPECT_TRUE(probe->draggingOnUp);
}

TEST_F(UiEventsTest, CanvasGroupThatDoesNotBlockRaycastsHidesItsSubtree) {
    SceneObject* panel = Element("panel", canvas, {0, 0}, {100, 100});
    SceneObject* inner = Element("inner", panel->GetComponent<Image>(), {0, 0}, {40, 40});
    SceneObject* own = Element("own", inner->GetComponent<Image>(), {0, 0}, {10, 10});
    auto* group = panel->AddComponent<CanvasGroup>();
    // Takes the panel and what lies under it out of raycasts. The interactable flag set next has
    // no effect on hits: it stays false while the panel is hit again further down.
    group->blocksRaycasts = false;
    group->interactable = false;
    auto* ownGroup = own->AddComponent<CanvasGroup>();
    // Cuts "own" loose from the panel's group, so its own group decides, and that one blocks
    // raycasts by default.
    ownGroup->ignoreParentGroups = true;
    engine.Frame();
    EXPECT_EQ(HitNames({100, 100}), (std::vector<std::string>{"own"}));
    EXPECT_TRUE(HitNames({60, 60}).empty());
    group->blocksRaycasts = true;
    // No frame has run since the flag changed: groups are read when the raycast is made.
    EXPECT_EQ(HitNames({100, 100}), (std::vector<std::string>{"own", "inner", "panel"}));
    // A disabled group is skipped, so setting blocksRaycasts to false on it no longer hides the
    // panel.
    group->SetEnabled(false);
    group->blocksRaycasts = false;
    EXPECT_EQ(HitNames({60, 60}), (std::vector<std::string>{"panel"})) << "a disabled group";
    // A graphic that is no raycast target is not hit either.
    panel->GetComponent<Image>()->raycastTarget = false;
    EXPECT_TRUE(HitNames({60, 60}).empty());
}

TEST_F(UiEventsTest, RaycastFiltersOnTheGraphicOrAncestorsRefusePoints) {
    SceneObject* panel = Element("panel", canvas, {0, 0}, {100, 100});
    Element("inner", panel->GetComponent<Image>(), {0, 0}, {100, 100});
    // The filter sits on the panel but is asked for "inner" as well. Both images cover x from 50
    // to 150, so at 110 nothing but the filter can refuse the point.
    panel->AddComponent<LeftOf>()->x = 100;
    engine.Frame();
    EXPECT_EQ(HitNames({90, 100}), (std::vector<std::string>{"inner", "panel"}));
    EXPECT_TRUE(HitNames({110, 100}).empty());
    // A disabled filter is not asked, so both images are hit again.
    panel->GetComponent<LeftOf>()->SetEnabled(false);
    EXPECT_EQ(HitNames({110, 100}).size(), 2u);
}

TEST_F(UiEventsTest, PartsClippedByARectMaskAreNotHit) {
    // A 60 x 60 mask at the centre; inside it a 100 x 100 image that sticks out on every side.
    SceneObject* view = Element("view", canvas, {0, 0}, {60, 60});
    // Keeps the mask's own image out of the results, leaving the content as the one possible hit.
    view->GetComponent<Image>()->raycastTarget = false;
    view->AddComponent<RectMask2D>();
    SceneObject* content = Element("content", view->GetComponent<Image>(), {0, 0}, {100, 100});
    engine.Frame();
    EXPECT_EQ(HitNames({100, 100}), (std::vector<std::string>{"content"}));
    // The mask covers 70 to 130 and the content 50 to 150, so x 60 lies on the content but outside
    // the mask.
    EXPECT_TRUE(HitNames({60, 100}).empty()) << "drawn nowhere there, so not hit";
    // An image that is not maskable ignores the mask both in drawing and in hits. The change holds
    // for the next raycast without a frame in between.
    content->GetComponent<Image>()->maskable = false;
    EXPECT_EQ(HitNames({60, 100}), (std::vector<std::string>{"content"})) << "not clipped";
}

// The widgets take their events from the event system as any handler does.
TEST_F(UiEventsTest, ASliderFollowsAPressAndDragThroughTheEventSystem) {
    // 100 x 20 at the screen's centre: x from 50 to 150.
    SceneObject* bar = Element("slider", canvas, {0, 0}, {100, 20});
    // As large as the bar, so the track runs from x 50 to 150 and the pointer's share of it is the
    // value: (75 - 50) / 100 = 0.25.
    SceneObject* area = Element("fill area", bar->GetComponent<Image>(), {0, 0}, {100, 20});
    SceneObject* fill = Element("fill", area->GetComponent<Image>(), {0, 0}, {0, 0});
    auto* slider = bar->AddComponent<Slider>();
    slider->SetFillRect(dynamic_cast<RectTransform*>(fill->transform()));
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    engine.Frame();
    MoveTo(75, 100);
    Press();
    engine.Frame();
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4f) << "the press moves the value to the pointer";
    MoveTo(125, 100);
    engine.Frame();
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f) << "the drag follows";
    Release();
    // Queued after the release, so the slider is no longer held when the pointer moves.
    MoveTo(140, 100);
    engine.Frame();
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f) << "released: no more changes";
    // One change for the press and one for the drag; the release reports none.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(UiEventsTest, AScrollViewIsDraggedThroughTheEventSystem) {
    SceneObject* view = Element("view", canvas, {0, 0}, {100, 100});
    view->AddComponent<RectMask2D>();
    SceneObject* content = Element("content", view->GetComponent<Image>(), {0, 0}, {100, 100});
    auto* crt = dynamic_cast<RectTransform*>(content->transform());
    // Anchors and pivot at the left edge make an anchored x of 0 line up the left edges of content
    // and view. Scrolling to the right then gives negative x.
    crt->SetAnchorMin({0, 0.5f});
    crt->SetAnchorMax({0, 0.5f});
    crt->SetPivot({0, 0.5f});
    crt->SetSizeDelta({300, 100});
    crt->SetAnchoredPosition({0, 0});
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->SetContent(crt);
    scroll->vertical = false;
    // Without inertia the content moves with the pointer alone, which keeps the expected positions
    // exact.
    scroll->inertia = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    engine.Frame();
    MoveTo(100, 100);
    Press();
    engine.Frame();
    MoveTo(85, 100);  // past the threshold: the drag begins here
    engine.Frame();
    MoveTo(60, 100);
    engine.Frame();
    // Measured from x 85, where the drag began, and not from the press at 100: 60 - 85 = -25.
    EXPECT_NEAR(crt->AnchoredPosition().x, -25, 1e-3f) << "moved with the pointer since the drag began";
    MoveTo(-400, 100);
    engine.Frame();
    // The content is 300 wide and the view 100, so it can travel 100 - 300 = -200 at most,
    // although the pointer moved much further.
    EXPECT_NEAR(crt->AnchoredPosition().x, -200, 1e-3f) << "clamped at the content's far edge";
    Release();
    engine.Frame();
    EXPECT_FALSE(scroll->isDragging());
}

// Regression: the dropdown above a row took the row's press, so a click on a row chose nothing.
TEST_F(UiEventsTest, ADropdownOpensAndChoosesThroughClicks) {
    // The dropdown's box at screen y 125..155; its list below, rows 20 high from y 105 down.
    SceneObject* box = Element("Dropdown", canvas, {0, 40}, {160, 30});
    auto* dropdown = box->AddComponent<Dropdown>();
    // The box is centred at y 140, so the template's centre is at 75 and its top edge at 125.
    SceneObject* tpl = Element("Template", box->GetComponent<Image>(), {0, -65}, {160, 100});
    SceneObject* content = Element("Content", tpl->GetComponent<Image>(), {0, 0}, {160, 100});
    // The one row serves as the model for the options. Its centre is at y 115, and the rows 20
    // high below it are centred at 95 and 75.
    Element("Item", content->GetComponent<Image>(), {0, 40}, {160, 20})->AddComponent<DropdownItem>();
    dropdown->SetTemplate(dynamic_cast<RectTransform*>(tpl->transform()));
    dropdown->AddOptions(std::vector<std::string>{"one", "two", "three"});
    std::vector<int> seen;
    dropdown->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    engine.Frame();
    // A full click within one frame, so an opened or closed list is in place before the next click
    // is queued.
    auto click = [&](float x, float y) {
        MoveTo(x, y);
        Press();
        Release();
        engine.Frame();
    };
    click(100, 140);
    // Stops the test if the list did not open, since the click on a row would then mean nothing.
    ASSERT_TRUE(dropdown->IsExpanded()) << "a click on the box opens the list";
    click(100, 75);  // the third row
    // Options count from 0, so the third row is 2.
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(seen, (std::vector<int>{2}));
    EXPECT_FALSE(dropdown->IsExpanded()) << "a choice closes it";
}

TEST_F(UiEventsTest, AFailingHandlerIsLoggedAndTheNextStillRuns) {
    SceneObject* box = Element("box", canvas, {0, 0}, {100, 100});
    // The throwing component is added before the Probe, so the Probe's "Down" in the journal shows
    // that delivery went on after the exception.
    box->AddComponent<Thrower>();
    box->AddComponent<Probe>(&journal, "box");
    auto* trigger = box->AddComponent<EventTrigger>();
    // The same check one level down: two listeners for one event on the trigger, the first of
    // which throws.
    trigger->AddListener(EventTriggerType::PointerDown,
                         [](PointerEventData&) { throw std::runtime_error("listener broke"); });
    trigger->AddListener(EventTriggerType::PointerDown,
                         [this](PointerEventData&) { journal.push_back("trigger:Down"); });
    engine.Frame();
    MoveTo(100, 100);
    Press();
    engine.Frame();
    EXPECT_EQ(journal, (Journal{"box:Enter", "box:Down", "trigger:Down"}));
    // The log entry names the component and the handler along with the exception's text.
    EXPECT_TRUE(log.Contains("Thrower.OnPointerDown failed: handler broke"));
    EXPECT_TRUE(log.Contains("listener broke"));
}

TEST_F(UiEventsTest, RotatedAndScaledElementsAreHitWhereTheyAreDrawn) {
    SceneObject* panel = Element("panel", canvas, {20, 0}, {10, 10});
    // The panel now covers 110 to 130 by 90 to 110. The scale also applies to its child: the bar's
    // offset of 5 becomes 10, which puts its centre at (120, 110).
    panel->transform()->SetLocalScale({2, 2, 1});
    SceneObject* bar = Element("bar", panel->GetComponent<Image>(), {0, 5}, {40, 4});
    bar->transform()->SetLocalEulerAngles({0, 0, 90});  // now 8 wide and 80 tall on screen
    engine.Frame();
    EXPECT_EQ(HitNames({120, 105}), (std::vector<std::string>{"bar", "panel"}));
    // The turned bar covers x 116 to 124 and y 70 to 150. The misses below lie just beyond those
    // edges.
    EXPECT_EQ(HitNames({120, 148}), (std::vector<std::string>{"bar"}));
    EXPECT_TRUE(HitNames({125, 148}).empty());
    EXPECT_TRUE(HitNames({120, 151}).empty());
    // This point would be on the bar if its rotation were ignored, as it would then reach from x
    // 80 to 160.
    EXPECT_TRUE(HitNames({140, 110}).empty());
    const auto hits = EventSystem::current()->RaycastAll({120, 148});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].worldPosition.x, 120, 1e-3f);
    EXPECT_NEAR(hits[0].worldPosition.y, 148, 1e-3f);
}

TEST_F(UiEventsTest, ElementScaledToZeroIsNeverHitAndGivesNoNaN) {
    // A zero scale on x, on y and on both. Such a transform cannot be inverted, so turning a
    // screen point into a local one must not divide by zero.
    for (const Vector3 scale : {Vector3{0, 1, 1}, Vector3{1, 0, 1}, Vector3{0, 0, 1}}) {
        SceneObject* box = Element("box", canvas, {0, 0}, {100, 100});
        box->transform()->SetLocalScale(scale);
        // The child has a normal scale of its own but inherits the collapse from its parent.
        SceneObject* child = Element("child", box->GetComponent<Image>(), {0, 0}, {50, 50});
        engine.Frame();
        // With x scaled to 0 the box shrinks to the line x = 100, and the first two points lie
        // exactly on it: the hardest places to report a miss.
        for (const Vector2 p : {Vector2{100, 100}, Vector2{100, 120}, Vector2{0, 0}}) {
            EXPECT_TRUE(HitNames(p).empty()) << p.x << "," << p.y;
        }
        // Calls the conversion directly, because a NaN could otherwise hide behind a failed hit
        // test.
        Vector2 local =
            WorldToRectLocal(*dynamic_cast<RectTransform*>(child->transform()), {100, 100, 0});
        EXPECT_FALSE(std::isnan(local.x) || std::isnan(local.y));
        DestroyImmediate(box);
    }
}

TEST_F(UiEventsTest, TargetDestroyedDuringAPressReadsNullAndNothingBreaks) {
    SceneObject* box = Element("box", canvas, {0, 0}, {100, 100});
    box->AddComponent<Probe>(&journal, "box");
    engine.Frame();
    MoveTo(100, 100);
    Press();
    engine.Frame();
    // Held across the destruction to show that the object references in it turn null by
    // themselves, without a frame in between.
    const auto data = EventSystem::current()->PointerData(0);
    ASSERT_TRUE(data->pointerPress);
    DestroyImmediate(box);
    EXPECT_FALSE(data->pointerPress);
    EXPECT_FALSE(data->pointerEnter);
    EXPECT_FALSE(data->pointerCurrentRaycast.sceneObject);
    MoveTo(150, 100);
    // The release has no target left, so the journal gains neither Up nor Click.
    Release();
    engine.Frame();
    EXPECT_EQ(journal, (Journal{"box:Enter", "box:Down"}));

    // A handler destroying its own object inside the press.
    journal.clear();
    SceneObject* selfish = Element("selfish", canvas, {0, 0}, {100, 100});
    // Captures the object it sits on and destroys it while its own press is still being delivered.
    selfish->AddComponent<Probe>(&journal, "selfish")->onDown = [selfish](PointerEventData&) {
        Destroy(selfish);
    };
    engine.Frame();
    MoveTo(100, 100);
    Press();
    // Thirty pixels with the button down would begin a drag, and the release would send Up. Both
    // are queued in the same frame as the press, so the object must drop out before that frame
    // ends.
    MoveTo(130, 100);
    Release();
    engine.Frame();
    EXPECT_EQ(journal, (Journal{"selfish:Enter", "selfish:Down"}))
        << "an object given to Destroy takes no more events, nor is it hit";
    EXPECT_FALSE(data->pointerEnter);
    EXPECT_TRUE(EventSystem::current()->RaycastAll({100, 100}).empty());
}

TEST_F(UiEventsTest, CameraCanvasIsHitThroughItsCamera) {
    struct Case {
        bool orthographic;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.orthographic);
        SceneObject* eye = SceneObject::Create("eye");
        // Off the origin on x and y, so the hits come out right just when the canvas follows the
        // camera.
        eye->transform()->SetLocalPosition({5, -3, -20});
        auto* cam = eye->AddComponent<Camera>();
        cam->orthographic = c.orthographic;
        cam->orthographicSize = 7;
        Canvas* world = MakeCanvas("world", 0);
        world->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
        world->worldCamera = cam;
        // The camera looks along +z from z -20, so the canvas plane lies at -20 + 10 = -10, which
        // the hit's worldPosition must show.
        world->planeDistance = 10;
        // Canvas units are camera pixels, so a box 50 right of centre is there on screen.
        Element("box", world, {50, 0}, {20, 20});
        engine.Frame();
        EXPECT_EQ(world->EffectiveCamera(), cam);
        EXPECT_EQ(world->sceneObject()->GetComponent<GraphicRaycaster>()->eventCamera(), cam);
        EXPECT_EQ(HitNames({150, 100}), (std::vector<std::string>{"box"}));
        // The box covers 140 to 160 by 90 to 110 on screen, for both projections. This point is
        // near its corner, and 162 below is just past its side.
        EXPECT_EQ(HitNames({158, 108}), (std::vector<std::string>{"box"}));
        EXPECT_TRUE(HitNames({162, 100}).empty());
        EXPECT_TRUE(HitNames({100, 100}).empty());
        const auto hits = EventSystem::current()->RaycastAll({150, 100});
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_NEAR(hits[0].worldPosition.z, -10, 1e-3f) << "on the plane";
        // The distance runs from the camera to the plane, about 10, with a little room for
        // rounding.
        EXPECT_GT(hits[0].distance, 9.9f);
        // Overlay canvases lie in front of camera canvases.
        Element("overlayBox", canvas, {50, 0}, {20, 20});
        EXPECT_EQ(HitNames({150, 100}), (std::vector<std::string>{"overlayBox", "box"}));
        // The overlay box is the canvas's one child. It has to go so that the last raycast and the
        // next case see the camera canvas alone.
        DestroyImmediate(canvas->transform()->GetChild(0)->sceneObject());
        // Without a live camera the canvas is an overlay again.
        DestroyImmediate(eye);
        // The destroyed camera reads as null even though worldCamera was not reset.
        EXPECT_EQ(world->EffectiveCamera(), nullptr);
        engine.Frame();
        EXPECT_EQ(HitNames({150, 100}), (std::vector<std::string>{"box"}));
        DestroyImmediate(world->sceneObject());
    }
}

TEST_F(UiEventsTest, CanvasesDrawInSortOrderAndCameraCanvasesThroughTheirCamera) {
    // Packed as red, green, blue, alpha from the highest byte to the lowest.
    constexpr uint32_t kRed = 0xff0000ffu, kBlue = 0x0000ffffu, kGreen = 0x00ff00ffu;
    Element("red", canvas, {0, 0}, {40, 40})->GetComponent<Image>()->SetColor({1, 0, 0, 1});
    // Made after `canvas` but with a lower sortOrder, so creation order alone would give the wrong
    // colour at the centre.
    Canvas* under = MakeCanvas("under", -1);
    Element("blue", under, {0, 0}, {40, 40})->GetComponent<Image>()->SetColor({0, 0, 1, 1});
    SceneObject* eye = SceneObject::Create("eye");
    auto* cam = eye->AddComponent<Camera>();
    cam->orthographic = true;
    // An order of 50 is above both overlay canvases, yet this canvas must still be drawn beneath
    // them.
    Canvas* world = MakeCanvas("world", 50);
    world->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
    world->worldCamera = cam;
    world->planeDistance = 5;
    Element("green", world, {50, 0}, {20, 20})->GetComponent<Image>()->SetColor({0, 1, 0, 1});
    Element("hidden", world, {0, 0}, {20, 20})->GetComponent<Image>()->SetColor({0, 1, 0, 1});
    engine.Frame();
    // Screen y goes up, texture rows down.
    auto at = [](const Texture& t, int x, int y) { return t.GetPixel(x, 199 - y); };
    {
        // A new texture for each drawing, so no pixel can be left over from the one before.
        Texture target(200, 200);
        Canvas::DrawAll(target);
        // "hidden" lies under the overlay canvases, whatever its own sortOrder.
        EXPECT_EQ(at(target, 100, 100), kRed) << "the higher sortOrder draws last";
        EXPECT_EQ(at(target, 150, 100), kGreen) << "drawn through the camera";
        // The green box ends at x 160, so this pixel was not painted and stays 0.
        EXPECT_EQ(at(target, 165, 100), 0u);
    }
    // Now above `canvas`, which has 0. DrawAll follows at once, so the order must be read while
    // drawing and not kept from the last frame.
    under->sortOrder = 1;
    {
        Texture target(200, 200);
        Canvas::DrawAll(target);
        EXPECT_EQ(at(target, 100, 100), kBlue);
    }
}

// Regression: a canvas made outside a frame was not hit until a UI rebuild had sized it.
TEST_F(UiEventsTest, CanvasMadeJustBeforeAPressIsHitInTheSameFrame) {
    Element("box", canvas, {0, 0}, {100, 100})->AddComponent<Probe>(&journal, "box");
    MoveTo(100, 100);
    Press();
    // The first frame since the canvas was made is also the one that handles the press, so the
    // canvas needs its size before the input is handled.
    engine.Frame();
    EXPECT_EQ(journal, (Journal{"box:Enter", "box:Down"}));
    engine.GetScreen().SetResolution(400, 400);
    // The centre moved to (200, 200) with the new resolution, and no frame has run since. The
    // raycast itself must bring the canvas up to date.
    EXPECT_EQ(HitNames({200, 200}), (std::vector<std::string>{"box"})) << "after a resize too";
}

TEST_F(UiEventsTest, QuickPressesOnOneObjectCountAsAMultiClick) {
    Element("box", canvas, {0, 0}, {100, 100})->AddComponent<Probe>(&journal, "box");
    MoveTo(100, 100);
    engine.Frame();
    // framesBefore counts the frames from the previous click up to and including this click's own
    // frame.
    struct Case {
        int framesBefore;  // 0.05 s each
        int clickCount;
    };
    // Clicks 0.1 s apart add up to 2 and then 3, while a pause of 0.5 s starts again at 1. The
    // time limit lies somewhere between the two.
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{2, 3}, Case{10, 1}}) {
        Frames(c.framesBefore - 1);
        Press();
        Release();
        engine.Frame();
        EXPECT_EQ(EventSystem::current()->PointerData(0)->clickCount, c.clickCount);
    }
}

TEST_F(UiEventsTest, TheLastEnabledEventSystemIsCurrentAndOnlyItDispatches) {
    EventSystem* first = EventSystem::current();
    ASSERT_NE(first, nullptr);
    auto* second = SceneObject::Create("second")->AddComponent<EventSystem>();
    // Enabling the second system makes it current without disabling the first.
    EXPECT_EQ(EventSystem::current(), second);
    Element("box", canvas, {0, 0}, {100, 100})->AddComponent<Probe>(&journal, "box");
    MoveTo(100, 100);
    Press();
    engine.Frame();
    EXPECT_EQ(journal, (Journal{"box:Enter", "box:Down"})) << "delivered once";
    // The first system handled no input at all: it has not even created data for the pointer.
    EXPECT_EQ(first->PointerData(0), nullptr);
    second->SetEnabled(false);
    // Once the second is disabled, the first, still enabled, takes over again.
    EXPECT_EQ(EventSystem::current(), first);
}

TEST_F(UiEventsTest, DirectAndParentChainDeliveryHelpers) {
    SceneObject* panel = Element("panel", canvas, {0, 0}, {100, 100});
    SceneObject* leaf = Element("leaf", panel->GetComponent<Image>(), {0, 0}, {10, 10});
    panel->AddComponent<Probe>(&journal, "panel");
    PointerEventData data;
    // The leaf has no click handler, so the search climbs to the panel and returns the object that
    // took the event.
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy(leaf, data, ExecuteEvents::pointerClickHandler),
              panel);
    // Execute looks at the given object alone and doesn't climb, so the same event on the leaf is
    // refused.
    EXPECT_FALSE(ExecuteEvents::Execute(leaf, data, ExecuteEvents::pointerClickHandler));
    EXPECT_TRUE(ExecuteEvents::Execute(panel, data, ExecuteEvents::pointerDownHandler));
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IScrollHandler>(leaf), nullptr);
    // A null start is allowed and gives null back.
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy(nullptr, data, ExecuteEvents::pointerDownHandler),
              nullptr);
    panel->GetComponent<Probe>()->SetEnabled(false);
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IPointerClickHandler>(leaf), nullptr)
        << "a disabled component handles nothing";
    // Just the two calls that reached the panel left a trace; the refused ones and the mere
    // lookups delivered nothing.
    EXPECT_EQ(journal, (Journal{"panel:Click", "panel:Down"}));
}

}  // namespace
}  // namespace rk::engine::test
