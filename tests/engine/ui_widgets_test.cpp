// The toolkit's widgets driven through their handlers directly: Slider values, visuals and
// pointer handling; ScrollRect drags, bounds, wheel, inertia and spring-back on the virtual
// clock; Dropdown options, value and its open list.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtil.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine_fixture.h"

namespace rk::engine::test {
namespace {

// An absolute tolerance for plain float arithmetic. The spring and inertia tests, which add up
// many small steps, pass wider ones of their own.
constexpr float kEps = 1e-4f;

// Sets up a canvas with known coordinates, so that tests can call the widgets' handlers directly
// with screen points. No event system or input takes part.
class WidgetTest : public EngineTest {
protected:
    void SetUp() override {
        engine.GetScreen().SetResolution(400, 300);
        canvasObject = SceneObject::Create("Canvas", nullptr, true);
        canvasObject->AddComponent<Canvas>();
        auto* rt = dynamic_cast<RectTransform*>(canvasObject->transform());
        // Size and position are set by hand because many tests call handlers before a frame has
        // run. With the pivot in the middle, 200, 150 puts the bottom left corner at the origin,
        // so canvas points and screen points agree.
        rt->SetSizeDelta({400, 300});
        rt->SetLocalPosition({200, 150, 0});
    }

    // Leaves the anchors and pivot at the parent's centre, so the position is an offset from that
    // centre: 0, 0 means centred.
    RectTransform* Element(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
        SceneObject* o = SceneObject::Create(name, parent, true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    // A child that fills its parent.
    RectTransform* Stretched(const char* name, Transform* parent) {
        // A size delta of zero with the anchors on opposite corners makes the rect exactly as
        // large as its parent and lets it follow when the parent changes.
        RectTransform* rt = Element(name, parent, {0, 0}, {0, 0});
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        return rt;
    }
    Transform* root() { return canvasObject->transform(); }

    SceneObject* canvasObject = nullptr;
};

// ---- Slider ----------------------------------------------------------------------------------

class SliderTest : public WidgetTest {
protected:
    // Builds the usual slider tree: a 200x20 body, a fill inside a stretched area and a handle
    // inside another. With the default canvas position the track runs from x 100 to 300 at y 150.
    void SetUp() override {
        WidgetTest::SetUp();
        body = Element("Slider", root(), {0, 0}, {200, 20});
        slider = body->sceneObject()->AddComponent<Slider>();
        RectTransform* fillArea = Stretched("Fill Area", body);
        fill = Stretched("Fill", fillArea);
        handleArea = Stretched("Handle Slide Area", body);
        // The width is fixed at 20 and the height delta is 0. The slider sets the anchors across
        // its axis to 0 and 1, which gives the handle the height of the area.
        handle = Element("Handle", handleArea, {0, 0}, {20, 0});
        // The rects are handed over after they have been put in place, because the slider moves
        // them by their anchors inside these parents.
        slider->SetFillRect(fill);
        slider->SetHandleRect(handle);
    }
    // The screen point at fraction t along the slider's width, on its centre line.
    Vector2 At(float t) const {
        // Uses the world corners of the handle area, which is as large as the body. At(0.25) is
        // 100 + 200 * 0.25 = 150.
        const auto c = GetWorldCorners(*handleArea);
        return {c[0].x + (c[2].x - c[0].x) * t, (c[0].y + c[2].y) * 0.5f};
    }
    PointerEventData Pointer(Vector2 p) const {
        PointerEventData d;
        d.position = p;
        // Both positions are equal, as at the moment of a press before the pointer has moved.
        d.pressPosition = p;
        return d;
    }

    RectTransform* body = nullptr;
    RectTransform* fill = nullptr;
    RectTransform* handleArea = nullptr;
    RectTransform* handle = nullptr;
    Slider* slider = nullptr;
};

// Covers clamping, rounding and the way back to a fraction. For the reversed range 10 to 0 the
// value 2.5 gives (2.5 - 10) / (0 - 10) = 0.75. The empty range has nothing to divide by and must
// read as 0.
TEST_F(SliderTest, ValueIsClampedRoundedAndNormalized) {
    struct Case {
        float min, max;
        bool whole;
        float input, value, normalized;
    } cases[] = {
        {0, 1, false, 0.25f, 0.25f, 0.25f}, {0, 1, false, 2.0f, 1.0f, 1.0f},
        {0, 1, false, -1.0f, 0.0f, 0.0f},   {0, 10, true, 3.4f, 3.0f, 0.3f},
        {0, 10, true, 3.6f, 4.0f, 0.4f},    {-5, 5, false, 0.0f, 0.0f, 0.5f},
        {10, 0, false, 2.5f, 2.5f, 0.75f},  // a reversed range clamps to [0, 10] too
        {5, 5, false, 7.0f, 5.0f, 0.0f},    // an empty range
        {0, 1, false, NAN, 0.0f, 0.0f},     // not a number reads as the minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "] whole=" << c.whole
                                        << " input=" << c.input);
        // One slider serves all cases, so each case sets the complete state again. Rounding is off
        // while the range changes and is set for the case afterwards.
        slider->SetWholeNumbers(false);
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        slider->SetWholeNumbers(c.whole);
        slider->SetValueWithoutNotify(c.input);
        EXPECT_NEAR(slider->value(), c.value, kEps);
        // For a whole-number slider the fraction is taken after the rounding: an input of 3.6
        // becomes 4 and reads 0.4, not 0.36.
        EXPECT_NEAR(slider->normalizedValue(), c.normalized, kEps);
    }
}

// The fraction maps linearly onto the range: 10 + 0.3 * (20 - 10) = 13. An input of 4 is limited
// to 1 first and lands on the maximum.
TEST_F(SliderTest, NormalizedValueSetsTheValueInTheRange) {
    slider->SetMinValue(10);
    slider->SetMaxValue(20);
    slider->SetNormalizedValue(0.3f);
    EXPECT_NEAR(slider->value(), 13.0f, kEps);
    slider->SetNormalizedValue(4.0f);
    EXPECT_NEAR(slider->value(), 20.0f, kEps);
}

TEST_F(SliderTest, ChangesAreReportedOnceAndSetValueWithoutNotifyStaysQuiet) {
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // Stands between two working listeners, so the test shows that an exception in one neither
    // stops the later ones nor comes out of SetValue.
    slider->onValueChanged.AddListener([](float) { throw std::runtime_error("listener broke"); });
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v * 10); });
    slider->SetValue(0.5f);
    slider->SetValue(0.5f);  // no change
    slider->SetValueWithoutNotify(0.2f);
    // The quiet setter does change the value. This matters for the next call, which must see a
    // change from 0.2 to 1.
    EXPECT_NEAR(slider->value(), 0.2f, kEps);
    slider->SetValue(7.0f);  // clamped to 1
    // Two reported changes with two working listeners each give four entries, in the order the
    // listeners were added. Exact comparison works because 0.5, 5, 1 and 10 have exact float
    // values.
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 5.0f, 1.0f, 10.0f}));
    EXPECT_TRUE(log.Contains("listener broke")) << "the failing listener is logged";
}

