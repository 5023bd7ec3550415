// The 3-D ray cast: nearest hit, layer mask, maximum distance, rays from inside a shape, the hit
// record's point and normal, triggers, and a ray through a screen point of a camera.
#include "engine/render/Camera.h"
#include "physics_fixture.h"
#include "vector_expect.h"

namespace rk::engine::test {
namespace {

// Objects made here carry no contact log, and no test runs a step. The casts must therefore see
// colliders as they stand, including moves and changes made just before.
class PhysicsRaycast : public PhysicsTest {
protected:
    BoxCollider* Box(const std::string& name, Vector3 at, int layer = 0) {
        SceneObject* o = SceneObject::Create(name);
        o->transform()->SetPosition(at);
        o->SetLayer(layer);
        return o->AddComponent<BoxCollider>();
    }
    SphereCollider* Ball(const std::string& name, Vector3 at, float radius) {
        SceneObject* o = SceneObject::Create(name);
        o->transform()->SetPosition(at);
        auto* s = o->AddComponent<SphereCollider>();
        s->radius = radius;
        return s;
    }
    std::string Cast(Vector3 origin, Vector3 dir, float maxDistance = kInf,
                     int mask = PhysicsWorld::kDefaultRaycastLayers) {
        RaycastHit hit;
        // A miss must also leave the hit record without a collider, so each missing cast checks
        // that too.
        if (!World().Raycast(origin, dir, hit, maxDistance, mask)) {
            EXPECT_EQ(hit.collider(), nullptr);
            return "miss";
        }
        return hit.sceneObject()->Name();
    }
    static constexpr float kInf = std::numeric_limits<float>::infinity();
};

// The far box is created first, so the order of creation can't pass for nearness. Going forward
// the front faces are at 9.5 and 4.5; coming back from 20, the far box's face at 10.5 is met
// first. The box beside spans x 2.5..3.5 and is missed.
TEST_F(PhysicsRaycast, TheNearestColliderIsHit) {
    Box("Far", {0, 0, 10});
    Box("Near", {0, 0, 5});
    Box("Beside", {3, 0, 2});
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}), "Near");
    EXPECT_EQ(Cast({0, 0, 20}, {0, 0, -1}), "Far");
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, -1}), "miss");
}

TEST_F(PhysicsRaycast, HitRecordHoldsPointNormalDistanceAndObject) {
    BoxCollider* box = Box("Box", {0, 0, 5});
    box->size = {2, 2, 2};
    RaycastHit hit;
    // The box's front face is at z = 5 - 1 = 4. The distance must come out as 4 in world units,
    // and not as 2, the multiple of the given direction.
    ASSERT_TRUE(World().Raycast({0.5f, 0.25f, 0}, {0, 0, 2}, hit));  // direction not unit
    EXPECT_EQ(hit.collider(), box);
    EXPECT_EQ(hit.transform(), box->transform());
    EXPECT_EQ(hit.rigidbody(), nullptr);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-5f);
    ExpectNear(hit.point, {0.5f, 0.25f, 4.0f});
    ExpectNear(hit.normal, {0, 0, -1});

    SphereCollider* ball = Ball("Ball", {0, 10, 0}, 1.0f);
    // The body is added after the collider and must still be found through the hit.
    Rigidbody* body = ball->sceneObject()->AddComponent<Rigidbody>();
    ASSERT_TRUE(World().Raycast({0, 0, 0}, {0, 1, 0}, hit));
    EXPECT_EQ(hit.collider(), ball);
    EXPECT_EQ(hit.rigidbody(), body);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-5f);
    ExpectNear(hit.normal, {0, -1, 0});
}

TEST_F(PhysicsRaycast, TurnedBoxGivesItsFaceNormal) {
    BoxCollider* box = Box("Box", {0, 0, 5});
    box->transform()->SetEulerAngles({0, 45, 0});
    RaycastHit hit;
    ASSERT_TRUE(World().Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 5.0f - std::sqrt(2.0f) / 2.0f, 1e-4f);  // onto the edge
    // The ray meets the edge between two faces, so either face's normal is right. Both have the
    // same z, and only that is checked.
    EXPECT_NEAR(hit.normal.z, -std::sqrt(2.0f) / 2.0f, 1e-4f);
}

TEST_F(PhysicsRaycast, MaximumDistanceIsInclusive) {
    Box("Box", {0, 0, 5});  // front face at 4.5
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}, 4.5f), "Box");
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}, 4.49f), "miss");
    // A negative limit matches nothing, and a limit of 0 reaches only surfaces at the origin
    // itself.
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}, -1.0f), "miss");
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}, 0.0f), "miss");
}

