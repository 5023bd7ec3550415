// Cameras (the list, the main one, conversions in both projections, rays) and the frame
// renderer (cameras clear by depth; a screenshot carries the GUI pass over the frame).
#include <cmath>

#include "engine/gui/ImmediateGui.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine_fixture.h"
#include "vector_expect.h"

namespace rk::engine::test {
namespace {

// Gives each camera test a screen of 200 by 100 pixels, so the expected pixel values can be worked
// out by hand, and clears the static screen target afterwards so that it does not carry over to
// the next test.
class CameraTest : public EngineTest {
protected:
    // The scene object holds the component, so the returned pointer is valid only until that
    // object is destroyed.
    Camera* MakeCamera(const char* name) {
        return SceneObject::Create(name)->AddComponent<Camera>();
    }
    void SetUp() override { engine.GetScreen().SetResolution(200, 100); }
    void TearDown() override { Graphics::SetScreenTarget(nullptr); }
};

TEST_F(CameraTest, TheListHoldsEnabledCamerasOnActiveObjects) {
    EXPECT_TRUE(Camera::allCameras().empty());
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = MakeCamera("A");
    Camera* b = MakeCamera("B");
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{a, b}));
    EXPECT_EQ(Camera::main(), nullptr) << "none is marked main";
    b->isMain = true;
    EXPECT_EQ(Camera::main(), b);
    // An inactive object takes its camera off the list even though the camera is enabled and still
    // marked main.
    b->sceneObject()->SetActive(false);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{a}));
    EXPECT_EQ(Camera::main(), nullptr);
    b->sceneObject()->SetActive(true);
    a->SetEnabled(false);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b}));
    // With a disabled and b destroyed, the list must be empty and hold no pointer to the destroyed
    // camera.
    DestroyImmediate(b->sceneObject());
    EXPECT_TRUE(Camera::allCameras().empty());
}

TEST_F(CameraTest, OrthographicConversionsRoundTrip) {
    Camera* c = MakeCamera("Ortho");
    c->orthographic = true;
    c->orthographicSize = 5;  // 10 units high over 100 px, 20 units wide over 200 px
    c->transform()->SetPosition({1, 2, -10});
    EXPECT_EQ(c->pixelWidth(), 200);
    EXPECT_EQ(c->pixelHeight(), 100);
    EXPECT_FLOAT_EQ(c->aspect(), 2.0f);
    ExpectNear(c->WorldToScreenPoint({1, 2, 0}), {100, 50, 10});
    // The point is 10 right of the camera, 5 above it and 15 ahead. Those are the half width and
    // half height of the view, so it lands on the top right corner; screen y grows upward and z is
    // the distance from the camera.
    ExpectNear(c->WorldToScreenPoint({11, 7, 5}), {200, 100, 15});
    ExpectNear(c->WorldToViewportPoint({-9, -3, 0}), {0, 0, 10});
    ExpectNear(c->ScreenToWorldPoint({0, 100, 10}), {-9, 7, 0});
    ExpectNear(c->ViewportToWorldPoint({0.5f, 0.5f, 1}), {1, 2, -9});
    const Ray r = c->ScreenPointToRay({150, 25, 0});
    ExpectNear(r.direction, {0, 0, 1});
    // At 10 pixels per unit, 50 pixels right of centre is 5 units and 25 below is 2.5, giving x =
    // 6 and y = -0.5. The ray starts on the near plane, not at the camera.
    ExpectNear(r.origin, {6, -0.5f, -10 + c->nearClipPlane});
}

TEST_F(CameraTest, PerspectiveConversionsFollowTheFieldOfView) {
    Camera* c = MakeCamera("Persp");
    c->fieldOfView = 90;                                       // half height = distance
    c->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // looking along +X
    // 4 units ahead, 4 up: the top edge, centred.
    ExpectNear(c->WorldToViewportPoint({4, 4, 0}), {0.5f, 1.0f, 4});
    ExpectNear(c->WorldToScreenPoint({4, 0, 0}), {100, 50, 4});
    ExpectNear(c->ScreenToWorldPoint({100, 100, 4}), {4, 4, 0});
    // With a half angle of 45 degrees, the ray through the middle of the top edge rises as fast as
    // it goes forward, so both parts are the square root of one half, and at the near plane its
    // height equals its distance.
    const Ray r = c->ViewportPointToRay({0.5f, 1.0f, 0});
    const float s = std::sqrt(0.5f);
    ExpectNear(r.direction, {s, s, 0});
    ExpectNear(r.GetPoint(0), {c->nearClipPlane, c->nearClipPlane, 0});
}