// On the slider's axis the fill reaches from the starting edge to the value, while both handle
// anchors sit on the value. Across the axis both span 0 to 1. For a reversed direction the value
// 0.25 lies at 1 - 0.25 = 0.75.
TEST_F(SliderTest, FillAndHandleFollowTheValueInEveryDirection) {
    struct Case {
        Slider::Direction dir;
        Vector2 fillMin, fillMax, handleMin, handleMax;
    } cases[] = {
        {Slider::Direction::LeftToRight, {0, 0}, {0.25f, 1}, {0.25f, 0}, {0.25f, 1}},
        {Slider::Direction::RightToLeft, {0.75f, 0}, {1, 1}, {0.75f, 0}, {0.75f, 1}},
        {Slider::Direction::BottomToTop, {0, 0}, {1, 0.25f}, {0, 0.25f}, {1, 0.25f}},
        {Slider::Direction::TopToBottom, {0, 0.75f}, {1, 1}, {0, 0.75f}, {1, 0.75f}},
    };
    // Set once before the loop, so each SetDirection call has to move the rects on its own,
    // without a change of value.
    slider->SetValue(0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dir));
        slider->SetDirection(c.dir);
        // Exact comparison is fine here, since 0.25 and 0.75 have exact float values.
        EXPECT_EQ(fill->AnchorMin(), c.fillMin);
        EXPECT_EQ(fill->AnchorMax(), c.fillMax);
        EXPECT_EQ(handle->AnchorMin(), c.handleMin);
        EXPECT_EQ(handle->AnchorMax(), c.handleMax);
    }
    slider->SetDirection(Slider::Direction::LeftToRight);
    slider->SetValue(0.5f);
    // The resulting rect is checked too, since right anchors with a leftover size delta would
    // still give a wrong width.
    const Rect r = fill->rect();
    EXPECT_NEAR(r.width, 100.0f, kEps) << "half of the 200-wide fill area";
    EXPECT_NEAR(r.height, 20.0f, kEps);
    EXPECT_NEAR(handle->Position().x, At(0.5f).x, kEps) << "the handle sits at the value";
}

TEST_F(SliderTest, AFilledFillImageShowsTheValueByItsAmount) {
    // Added after the slider already knows its fill rect, so the slider has to notice the image by
    // the next change of value.
    Image* image = fill->sceneObject()->AddComponent<Image>();
    image->SetType(Image::Type::Filled);
    slider->SetValue(0.4f);
    EXPECT_NEAR(image->fillAmount(), 0.4f, kEps);
    // If the anchors moved as well, the value would count twice: 0.4 of the image inside 0.4 of
    // the area.
    EXPECT_EQ(fill->AnchorMin(), Vector2(0, 0));
    EXPECT_EQ(fill->AnchorMax(), Vector2(1, 1)) << "the rect keeps the whole area";
}