TEST_F(PhysicsRaycast, LayerMaskSelectsLayers) {
    Box("OnEight", {0, 0, 3}, 8);
    Box("OnIgnore", {0, 0, 2}, Layers::kIgnoreRaycast);
    Box("OnNine", {0, 0, 6}, 9);
    // The default mask leaves "Ignore Raycast" out.
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}), "OnEight");
    // With all layers allowed, the box at z = 2 is nearest. The default mask passes over it to the
    // one at 3.
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}, kInf, PhysicsWorld::kAllLayers), "OnIgnore");
    // Each layer is one bit of the mask, so 1 << 9 picks layer 9 alone and the ray goes through
    // both nearer boxes.
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}, kInf, 1 << 9), "OnNine");
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}, kInf, 1 << 10), "miss");
}

TEST_F(PhysicsRaycast, ARayFromInsideAShapeHitsTheNextOne) {
    Ball("Around", {0, 0, 0}, 2.0f);
    // This box spans z 0.4..0.6 within the ball. The first ray starts inside the ball only, which
    // is therefore skipped, and meets the box.
    Box("Inside", {0, 0, 0.5f})->size = {0.2f, 0.2f, 0.2f};
    Box("Ahead", {0, 0, 5});
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}), "Inside");
    EXPECT_EQ(Cast({0, 0, 0.5f}, {0, 0, 1}), "Ahead");  // inside both the ball and the box
    // From the surface going in is a hit at distance 0.
    RaycastHit hit;
    ASSERT_TRUE(World().Raycast({0, 0, -2}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.sceneObject()->Name(), "Around");
    EXPECT_NEAR(hit.distance, 0.0f, 1e-6f);
}

TEST_F(PhysicsRaycast, TriggersAreHitUnlessQueriesSkipThem) {
    Box("Trigger", {0, 0, 2})->isTrigger = true;
    Box("Solid", {0, 0, 4});
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}), "Trigger");
    // The switch belongs to the world and affects the queries that follow. Each test has its own
    // engine, so it needs no resetting.
    World().queriesHitTriggers = false;
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}), "Solid");
}

TEST_F(PhysicsRaycast, DisabledCollidersAndTwoDimensionalOnesAreNotHit) {
    BoxCollider* box = Box("Box", {0, 0, 2});
    SceneObject* flat = SceneObject::Create("Flat");
    // The flat collider lies right at the ray's origin, so it would be the first candidate if 3-D
    // casts looked at 2-D shapes.
    flat->AddComponent<BoxCollider2D>()->size = {10, 10};
    box->SetEnabled(false);
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}), "miss");
    box->SetEnabled(true);
    EXPECT_EQ(Cast({0, 0, 0}, {0, 0, 1}), "Box");
}

TEST_F(PhysicsRaycast, ZeroDirectionHitsNothing) {
    // The ray's origin is outside the box, and a zero vector gives it no way to travel, so the
    // result is a miss.
    Box("Box", {0, 0, 0});
    EXPECT_EQ(Cast({0, 0, -3}, {0, 0, 0}), "miss");
}

TEST_F(PhysicsRaycast, ARayThroughAScreenPointOfACamera) {
    engine.GetScreen().SetResolution(200, 100);
    SceneObject* cam = SceneObject::Create("Camera");
    Camera* camera = cam->AddComponent<Camera>();
    Box("Centre", {0, 0, 10});
    Box("Right", {4, 0, 10});
    RaycastHit hit;
    // The middle of a 200 by 100 screen looks straight ahead along z.
    ASSERT_TRUE(World().Raycast(camera->ScreenPointToRay({100, 50, 0}), hit));
    EXPECT_EQ(hit.sceneObject()->Name(), "Centre");
    // Right: the point on the screen where (4, 0, 9.5) shows.
    const Vector3 s = camera->WorldToScreenPoint({4, 0, 9.5f});
    // Projecting the centre of the box's front face and casting back through that pixel must
    // return to the same box. This checks the two camera conversions against each other.
    ASSERT_TRUE(World().Raycast(camera->ScreenPointToRay({s.x, s.y, 0}), hit));
    EXPECT_EQ(hit.sceneObject()->Name(), "Right");
    EXPECT_FALSE(World().Raycast(camera->ScreenPointToRay({199, 99, 0}), hit));
}

}  // namespace
}  // namespace rk::engine::test
