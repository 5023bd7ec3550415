// UISlider: its press and release only call the scripts' callbacks, and drags still move it.
#include "ui/UISlider.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/RectTransformUtil.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

using engine::PointerEventData;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;

// Drives a UISlider through the same pointer methods an event system would call, and checks what
// reaches the scripts' callbacks and what reaches the value. SetUp builds a 200 wide slider body,
// a slide area stretched over it and a handle inside that area, then gives the handle to the
// slider. At() makes an event at a world x on the slider's centre line, so x divided by 200 is the
// value expected from a drag. The tests cover calling, clearing, failing and releasing the
// callbacks.
class UISliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        body = Rect(SceneObject::Create("Slider", nullptr, true));
        body->SetSizeDelta({200, 20});
        body->SetLocalPosition({100, 10, 0});  // spans x 0..200 in the world
        slider = body->sceneObject()->AddComponent<UISlider>();
        area = Rect(SceneObject::Create("Handle Slide Area", body, true));
        area->SetAnchorMin({0, 0});
        area->SetAnchorMax({1, 1});
        area->SetSizeDelta({0, 0});
        handle = Rect(SceneObject::Create("Handle", area, true));
        handle->SetSizeDelta({20, 0});
        slider->SetHandleRect(handle);
    }
    static RectTransform* Rect(SceneObject* o) {
        return dynamic_cast<RectTransform*>(o->transform());
    }
    PointerEventData At(float x) {
        PointerEventData d;
        d.position = Vector2(x, 10);
        return d;
    }

    test::LogCapture log;
    // Declared after log, so the engine is built while the capture exists and is destroyed before
    // it.
    engine::Engine engine{[] {
        engine::Engine::Options o;
        o.virtualClock = true;
        return o;
    }()};
    RectTransform* body = nullptr;
    RectTransform* area = nullptr;
    RectTransform* handle = nullptr;
    UISlider* slider = nullptr;
};

TEST_F(UISliderTest, PressAndReleaseOnlyCallTheCallbacks) {
    int downs = 0, ups = 0;
    slider->SetOnPointerDownCallBack([&] { ++downs; });
    slider->SetOnPointerUpCallBack([&] { ++ups; });
    PointerEventData d = At(150);
    slider->OnPointerDown(d);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(slider->value(), 0.0f) << "the slider's own press handling did not run";
    EXPECT_FALSE(slider->isPointerDown());
    slider->OnPointerUp(d);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(downs, 1);

    // No press is recorded at this point, as isPointerDown() was false above, yet the drag must
    // still work. The area spans x 0..200, so x = 150 gives 150 / 200 = 0.75.
    slider->OnDrag(d);
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f) << "a drag still moves the value";
}

TEST_F(UISliderTest, WithoutCallbacksAPressDoesNothing) {
    PointerEventData d = At(150);
    slider->OnPointerDown(d);
    slider->OnPointerUp(d);
    EXPECT_EQ(slider->value(), 0.0f);
}

TEST_F(UISliderTest, ClearEmptiesBothCallbacks) {
    int calls = 0;
    slider->SetOnPointerDownCallBack([&] { ++calls; });
    slider->SetOnPointerUpCallBack([&] { ++calls; });
    slider->Clear();
    EXPECT_FALSE(slider->OnPointerDownCallBack);
    EXPECT_FALSE(slider->OnPointerUpCallBack);
    PointerEventData d = At(50);
    slider->OnPointerDown(d);
    slider->OnPointerUp(d);
    EXPECT_EQ(calls, 0);
}

TEST_F(UISliderTest, AFailingCallbackIsLoggedUnderItsField) {
    slider->SetOnPointerDownCallBack([] { throw std::runtime_error("down broke"); });
    PointerEventData d = At(50);
    slider->OnPointerDown(d);
    // The exception must stay inside OnPointerDown: if it escaped, the test would fail before
    // reaching these checks.
    EXPECT_TRUE(log.Contains("UISlider.OnPointerDownCallBack"));
    EXPECT_TRUE(log.Contains("down broke"));
}

TEST_F(UISliderTest, DestroyingTheSliderReleasesItsCallbacks) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    slider->SetOnPointerDownCallBack([token] {});
    // Leaves the copy captured by the callback as the only owner, so watch expires exactly when
    // the slider lets go of the callback.
    token.reset();
    ASSERT_FALSE(watch.expired());
    engine::DestroyImmediate(slider);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace rk