TEST_F(SliderTest, APressMovesTheValueToThePointerAndADragFollows) {
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    PointerEventData d = Pointer(At(0.75f));
    // Comes before the press, as in a real gesture, and clears the drag threshold in the event
    // itself, so the caller has to read the flag afterwards.
    slider->OnInitializePotentialDrag(d);
    EXPECT_FALSE(d.useDragThreshold) << "a slider drags from the first pixel";
    slider->OnPointerDown(d);
    EXPECT_TRUE(slider->isPointerDown());
    EXPECT_NEAR(slider->value(), 0.75f, kEps);
    d.position = At(0.1f);
    slider->OnDrag(d);
    EXPECT_NEAR(slider->value(), 0.1f, kEps);
    // 50 units left of the track's start. The raw fraction would be -0.25, and the value stops at
    // the minimum.
    d.position = At(0.0f) - Vector2(50, 0);
    slider->OnDrag(d);
    EXPECT_NEAR(slider->value(), 0.0f, kEps) << "past the end is the end";
    slider->OnPointerUp(d);
    EXPECT_FALSE(slider->isPointerDown());
    // One report each for 0.75, 0.1 and 0. Releasing the pointer must not add a fourth.
    ASSERT_EQ(seen.size(), 3u);

    slider->SetDirection(Slider::Direction::RightToLeft);
    d.position = At(0.2f);
    // The point lies at 0.2 measured from the left. With the direction reversed, the slider counts
    // from the other end: 1 - 0.2 = 0.8.
    slider->OnPointerDown(d);
    EXPECT_NEAR(slider->value(), 0.8f, kEps) << "right to left reads from the right";
}

TEST_F(SliderTest, APressOnTheHandleKeepsItsGripInsteadOfJumping) {
    slider->SetValue(0.5f);
    // The handle is 20 wide, so 5 beside its centre is still on it. The slider keeps that distance
    // for the whole drag; without it the press would set 0.5 + 5 / 200 = 0.525.
    PointerEventData d = Pointer(At(0.5f) + Vector2(5, 0));  // 5 right of the handle's centre
    slider->OnPointerDown(d);
    EXPECT_NEAR(slider->value(), 0.5f, kEps);
    d.position = At(0.7f) + Vector2(5, 0);
    slider->OnDrag(d);
    EXPECT_NEAR(slider->value(), 0.7f, kEps);
}

// Goes through the ways a slider can be blocked: by its own flag, by a group above it and by being
// disabled. The pointer is at 0.9, so an event that got through would show in the value.
TEST_F(SliderTest, NotInteractableOrUnderANonInteractableGroupIgnoresThePointer) {
    slider->SetValue(0.5f);
    PointerEventData d = Pointer(At(0.9f));
    slider->SetInteractable(false);
    slider->OnPointerDown(d);
    slider->OnDrag(d);
    EXPECT_NEAR(slider->value(), 0.5f, kEps);
    EXPECT_FALSE(slider->isPointerDown());

    slider->SetInteractable(true);
    // The group is on the canvas object, an ancestor of the slider, so the slider has to look up
    // through its parents to find it.
    CanvasGroup* group = canvasObject->AddComponent<CanvasGroup>();
    group->interactable = false;
    EXPECT_FALSE(slider->IsInteractable());
    slider->OnPointerDown(d);
    EXPECT_NEAR(slider->value(), 0.5f, kEps);

    // A group that ignores its parents shields the slider from the one above.
    CanvasGroup* own = body->sceneObject()->AddComponent<CanvasGroup>();
    own->ignoreParentGroups = true;
    EXPECT_TRUE(slider->IsInteractable());
    // With the shield disabled the search goes on upwards and meets the blocking group on the
    // canvas again.
    own->SetEnabled(false);
    EXPECT_FALSE(slider->IsInteractable()) << "a disabled group does not count";
    // Now neither group counts, and the slider's own state decides again.
    group->SetEnabled(false);
    EXPECT_TRUE(slider->IsInteractable());
    slider->SetEnabled(false);
    EXPECT_FALSE(slider->IsInteractable());
}

// The clone's references to its fill and handle must point into the copied tree. If they still
// pointed at the source, moving the copy would move the first slider's fill.
TEST_F(SliderTest, AClonedSliderDrivesItsOwnFillAndHandle) {
    SceneObject* copy = SceneObject::Instantiate(*body->sceneObject(), root());
    auto* s = copy->GetComponent<Slider>();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->fillRect(), nullptr);
    EXPECT_NE(s->fillRect(), fill);
    EXPECT_TRUE(s->fillRect()->IsChildOf(copy->transform()));
    s->SetValue(0.6f);
    EXPECT_NEAR(s->fillRect()->AnchorMax().x, 0.6f, kEps);
    // The first slider was never set, so its fill ends at 0. Any other number would mean that the
    // clone had written to the wrong rect.
    EXPECT_NEAR(fill->AnchorMax().x, 0.0f, kEps) << "the original is untouched";
}

// ---- ScrollRect ------------------------------------------------------------------------------