TEST_F(CameraTest, ViewportRectAndTargetTextureSetThePixelArea) {
    Camera* c = MakeCamera("Inset");
    c->rect = {0.5f, 0.0f, 0.5f, 0.5f};
    // The rect is a fraction of the screen measured from the bottom left: 0.5 * 200 = 100 for x
    // and width, 0.5 * 100 = 50 for the height.
    EXPECT_EQ(c->pixelRect(), Rect(100, 0, 100, 50));
    ExpectNear(c->ViewportToScreenPoint({0, 0, 1}), {100, 0, 1});
    ExpectNear(c->ScreenToViewportPoint({150, 25, 1}), {0.5f, 0.5f, 1});
    c->targetTexture = std::make_shared<RenderTexture>(64, 32);
    // With a target texture the same fractions apply to its 64 by 32 pixels instead of the screen.
    EXPECT_EQ(c->pixelRect(), Rect(32, 0, 32, 16));
    c->cullingMask = (1 << 5);
    EXPECT_TRUE(c->SeesLayer(5));
    EXPECT_FALSE(c->SeesLayer(0));
    // A layer number beyond the width of a 32-bit mask must simply be unseen; shifting a 32-bit
    // int by 40 would be undefined.
    EXPECT_FALSE(c->SeesLayer(40));
}

// Draws an opaque green box of 20 by 10 pixels in the GUI pass, giving the screenshot test a known
// colour to look for.
class Painter : public Component {
    RK_COMPONENT(Painter)
protected:
    void OnGUI() override {
        GuiStyle style;
        style.normal.background = SolidTexture(1, 1, 0, 255, 0, 255);
        Engine::Current().GetGui().Box({0, 0, 20, 10}, style);  // GUI origin: top left
    }
};

TEST_F(CameraTest, FramesAreDrawnOnRequestAndScreenshotsCarryTheGuiPass) {
    FrameRenderer renderer(engine);
    Camera* back = MakeCamera("Back");
    back->backgroundColor = {1, 0, 0, 1};
    back->depth = 2;
    Camera* first = MakeCamera("First");
    first->backgroundColor = {0, 0, 1, 1};
    first->rect = {0, 0, 0.25f, 0.5f};  // drawn first, then covered by the higher depth
    SceneObject::Create("GUI")->AddComponent<Painter>();

    Frames(1);
    // Frames can run without being drawn. Until a render is requested there is no image, and
    // saving a screenshot fails with a reason.
    EXPECT_EQ(renderer.Compose(), nullptr) << "no frame was asked for";
    std::string error;
    EXPECT_FALSE(renderer.SaveScreenshot("unused.png", &error));
    EXPECT_EQ(error, "no frame was drawn");

    engine.RequestRender();
    Frames(1);
    auto shot = renderer.Compose();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width(), 200);
    EXPECT_EQ(shot->height(), 100);
    // Image rows count from the top, unlike screen coordinates, so (5, 5) lies in the GUI box and
    // (5, 95) near the bottom of the frame.
    EXPECT_EQ(shot->GetPixel(5, 5), 0x00ff00ffu) << "the GUI box, top left";
    EXPECT_EQ(shot->GetPixel(5, 95), 0xff0000ffu) << "the deeper camera drew last";
    EXPECT_EQ(shot->GetPixel(150, 50), 0xff0000ffu);

    // Only the small camera is left, and it clears just its own 50 by 50 pixels at the bottom
    // left. Pixels right of x = 50 or above row 50 must be 0, with no red left from the previous
    // frame.
    back->SetEnabled(false);
    engine.RequestRender();
    Frames(1);
    shot = renderer.Compose();
    EXPECT_EQ(shot->GetPixel(5, 95), 0x0000ffffu) << "bottom-left quarter";
    EXPECT_EQ(shot->GetPixel(60, 95), 0u);
    EXPECT_EQ(shot->GetPixel(5, 40), 0u) << "above the viewport";
    rk::test::TempDir dir;
    EXPECT_TRUE(renderer.SaveScreenshot((dir.Path() / "shot.png").string(), &error)) << error;
}

}  // namespace
}  // namespace rk::engine::test
