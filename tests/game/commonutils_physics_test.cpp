// MousePhysicsHit: the ray from a camera through the pointer into the 3-D physics scene.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Engine.h"
#include "engine/physics/Colliders.h"
#include "engine/render/Camera.h"
#include "game/CommonUtils.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

using engine::SceneObject;
using engine::Vector3;

class MousePhysicsHitTest : public ::testing::Test {
protected:
    MousePhysicsHitTest() {
        // With a 400 x 200 screen the centre is pixel (200, 100), and a ray through it runs
        // straight along the camera's +z axis.
        engine.GetScreen().SetResolution(400, 200);
        camera = SceneObject::Create("camera")->AddComponent<engine::Camera>();
    }
    void PointAt(float x, float y) {
        // The pointer is only queued here; the frame that follows applies it, so a hit test made
        // before that frame would still use the old position.
        engine.GetInput().QueuePointer({x, y});
        engine.Frame();
    }
    engine::BoxCollider* Box(const char* name, Vector3 at, int layer = 0) {
        SceneObject* o = SceneObject::Create(name);
        o->transform()->SetPosition(at);
        o->SetLayer(layer);
        return o->AddComponent<engine::BoxCollider>();
    }

    rk::test::LogCapture log;
    engine::Engine engine;
    engine::Camera* camera = nullptr;
};

TEST_F(MousePhysicsHitTest, HitsWhatIsUnderThePointer) {
    engine::BoxCollider* centre = Box("centre", {0, 0, 10});
    Box("behind", {0, 0, 20});
    PointAt(200, 100);
    const engine::RaycastHit hit = CommonUtils::MousePhysicsHit(camera);
    EXPECT_EQ(hit.collider(), centre);
    EXPECT_EQ(hit.sceneObject()->Name(), "centre");
    // The unit box centred at z = 10 has its near face at 9.5. The ray starts on the near clip
    // plane and not at the camera, so that distance is taken off. The normal of -1 in z points
    // back at the camera.
    EXPECT_NEAR(hit.distance, 9.5f - camera->nearClipPlane, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
}

TEST_F(MousePhysicsHitTest, NothingUnderThePointerGivesAnEmptyRecord) {
    Box("centre", {0, 0, 10});
    PointAt(5, 5);
    // A miss is reported by an empty record with null pointers and distance 0, so callers must
    // check the collider before they trust the distance.
    const engine::RaycastHit hit = CommonUtils::MousePhysicsHit(camera);
    EXPECT_EQ(hit.collider(), nullptr);
    EXPECT_EQ(hit.sceneObject(), nullptr);
    EXPECT_EQ(hit.distance, 0.0f);
}

TEST_F(MousePhysicsHitTest, IgnoreRaycastLayerIsNotHit) {
    // The ignored box stands at z = 5, in front of the one at z = 10, so only the layer filter can
    // make the farther box the answer.
    Box("ignored", {0, 0, 5}, engine::Layers::kIgnoreRaycast);
    engine::BoxCollider* seen = Box("seen", {0, 0, 10});
    PointAt(200, 100);
    EXPECT_EQ(CommonUtils::MousePhysicsHit(camera).collider(), seen);
}

TEST_F(MousePhysicsHitTest, NullCameraIsAnError) {
    EXPECT_THROW(CommonUtils::MousePhysicsHit(nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace rk