class ScrollTest : public WidgetTest {
protected:
    // A 100x100 view over content of 300x400, larger on both axes. Content positions then run from
    // 0 to -200 in x and from 0 to 300 in y, as moving left or up brings the far edges into view.
    void SetUp() override {
        WidgetTest::SetUp();
        view = Element("Scroll View", root(), {0, 0}, {100, 100});
        scroll = view->sceneObject()->AddComponent<ScrollRect>();
        // 300 x 400 content hung from the view's top left corner.
        content = Element("Content", view, {0, 0}, {300, 400});
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        // Set again after the anchors and pivot. Measured from the top left corner, zero means
        // that the two corners meet, which is the start position the tests count from.
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        // Off by default here, so a velocity does not go on moving the content after a drag. Tests
        // about gliding switch it on.
        scroll->inertia = false;
    }
    Vector2 Centre() const { return {200, 150}; }
    // Plays a whole drag within one frame, in the order the handlers expect. It starts from where
    // the content is now, so two calls in a row add up.
    void Drag(Vector2 by) {
        PointerEventData d;
        d.position = Centre();
        scroll->OnInitializePotentialDrag(d);
        scroll->OnBeginDrag(d);
        d.position = Centre() + by;
        scroll->OnDrag(d);
        scroll->OnEndDrag(d);
    }
    void Wheel(Vector2 delta) {
        PointerEventData d;
        d.position = Centre();
        d.scrollDelta = delta;
        scroll->OnScroll(d);
    }
    // The step of the last frame on the engine's unscaled clock. It has to be read after the frame
    // whose movement is being checked.
    float Dt() { return static_cast<float>(engine.GetClock().UnscaledDeltaTime()); }

    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
};

TEST_F(ScrollTest, ADragMovesTheContentByThePointerDelta) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    PointerEventData d;
    d.position = Centre();
    scroll->OnBeginDrag(d);
    EXPECT_TRUE(scroll->isDragging());
    d.position = Centre() + Vector2(-20, 30);
    scroll->OnDrag(d);
    EXPECT_EQ(content->AnchoredPosition(), Vector2(-20, 30));
    // The pointer is now at -25, 35 from the start of the drag. If the moves were added up, the
    // content would stand at -45, 65.
    d.position = Centre() + Vector2(-25, 35);
    scroll->OnDrag(d);
    EXPECT_EQ(content->AnchoredPosition(), Vector2(-25, 35)) << "measured from the drag's start";
    scroll->OnEndDrag(d);
    EXPECT_FALSE(scroll->isDragging());
    d.position = Centre();
    // The pointer is back at the centre, so a drag still alive would pull the content to 0, 0.
    scroll->OnDrag(d);
    EXPECT_EQ(content->AnchoredPosition(), Vector2(-25, 35)) << "no drag after its end";
}

TEST_F(ScrollTest, OnlyTheEnabledAxesMove) {
    scroll->horizontal = false;
    Drag({-20, 30});
    EXPECT_EQ(content->AnchoredPosition(), Vector2(0, 30));
    scroll->horizontal = true;
    scroll->vertical = false;
    // The content starts this drag at 0, 30. With the vertical axis off, y keeps the 30 from the
    // first drag while x moves by -20.
    Drag({-20, 30});
    EXPECT_EQ(content->AnchoredPosition(), Vector2(-20, 30));
}

