#pragma once
// Colliders and bodies for contacts (no dynamics): 2-D boxes and circles, 3-D boxes and spheres.
// A collider takes part while it is enabled on an active object; its body is the enabled
// Rigidbody2D / Rigidbody on its own object or the nearest parent. Contacts need a body on at
// least one side. Owned by their SceneObject like any component; main thread only.
#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/physics/Shapes.h"

namespace rk::engine {

class PhysicsWorld;
class SceneObject;
class Transform;

// What the two dimensions share: membership in the world and the trigger flag.
class ColliderBase : public Component {
public:
    // A trigger reports overlaps (OnTrigger*) and never collisions.
    bool isTrigger = false;

    // Placed in the world: enabled, on an active object, not being destroyed.
    bool InWorld() const { return m_slot >= 0; }
    // The shape in world space as the contact and ray tests see it (offset, rotation and the
    // object's scale applied).
    virtual physics::Shape WorldShape() const = 0;

protected:
    ColliderBase() = default;
    ColliderBase(const ColliderBase& other) : Component(other), isTrigger(other.isTrigger) {}

    void OnEnable() override;
    void OnDisable() override;

    virtual bool Is2D() const = 0;

private:
    friend class PhysicsWorld;
    int m_slot = -1;        // index in the world's list of its dimension
    uint32_t m_serial = 0;  // new on every entry into the world
};

class Rigidbody2D;
class Rigidbody;

// ---- 2-D ----------------------------------------------------------------------------------

class Collider2D : public ColliderBase {
public:
    // In the object's local space, before its scale.
    Vector2 offset;

    // The enabled body this collider belongs to, or null.
    Rigidbody2D* attachedRigidbody() const;

protected:
    bool Is2D() const override { return true; }
};

class BoxCollider2D : public Collider2D {
    RK_COMPONENT(BoxCollider2D)
    Vector2 size{1.0f, 1.0f};
    physics::Shape WorldShape() const override;
};

class CircleCollider2D : public Collider2D {
    RK_COMPONENT(CircleCollider2D)
    float radius = 0.5f;  // scaled by the larger of the object's x and y scale
    physics::Shape WorldShape() const override;
};

// A body only marks which colliders move together and may report contacts; nothing is simulated.
class Rigidbody2D : public Component {
    RK_COMPONENT(Rigidbody2D)
    // Two kinematic bodies, or a kinematic body and a collider without one, report no
    // collisions (triggers still fire).
    bool isKinematic = false;
};

// ---- 3-D ----------------------------------------------------------------------------------

class Collider : public ColliderBase {
public:
    Rigidbody* attachedRigidbody() const;

protected:
    bool Is2D() const override { return false; }
};

class BoxCollider : public Collider {
    RK_COMPONENT(BoxCollider)
    Vector3 center;
    Vector3 size{1.0f, 1.0f, 1.0f};
    physics::Shape WorldShape() const override;
};

class SphereCollider : public Collider {
    RK_COMPONENT(SphereCollider)
    Vector3 center;
    float radius = 0.5f;  // scaled by the largest of the object's scale components
    physics::Shape WorldShape() const override;
};

class Rigidbody : public Component {
    RK_COMPONENT(Rigidbody)
    bool isKinematic = false;
};

// ---- what a collision message carries (valid for the duration of the call) -----------------

// Seen from the receiver: collider / rigidbody / sceneObject are the other party's,
// otherCollider / otherRigidbody the receiver's own.
struct Collision2D {
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    Rigidbody2D* otherRigidbody = nullptr;
    // The other body's object, or the other collider's when it has no body.
    SceneObject* sceneObject = nullptr;
    Transform* transform() const;
};

struct Collision {
    Collider* collider = nullptr;
    Collider* otherCollider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Rigidbody* otherRigidbody = nullptr;
    SceneObject* sceneObject = nullptr;
    Transform* transform() const;
};

// Registers the collider and body types by name (AddComponent("BoxCollider") and the like).
void RegisterPhysicsComponentTypes();

}  // namespace rk::engine
