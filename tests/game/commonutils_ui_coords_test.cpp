// The common utilities' UI helpers: screen and world points as canvas-local points (screen
// overlay and through a camera), and colouring a hierarchy of graphics.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/CommonUtils.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

using engine::Camera;
using engine::Color;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

class CommonUtilsUiPointsTest : public ::testing::Test {
protected:
    CommonUtilsUiPointsTest() {
        engine.GetScreen().SetResolution(1280, 720);
        root = SceneObject::Create("canvas", nullptr, true);
        canvas = root->AddComponent<engine::Canvas>();
        canvas->RebuildGraphics();  // the root rect now covers the screen
    }
    static RectTransform* Rect(SceneObject* o) {
        return dynamic_cast<RectTransform*>(o->transform());
    }
    // A 200 x 100 rect whose pivot (its centre) sits at screen pixel (300, 200).
    RectTransform* Child() {
        auto* o = SceneObject::Create("child", root->transform(), true);
        RectTransform* rt = Rect(o);
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetSizeDelta({200, 100});
        rt->SetAnchoredPosition({300, 200});
        return rt;
    }
    // Orthographic, at z = -10 looking along +z: 10 world units cover the screen's height.
    Camera* OrthoCamera() {
        auto* o = SceneObject::Create("camera");
        o->transform()->SetPosition({0, 0, -10});
        auto* cam = o->AddComponent<Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 5;
        return cam;
    }
    void PointerAt(Vector2 p) {
        engine.GetInput().QueuePointer(p);
        engine.GetInput().ApplyQueued();
    }

    test::LogCapture log;
    engine::Engine engine;
    SceneObject* root = nullptr;
    engine::Canvas* canvas = nullptr;
};

void ExpectPoint(Vector2 actual, Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(CommonUtilsUiPointsTest, PointerOnTheOverlayBecomesARectLocalPoint) {
    RectTransform* rt = Child();
    PointerAt({310, 180});
    ExpectPoint(CommonUtils::ScreenPosToUGUIPosition(rt, nullptr), {10, -20});
    PointerAt({0, 0});
    ExpectPoint(CommonUtils::ScreenPosToUGUIPosition(rt, nullptr), {-300, -200});
    EXPECT_THROW(
        CommonUtils::ScreenPosToUGUIPosition(static_cast<RectTransform*>(nullptr), nullptr),
        std::invalid_argument);
}

TEST_F(CommonUtilsUiPointsTest, PointerThroughACameraMeetsTheRectsPlane) {
    Camera* cam = OrthoCamera();
    auto* o = SceneObject::Create("world rect", nullptr, true);
    RectTransform* rt = Rect(o);
    rt->SetSizeDelta({4, 2});
    rt->SetPosition({1, 0, 0});
    // The top right corner of the screen is (5 * 16 / 9, 5) in the world.
    PointerAt({1280, 720});
    ExpectPoint(CommonUtils::ScreenPosToUGUIPosition(rt, cam), {5.0f * 16 / 9 - 1, 5});
    PointerAt({640, 360});
    ExpectPoint(CommonUtils::ScreenPosToUGUIPosition(rt, cam), {-1, 0});
}

TEST_F(CommonUtilsUiPointsTest, ARectSeenEdgeOnGivesZero) {
    RectTransform* rt = Child();
    rt->SetLocalEulerAngles({0, 90, 0});
    PointerAt({310, 180});
    ExpectPoint(CommonUtils::ScreenPosToUGUIPosition(rt, nullptr), {0, 0});
}

TEST_F(CommonUtilsUiPointsTest, CanvasFormIgnoresTheCameraArgumentOnTheOverlay) {
    Camera* cam = OrthoCamera();
    // The overlay canvas's rect is centred on the screen.
    ExpectPoint(CommonUtils::ScreenPosToUGUIPosition(canvas, Vector2{700, 400}, cam), {60, 40});
    ExpectPoint(CommonUtils::ScreenPosToUGUIPosition(canvas, Vector2{0, 0}, nullptr), {-640, -360});
    EXPECT_THROW(CommonUtils::ScreenPosToUGUIPosition(nullptr, Vector2{0, 0}, nullptr),
                 std::invalid_argument);
}

TEST_F(CommonUtilsUiPointsTest, CanvasFormSeesACameraCanvasThroughItsOwnCamera) {
    Camera* cam = OrthoCamera();
    canvas->renderMode = engine::Canvas::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    canvas->planeDistance = 10;
    canvas->RebuildGraphics();  // the root rect now fills the camera's view at z = 0
    // One canvas unit is one of the camera's pixels, so the answers match the overlay's; read
    // as an overlay the small world rect would give far other numbers.
    ExpectPoint(CommonUtils::ScreenPosToUGUIPosition(canvas, Vector2{700, 400}, nullptr), {60, 40});
    ExpectPoint(CommonUtils::WorldToUGUIPosition(canvas, cam, {1, 0.5f, 0}), {72, 36});
}

TEST_F(CommonUtilsUiPointsTest, WorldPointsAreProjectedByTheGivenCameraOrTheMainOne) {
    Camera* cam = OrthoCamera();
    // World (1, 0.5) shows at screen (640 + 72, 360 + 36): 72 pixels per world unit.
    ExpectPoint(CommonUtils::WorldToUGUIPosition(canvas, cam, {1, 0.5f, 0}), {72, 36});
    // No camera and no main camera: the world point is taken as a screen point.
    ExpectPoint(CommonUtils::WorldToUGUIPosition(canvas, nullptr, {640, 360, 0}), {0, 0});
    cam->isMain = true;
    ExpectPoint(CommonUtils::WorldToUGUIPosition(canvas, nullptr, {-1, 0, 0}), {-72, 0});
}

TEST_F(CommonUtilsUiPointsTest, ColourReachesEveryGraphicBelowDepthFirst) {
    auto* a = SceneObject::Create("a", root->transform(), true);
    auto* imageA = a->AddComponent<engine::Image>();
    auto* plain = SceneObject::Create("plain", a->transform(), true);  // no graphic of its own
    auto* deep = SceneObject::Create("deep", plain->transform(), true);
    auto* raw = deep->AddComponent<engine::RawImage>();
    deep->SetActive(false);  // inactive ones are coloured too
    auto* other = SceneObject::Create("other", root->transform(), true);
    auto* untouched = other->AddComponent<engine::Image>();

    const Color red{1, 0, 0, 1};
    CommonUtils::SetGraphicColorWithChildren(a, red);
    EXPECT_EQ(imageA->color(), red);
    EXPECT_EQ(raw->color(), red);
    EXPECT_EQ(untouched->color(), Color::White());
    CommonUtils::SetGraphicColorWithChildren(nullptr, red);  // nothing, no crash
}

}  // namespace
}  // namespace rk