TEST_F(ScrollTest, PastTheEdgesEachMovementTypeBehavesItsWay) {
    // The content's left edge starts at the view's: a drag to the right pulls it past.
    struct Case {
        ScrollRect::MovementType type;
        float afterDrag;
    } cases[] = {
        {ScrollRect::MovementType::Unrestricted, 30.0f},
        {ScrollRect::MovementType::Clamped, 0.0f},
        {ScrollRect::MovementType::Elastic, ScrollRect::RubberDelta(30.0f, 100.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // Each case starts from the corner, because the drag before may have left the content past
        // the edge.
        content->SetAnchoredPosition({0, 0});
        scroll->movementType = c.type;
        Drag({30, 0});
        EXPECT_NEAR(content->AnchoredPosition().x, c.afterDrag, kEps);
    }
    // Checks the formula on its own, since the table above takes its expected value from the same
    // function.
    EXPECT_NEAR(ScrollRect::RubberDelta(30.0f, 100.0f), (1 - 1 / (30 * 0.55f / 100 + 1)) * 100,
                kEps);
    EXPECT_LT(ScrollRect::RubberDelta(1e6f, 100.0f), 100.0f) << "never past the view's size";
}

TEST_F(ScrollTest, ElasticContentSpringsBackAfterTheDrag) {
    scroll->movementType = ScrollRect::MovementType::Elastic;
    Drag({30, 0});
    float x = content->AnchoredPosition().x;
    // The drag leaves about 14.16. The check makes sure there is a distance to spring back over;
    // otherwise the loop would pass without testing anything.
    ASSERT_GT(x, 10.0f);
    for (int i = 0; i < 20; ++i) {
        engine.Frame();
        const float next = content->AnchoredPosition().x;
        // Each frame may bring the content nearer to the edge or leave it there, but not push it
        // out again. Together with the check for zero this rules out swinging around the edge.
        EXPECT_LE(next, x) << "frame " << i;
        EXPECT_GE(next, 0.0f) << "no overshoot";
        x = next;
    }
    EXPECT_NEAR(x, 0.0f, 0.01f);
    Frames(3);
    EXPECT_NEAR(content->AnchoredPosition().x, 0.0f, 0.01f);
    // The comparison is exact: the spring has to end at a true zero, not at a tiny leftover speed.
    EXPECT_EQ(scroll->velocity(), Vector2::Zero());
}

TEST_F(ScrollTest, ClampedContentNeverLeavesTheViewEvenWithVelocity) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->inertia = true;
    // A positive x and a negative y push the content right and down, which would open a gap at the
    // view's top left corner.
    scroll->SetVelocity({500, -500});  // towards both near edges
    Frames(5);
    EXPECT_NEAR(content->AnchoredPosition().x, 0.0f, kEps);
    EXPECT_NEAR(content->AnchoredPosition().y, 0.0f, kEps);
    // Fast enough to pass the far edge in a single step, so the clamp has to hold for any
    // distance. The limits are 100 - 300 = -200 and 400 - 100 = 300.
    scroll->SetVelocity({-100000, 100000});  // towards both far edges
    Frames(5);
    EXPECT_NEAR(content->AnchoredPosition().x, -200.0f, kEps) << "300 wide in a 100 view";
    EXPECT_NEAR(content->AnchoredPosition().y, 300.0f, kEps) << "400 high in a 100 view";
}

// Each frame the speed is multiplied by the deceleration rate raised to the frame's duration,
// which makes the glide independent of the frame rate.
TEST_F(ScrollTest, InertiaDecaysByTheDecelerationRateOverVirtualFrames) {
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    scroll->inertia = true;
    scroll->SetVelocity({-200, 0});
    engine.Frame();  // the first frame's delta may differ; measure from the next ones
    for (int i = 0; i < 5; ++i) {
        // Both values are read before the frame, because the frame changes them.
        const float v = scroll->velocity().x;
        const float x = content->AnchoredPosition().x;
        engine.Frame();
        const float dt = Dt();
        ASSERT_GT(dt, 0.0f);
        const float expected = v * std::pow(scroll->decelerationRate, dt);
        EXPECT_NEAR(scroll->velocity().x, expected, 1e-3f) << "frame " << i;
        // The step uses the speed after the decay, not the one before it. Swapping the two inside
        // the scroll rect would show up here.
        EXPECT_NEAR(content->AnchoredPosition().x, x + expected * dt, 1e-3f);
    }
    Frames(200);
    // A pure decay would come ever closer to zero without reaching it. The cut-off sets a true
    // zero, and the content can then rest at one position.
    EXPECT_EQ(scroll->velocity(), Vector2::Zero()) << "below one unit a second it stops";
    const Vector2 rest = content->AnchoredPosition();
    Frames(3);
    EXPECT_EQ(content->AnchoredPosition(), rest);

    scroll->SetVelocity({-200, 0});
    // Called before a frame has run, so the speed set on the line above must not move the content
    // at all.
    scroll->StopMovement();
    Frames(2);
    EXPECT_EQ(content->AnchoredPosition(), rest);
    scroll->inertia = false;
    scroll->SetVelocity({-200, 0});
    // With inertia off one frame is enough to drop the speed, and the position check below shows
    // that no step was taken with it.
    engine.Frame();
    EXPECT_EQ(scroll->velocity(), Vector2::Zero()) << "without inertia nothing glides";
    EXPECT_EQ(content->AnchoredPosition(), rest);
}

// The velocity comes from the content's movement per frame, so frames have to run between the drag
// events. A drag finished inside one frame, as in the Drag helper, would not test this.
TEST_F(ScrollTest, ADragAcrossFramesLeavesAVelocityThatCarriesOn) {
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    scroll->inertia = true;
    PointerEventData d;
    d.position = Centre();
    scroll->OnBeginDrag(d);
    engine.Frame();
    for (int i = 1; i <= 4; ++i) {
        // Positions are given from the start of the drag, so the content moves 10 further each
        // frame and stands at -40 after the fourth.
        d.position = Centre() + Vector2(-10.0f * i, 0);
        scroll->OnDrag(d);
        engine.Frame();
    }
    scroll->OnEndDrag(d);
    EXPECT_LT(scroll->velocity().x, 0.0f);
    const float released = content->AnchoredPosition().x;
    EXPECT_NEAR(released, -40.0f, kEps);
    // The release itself moves nothing; the first step of the glide comes with this frame.
    engine.Frame();
    EXPECT_LT(content->AnchoredPosition().x, released) << "it glides on after the release";
}

TEST_F(ScrollTest, ADisabledScrollRectIgnoresDragsAndTheWheel) {
    scroll->SetEnabled(false);
    Drag({-20, 30});
    Wheel({0, -3});
    EXPECT_EQ(content->AnchoredPosition(), Vector2(0, 0));

    scroll->SetEnabled(true);
    PointerEventData d;
    d.position = Centre();
    scroll->OnBeginDrag(d);
    // Disabling has to forget the drag and not merely pause it. The OnDrag after re-enabling would
    // otherwise jump the content to -20, 30 without a new OnBeginDrag.
    scroll->SetEnabled(false);  // disabling ends the drag
    d.position = Centre() + Vector2(-20, 30);
    scroll->OnDrag(d);
    scroll->SetEnabled(true);
    scroll->OnDrag(d);
    EXPECT_EQ(content->AnchoredPosition(), Vector2(0, 0));
}

TEST_F(ScrollTest, TheWheelScrollsBySensitivity) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->scrollSensitivity = 10.0f;
    // The shift is the wheel delta times the sensitivity, with the sign turned: -2 * 10 moves the
    // content up by 20.
    Wheel({0, -2});  // wheel down: the content moves up
    EXPECT_EQ(content->AnchoredPosition(), Vector2(0, 20));
    // Asks for 50 downwards from 20, which would be -30; the clamp stops it at the top edge.
    Wheel({0, 5});  // past the top: clamped
    EXPECT_EQ(content->AnchoredPosition(), Vector2(0, 0));
    scroll->vertical = false;
    // With one axis left, the vertical wheel drives x: 3 * 10 = 30 to the left, while y stays at
    // 0.
    Wheel({0, 3});  // a horizontal-only view turns the wheel sideways: up moves it left
    EXPECT_EQ(content->AnchoredPosition(), Vector2(-30, 0));
}

