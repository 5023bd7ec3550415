/*
 * Turns each collider's local settings and its object's transform into a world-space shape, and
 * finds the body a collider belongs to. Enabling a collider enters it in the engine's physics
 * world and disabling takes it out; in between, the world asks for shape and body afresh on each
 * step. Neither answer is stored here, so a moved object or a switched-off body counts from the
 * next step.
 */
#include "engine/physics/Colliders.h"

#include <algorithm>
#include <cmath>

#include "engine/ComponentCast.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/physics/PhysicsWorld.h"

namespace rk::engine {

namespace {

// Every step asks this of every collider: the cached cast keeps it cheap.
template <class Body>
Body* FindBody(const Component& c) {
    // Starts at the collider's own object and climbs, so the nearest enabled body wins; a disabled
    // one is passed over and the search goes on upwards.
    for (Transform* t = c.transform(); t; t = t->Parent()) {
        const SceneObject* o = t->sceneObject();
        for (size_t i = 0; i < o->ComponentCount(); ++i) {
            Body* body = CachedCast<Body>(o->ComponentAt(i));
            if (body && body->IsActiveAndEnabled()) return body;
        }
    }
    return nullptr;
}

float MaxAbs(float a, float b) {
    return std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

void ColliderBase::OnEnable() {
    Engine::Current().GetPhysics().Add(this);
}

void ColliderBase::OnDisable() {
    // During shutdown the engine may already be gone, and then there is no world to leave.
    if (Engine::Exists()) Engine::Current().GetPhysics().Remove(this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    return FindBody<Rigidbody2D>(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    return FindBody<Rigidbody>(*this);
}

physics::Shape BoxCollider2D::WorldShape() const {
    const Transform* t = transform();
    const Vector3 scale = t->LossyScale();
    // A size of 2 under a scale of 3 gives a half extent of 2 * 3 * 0.5 = 3.
    const Vector3 half(size.x * scale.x * 0.5f, size.y * scale.y * 0.5f, 0.0f);
    return physics::MakeBox(t->TransformPoint(Vector3(offset.x, offset.y, 0.0f)), t->Rotation(),
                            half, true);
}

physics::Shape CircleCollider2D::WorldShape() const {
    const Transform* t = transform();
    // The circle stays round under uneven scale: radius 0.5 at scale (2, -3) becomes 0.5 * 3 =
    // 1.5.
    const Vector3 scale = t->LossyScale();
    return physics::MakeRound(t->TransformPoint(Vector3(offset.x, offset.y, 0.0f)),
                              radius * MaxAbs(scale.x, scale.y), true);
}

physics::Shape BoxCollider::WorldShape() const {
    const Transform* t = transform();
    const Vector3 half = Vector3::Scale(size, t->LossyScale()) * 0.5f;
    return physics::MakeBox(t->TransformPoint(center), t->Rotation(), half, false);
}

physics::Shape SphereCollider::WorldShape() const {
    const Transform* t = transform();
    const Vector3 scale = t->LossyScale();
    return physics::MakeRound(t->TransformPoint(center),
                              radius * std::max(MaxAbs(scale.x, scale.y), std::fabs(scale.z)),
                              false);
}

Transform* Collision2D::transform() const {
    return sceneObject ? sceneObject->transform() : nullptr;
}

Transform* Collision::transform() const {
    return sceneObject ? sceneObject->transform() : nullptr;
}

// Concrete types only: the collider bases leave WorldShape pure and cannot be instantiated.
void RegisterPhysicsComponentTypes() {
    RegisterEngineComponentType<BoxCollider2D>("BoxCollider2D");
    RegisterEngineComponentType<CircleCollider2D>("CircleCollider2D");
    RegisterEngineComponentType<Rigidbody2D>("Rigidbody2D");
    RegisterEngineComponentType<BoxCollider>("BoxCollider");
    RegisterEngineComponentType<SphereCollider>("SphereCollider");
    RegisterEngineComponentType<Rigidbody>("Rigidbody");
}

}  // namespace rk::engine