// Horizontally 0 is the left edge; vertically 1 is the top, so the scale runs against the
// content's y. Content x is -200 * n and y is 300 * (1 - n), which puts the middle at -100, 150.
TEST_F(ScrollTest, NormalizedPositionReadsAndPlacesTheContent) {
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.0f, kEps) << "left edge shown";
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, kEps) << "top edge shown";
    scroll->SetNormalizedPosition({1, 0});
    EXPECT_NEAR(content->AnchoredPosition().x, -200.0f, kEps);
    EXPECT_NEAR(content->AnchoredPosition().y, 300.0f, kEps);
    scroll->SetNormalizedPosition({0.5f, 0.5f});
    EXPECT_NEAR(content->AnchoredPosition().x, -100.0f, kEps);
    EXPECT_NEAR(content->AnchoredPosition().y, 150.0f, kEps);
    const Vector2 n = scroll->normalizedPosition();
    EXPECT_NEAR(n.x, 0.5f, kEps);
    EXPECT_NEAR(n.y, 0.5f, kEps);
}

TEST_F(ScrollTest, ChangesAreReportedAtTheEndOfTheFrame) {
    std::vector<Vector2> seen;
    scroll->onValueChanged.AddListener([&](Vector2 p) { seen.push_back(p); });
    // The first frame must stay silent too: finding the content at its start position is not a
    // change.
    engine.Frame();
    EXPECT_TRUE(seen.empty()) << "nothing moved";
    scroll->SetNormalizedPosition({1, 1});
    engine.Frame();
    // The listener hears of the move in the frame that follows, once, and the quiet frame after it
    // adds nothing.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].x, 1.0f, kEps);
    engine.Frame();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ScrollTest, AViewportChildIsTheViewWhenSet) {
    RectTransform* port = Element("Viewport", view, {0, 0}, {50, 100});
    // False keeps the local values instead of the place on screen, so the content still hangs from
    // the top left corner, now that of the viewport.
    content->SetParent(port, false);
    scroll->SetViewport(port);
    EXPECT_EQ(scroll->viewRect(), port);
    scroll->SetNormalizedPosition({1, 1});
    // The limits are taken from the viewport and not from the object that holds the scroll rect:
    // 50 - 300 = -250 instead of -200.
    EXPECT_NEAR(content->AnchoredPosition().x, -250.0f, kEps) << "300 wide in a 50 view";
}

TEST_F(ScrollTest, WithoutAnyRectToScrollInTheHandlersDoNothing) {
    SceneObject* plain = SceneObject::Create("plain");  // a plain transform: no rect
    auto* bare = plain->AddComponent<ScrollRect>();
    // The content is the fixture's real one, so a handler that went ahead without a view rect
    // would show as a moved position. The frames at the end also run the per-frame part.
    bare->SetContent(content);
    PointerEventData d;
    d.position = Centre();
    bare->OnBeginDrag(d);
    d.position = Centre() + Vector2(-20, 0);
    bare->OnDrag(d);
    d.scrollDelta = {0, 1};
    bare->OnScroll(d);
    Frames(2);
    EXPECT_EQ(content->AnchoredPosition(), Vector2(0, 0));
}

// ---- Dropdown --------------------------------------------------------------------------------

class DropdownTest : public WidgetTest {
protected:
    // Builds the least a dropdown needs: a template with a content rect and one row in it. The row
    // is 20 high with its centre 40 above the middle of the 100-high content, so it touches the
    // top edge.
    void SetUp() override {
        WidgetTest::SetUp();
        box = Element("Dropdown", root(), {0, 0}, {160, 30});
        dropdown = box->sceneObject()->AddComponent<Dropdown>();
        tpl = Element("Template", box, {0, -30}, {160, 100});
        RectTransform* contentRect = Element("Content", tpl, {0, 0}, {160, 100});
        itemRect = Element("Item", contentRect, {0, 40}, {160, 20});
        // Marks the row that is copied for each option. Without it Show logs an error and opens
        // nothing.
        itemRect->sceneObject()->AddComponent<DropdownItem>();
        // Called last, when the template is complete. It also hides the template, which the first
        // check of the next test relies on.
        dropdown->SetTemplate(tpl);
    }

    RectTransform* box = nullptr;
    RectTransform* tpl = nullptr;
    RectTransform* itemRect = nullptr;
    Dropdown* dropdown = nullptr;
};

// Walks one dropdown from empty to filled and back to empty. Value and caption have to agree after
// each step, and the listener hears real changes alone.
TEST_F(DropdownTest, OptionsValueAndCaption) {
    EXPECT_FALSE(tpl->sceneObject()->ActiveSelf()) << "the template is hidden";
    std::vector<int> seen;
    dropdown->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    EXPECT_EQ(dropdown->caption(), "");
    dropdown->SetValue(1);
    EXPECT_EQ(dropdown->value(), 0) << "no options: no change";

    dropdown->AddOptions(std::vector<std::string>{"a", "b", "c"});
    ASSERT_EQ(dropdown->options().size(), 3u);
    // Adding options to an empty dropdown shows the first one at once, although the value stays 0
    // and no change is reported.
    EXPECT_EQ(dropdown->caption(), "a");
    dropdown->SetValue(2);
    EXPECT_EQ(dropdown->caption(), "c");
    dropdown->SetValue(9);  // clamped to 2: no change
    dropdown->SetValue(-4);
    EXPECT_EQ(dropdown->value(), 0);
    dropdown->SetValueWithoutNotify(1);
    EXPECT_EQ(dropdown->caption(), "b");
    // Four of the calls leave no entry: the one without options, the 9 that clamps to the current
    // 2, the quiet setter and the filling of the list.
    EXPECT_EQ(seen, (std::vector<int>{2, 0}));

    // Options are shared objects, so their text can be edited in place. The dropdown does not
    // watch for that, hence the explicit refresh.
    dropdown->options()[1]->text = "B";
    dropdown->RefreshShownValue();
    EXPECT_EQ(dropdown->caption(), "B");

    dropdown->ClearOptions();
    EXPECT_TRUE(dropdown->options().empty());
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_EQ(dropdown->caption(), "");
}

TEST_F(DropdownTest, TheCaptionImageShowsTheChosenSprite) {
    auto tex = std::make_shared<Texture>(4, 4);
    auto sprite = Sprite::Create(tex, Rect(0, 0, 4, 4), Vector2(0.5f, 0.5f));
    Image* image =
        Element("Caption Image", box, {0, 0}, {20, 20})->sceneObject()->AddComponent<Image>();
    // Assigned before the options are added, so the refresh that comes with them already switches
    // the image off.
    dropdown->captionImage = image;
    dropdown->AddOptions(std::vector<std::shared_ptr<OptionData>>{
        std::make_shared<OptionData>("plain"), std::make_shared<OptionData>("pic", sprite)});
    // A disabled image draws nothing. An enabled one without a sprite would show as a plain
    // coloured box beside the caption.
    EXPECT_FALSE(image->Enabled()) << "the first option has no sprite";
    dropdown->SetValue(1);
    EXPECT_EQ(image->sprite(), sprite);
    EXPECT_TRUE(image->Enabled());
}

// The caption and every open row write their captions into Text labels: the caption into
// captionText, each row into its own copy of the template row's itemText.
TEST_F(DropdownTest, CaptionAndRowsShowTheirTextInLabels) {
    Text* caption = Element("Label", box, {0, 0}, {140, 30})->sceneObject()->AddComponent<Text>();
    Text* rowLabel =
        Element("Item Label", itemRect, {0, 0}, {140, 20})->sceneObject()->AddComponent<Text>();
    dropdown->captionText = caption;
    // Points into the template row. When a row is copied, its reference has to be turned to the
    // label inside the copy, as the loop below checks.
    dropdown->itemText = rowLabel;
    dropdown->AddOptions(std::vector<std::string>{"one", "two"});
    EXPECT_EQ(caption->text(), "one");
    dropdown->SetValue(1);
    EXPECT_EQ(caption->text(), "two");
    dropdown->Show();
    const std::vector<DropdownItem*> items = dropdown->items();
    ASSERT_EQ(items.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Text* label = items[i]->text.Get();
        ASSERT_NE(label, nullptr);
        // If the rows shared the template's label, each would overwrite the one before and all
        // would end up with the last caption.
        EXPECT_NE(label, rowLabel) << "a copy of its own";
        EXPECT_TRUE(label->transform()->IsChildOf(items[i]->transform()));
        EXPECT_EQ(label->text(), i == 0 ? "one" : "two");
    }
    EXPECT_EQ(rowLabel->text(), "") << "the template's label is left alone";
    dropdown->Hide();
    dropdown->ClearOptions();
    EXPECT_EQ(caption->text(), "");
}

// Follows a list through its life: opened, opened again without effect, closed by a choice, opened
// by a click and closed by hand.
TEST_F(DropdownTest, ShowBuildsOneItemPerOptionAndAChoiceClosesIt) {
    dropdown->AddOptions(std::vector<std::string>{"one", "two", "three"});
    dropdown->SetValue(1);
    std::vector<int> seen;
    // Added after the value is set to 1, so the list of reports starts empty and holds just the
    // choice made by the click.
    dropdown->onValueChanged.AddListener([&](int v) { seen.push_back(v); });

    dropdown->Show();
    ASSERT_TRUE(dropdown->IsExpanded());
    SceneObject* list = dropdown->list();
    EXPECT_EQ(list->Name(), "Dropdown List");
    EXPECT_TRUE(list->ActiveInHierarchy());
    // A copy placed under the template would stay invisible, because the template itself is
    // inactive.
    EXPECT_EQ(list->transform()->Parent(), tpl->Parent()) << "beside the template";
    EXPECT_FALSE(tpl->sceneObject()->ActiveSelf()) << "the template stays hidden";
    const std::vector<DropdownItem*> items = dropdown->items();
    ASSERT_EQ(items.size(), 3u);
    const char* texts[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->caption(), texts[i]);
        EXPECT_EQ(items[i]->index, i);
        // The row of the current value is marked when the list is built; here that is row 1.
        EXPECT_EQ(items[i]->isOn, i == 1);
        EXPECT_EQ(items[i]->dropdown(), dropdown);
        EXPECT_TRUE(items[i]->sceneObject()->ActiveInHierarchy());
        EXPECT_TRUE(items[i]->transform()->IsChildOf(list->transform()));
        auto* rt = dynamic_cast<RectTransform*>(items[i]->transform());
        // The first row keeps the template row's place at 40, and each further one sits a row
        // height of 20 lower: 40, 20, 0.
        EXPECT_NEAR(rt->AnchoredPosition().y, 40.0f - 20.0f * i, kEps) << "one row apart";
    }
    EXPECT_EQ(items[0]->sceneObject()->Name(), "Item 0: one");

    dropdown->Show();  // already open
    // The same object as before: a second Show neither rebuilds the list nor puts another on top
    // of it.
    EXPECT_EQ(dropdown->list(), list);

    PointerEventData click;
    // The click goes to the row, which passes its index on to the dropdown. That sets the value,
    // reports it and closes the list in one call.
    items[2]->OnPointerClick(click);
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(dropdown->caption(), "three");
    EXPECT_EQ(seen, (std::vector<int>{2}));
    EXPECT_FALSE(dropdown->IsExpanded());
    // The rows count as gone at once, while the list object itself may last until the frame below.
    EXPECT_TRUE(dropdown->items().empty());
    Frames(1);

    dropdown->OnPointerClick(click);  // a click on the dropdown opens it
    ASSERT_TRUE(dropdown->IsExpanded());
    // A Ref turns false when its object is destroyed. A plain pointer would be left dangling after
    // Hide and could not be tested.
    Ref<SceneObject> open(dropdown->list());
    dropdown->Hide();
    EXPECT_FALSE(dropdown->IsExpanded());
    // Hide closes the list at once for the caller, and the object is checked for after a frame, so
    // its destruction may be put off until then.
    Frames(1);
    EXPECT_FALSE(open) << "the list is gone";
}

// Three reasons for Show to refuse: not interactable, no row in the template, and no template.
// Each leaves the dropdown closed without an exception, and the last two write to the log.
TEST_F(DropdownTest, ShowNeedsATemplateWithAnItemAndAnInteractableDropdown) {
    dropdown->AddOptions(std::vector<std::string>{"x"});
    dropdown->SetInteractable(false);
    dropdown->Show();
    EXPECT_FALSE(dropdown->IsExpanded());
    dropdown->SetInteractable(true);

    DestroyImmediate(itemRect->sceneObject());
    dropdown->Show();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_TRUE(log.Contains("the template has no DropdownItem"));

    dropdown->SetTemplate(nullptr);
    dropdown->Show();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_TRUE(log.Contains("no template"));
}

TEST_F(DropdownTest, DisablingTheDropdownClosesItsList) {
    dropdown->AddOptions(std::vector<std::string>{"x", "y"});
    dropdown->Show();
    ASSERT_TRUE(dropdown->IsExpanded());
    // Without this a list would stay on screen with no working dropdown behind it to take the
    // choice.
    dropdown->SetEnabled(false);
    EXPECT_FALSE(dropdown->IsExpanded());
}

// Regression: components without frame calls never got OnDestroy, so a destroyed canvas kept
// its frame hooks (pointing at freed memory) and widgets kept their callbacks.
struct QuietRecorder : Component {
    RK_COMPONENT(QuietRecorder)
    QuietRecorder() { SetNoFrameCalls(); }
    // Points at a counter in the test body, because the component is gone by the time the result
    // is read. It has to be set before the object is destroyed, as OnDestroy uses it without a
    // null check.
    int* destroyed = nullptr;
    void OnDestroy() override { ++*destroyed; }
};

TEST_F(WidgetTest, ComponentsWithoutFrameCallsStillGetOnDestroy) {
    int destroyed = 0;
    SceneObject* o = SceneObject::Create("quiet", root(), true);
    o->AddComponent<QuietRecorder>()->destroyed = &destroyed;
    DestroyImmediate(o);
    // Exactly one call: a second one would be as wrong as none, since OnDestroy is where
    // components release what they hold.
    EXPECT_EQ(destroyed, 1);
    DestroyImmediate(canvasObject);
    // The fixture's pointer is cleared, so nothing can reach the destroyed canvas through root.
    canvasObject = nullptr;
    // A hook left behind by the canvas would run in these frames on an object that no longer
    // exists.
    Frames(2);  // the canvas's hooks are gone with it
}

}  // namespace
}  // namespace rk::engine::test
