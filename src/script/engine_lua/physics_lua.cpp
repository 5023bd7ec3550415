// Contacts and ray casts as scripts see them: colliders and bodies are components (handles), the
// hit record is a value, Physics / Physics2D hold the ray cast and the layer matrices.
#include <limits>
#include <optional>

#include "engine/Engine.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "script/EngineSurface.h"
#include "script/ScriptBehaviour.h"

namespace rk::script {

using engine::BoxCollider;
using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider;
using engine::Collider2D;
using engine::PhysicsWorld;
using engine::RaycastHit;
using engine::Rigidbody;
using engine::Rigidbody2D;
using engine::SphereCollider;
using engine::Vector2;
using engine::Vector3;

namespace {

// Gives scripts ray casts, layer collision switches and the collider, body and contact classes.
// The physics world is fetched from the current engine on each call and never stored, so an engine
// must be current whenever a script uses these functions. Every Raycast overload ends in Cast,
// which fills in nothing itself but turns the world's yes-or-no answer and output record into a
// hit or nil. Physics and Physics2D share one world and differ in which layer matrix they reach.
// Base collider classes are registered ahead of the shapes that build on them.
PhysicsWorld& World() {
    return engine::Engine::Current().GetPhysics();
}

// Lua's form of the ray cast: the hit, or nil.
std::optional<RaycastHit> Cast(Vector3 origin, Vector3 direction, float maxDistance,
                               int layerMask) {
    // Filled by Raycast through a reference. It is returned only after a reported hit; a miss
    // gives nullopt, so a script never receives a record without a hit behind it.
    RaycastHit hit;
    if (!World().Raycast(origin, direction, hit, maxDistance, layerMask)) return std::nullopt;
    return hit;
}

// Stands in for a distance the script did not give. Every finite distance compares below it, so
// such a ray has no cut-off.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace

void RegisterEnginePhysics(Registry& reg) {
    // offset is registered on the base, so box and circle both get it from here and add only their
    // own dimensions.
    reg.Class<Collider2D>("Collider2D", ObjectKind::Handle)
        .Base<engine::Component>()
        .Field<bool>("isTrigger", &Collider2D::isTrigger)
        .Field("offset", &Collider2D::offset)
        .Property("attachedRigidbody", &Collider2D::attachedRigidbody);
    reg.Class<BoxCollider2D>("BoxCollider2D", ObjectKind::Handle)
        .Base<Collider2D>()
        .Field("size", &BoxCollider2D::size);
    reg.Class<CircleCollider2D>("CircleCollider2D", ObjectKind::Handle)
        .Base<Collider2D>()
        .Field("radius", &CircleCollider2D::radius);
    reg.Class<Rigidbody2D>("Rigidbody2D", ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("isKinematic", &Rigidbody2D::isKinematic);

    // Unlike the 2D base, this one has no position property: box and sphere each register their
    // own center. A script holding just a Collider can rely on isTrigger and attachedRigidbody.
    reg.Class<Collider>("Collider", ObjectKind::Handle)
        .Base<engine::Component>()
        .Field<bool>("isTrigger", &Collider::isTrigger)
        .Property("attachedRigidbody", &Collider::attachedRigidbody);
    reg.Class<BoxCollider>("BoxCollider", ObjectKind::Handle)
        .Base<Collider>()
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size);
    reg.Class<SphereCollider>("SphereCollider", ObjectKind::Handle)
        .Base<Collider>()
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
    reg.Class<Rigidbody>("Rigidbody", ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("isKinematic", &Rigidbody::isKinematic);

    // A read-only record: no property has a setter and no constructor is registered. point, normal
    // and distance are returned as copies of the stored values, while the collider, transform,
    // sceneObject and rigidbody are asked for through member functions each time.
    reg.Class<RaycastHit>("RaycastHit", ObjectKind::Value)
        .Property("collider", &RaycastHit::collider)
        .Property("point", [](const RaycastHit& h) { return h.point; })
        .Property("normal", [](const RaycastHit& h) { return h.normal; })
        .Property("distance", [](const RaycastHit& h) { return h.distance; })
        .Property("transform", &RaycastHit::transform)
        .Property("sceneObject", &RaycastHit::sceneObject)
        .Property("rigidbody", &RaycastHit::rigidbody);

    // The collision a ScriptBehaviour's table hears (weak references: a gone side reads nil).
    reg.Class<ScriptCollision2D>("Collision2D", ObjectKind::Value)
        .Property("collider", &ScriptCollision2D::collider)
        .Property("otherCollider", &ScriptCollision2D::otherCollider)
        .Property("rigidbody", &ScriptCollision2D::rigidbody)
        .Property("otherRigidbody", &ScriptCollision2D::otherRigidbody)
        .Property("sceneObject", &ScriptCollision2D::sceneObject)
        .Property("transform", &ScriptCollision2D::transform);
    // The 3D twin of Collision2D, with the same property names, so a script handler can read
    // either in the same way. A property added to one should be added to the other.
    reg.Class<ScriptCollision>("Collision", ObjectKind::Value)
        .Property("collider", &ScriptCollision::collider)
        .Property("otherCollider", &ScriptCollision::otherCollider)
        .Property("rigidbody", &ScriptCollision::rigidbody)
        .Property("otherRigidbody", &ScriptCollision::otherRigidbody)
        .Property("sceneObject", &ScriptCollision::sceneObject)
        .Property("transform", &ScriptCollision::transform);

    // The number of arguments alone does not pick a Raycast overload. Two arguments can be
    // (origin, direction) or (ray, maxDistance), and three can be (origin, direction, maxDistance)
    // or (ray, maxDistance, layerMask), so the argument types have to decide. Any new overload
    // must stay distinct by type from those of the same length. queriesHitTriggers is a setting of
    // the world, so a script that changes it changes it for all users of that world.
    reg.StaticClass("Physics")
        .Constant("DefaultRaycastLayers", PhysicsWorld::kDefaultRaycastLayers)
        .Constant("AllLayers", PhysicsWorld::kAllLayers)
        .StaticProperty(
            "queriesHitTriggers", [] { return World().queriesHitTriggers; },
            [](bool v) { World().queriesHitTriggers = v; })
        .Static("Raycast",
                [](Vector3 origin, Vector3 direction) {
                    // Leaving out the mask means the default layers. For other layers a script
                    // must also give a distance, as in Physics.Raycast(origin, direction,
                    // math.huge, Physics.AllLayers).
                    return Cast(origin, direction, kInfinity, PhysicsWorld::kDefaultRaycastLayers);
                },
                {"origin", "direction"})
        .Static("Raycast",
                [](Vector3 origin, Vector3 direction, float maxDistance) {
                    return Cast(origin, direction, maxDistance,
                                PhysicsWorld::kDefaultRaycastLayers);
                },
                {"origin", "direction", "maxDistance"})
        .Static("Raycast", &Cast, {"origin", "direction", "maxDistance", "layerMask"})
        .Static("Raycast",
                [](const engine::Ray& ray) {
                    // The ray is taken apart here so that both calling styles run through the same
                    // Cast with the same defaults.
                    return Cast(ray.origin, ray.direction, kInfinity,
                                PhysicsWorld::kDefaultRaycastLayers);
                },
                {"ray"})
        .Static("Raycast",
                [](const engine::Ray& ray, float maxDistance) {
                    return Cast(ray.origin, ray.direction, maxDistance,
                                PhysicsWorld::kDefaultRaycastLayers);
                },
                {"ray", "maxDistance"})
        .Static("Raycast",
                [](const engine::Ray& ray, float maxDistance, int layerMask) {
                    // The mask comes after the distance, so a lone number after the ray is read as
                    // the distance.
                    return Cast(ray.origin, ray.direction, maxDistance, layerMask);
                },
                {"ray", "maxDistance", "layerMask"})
        .Static("IgnoreLayerCollision",
                [](int layer1, int layer2, std::optional<bool> ignore) {
                    // Leaving out ignore means true: IgnoreLayerCollision(8, 9) makes the pair
                    // ignored, and IgnoreLayerCollision(8, 9, false) undoes it. The matrix belongs
                    // to the world, so the change outlasts the call.
                    World().Matrix3D().Ignore(layer1, layer2, ignore.value_or(true));
                },
                {"layer1", "layer2", "ignore"})
        .Static("GetIgnoreLayerCollision",
                [](int layer1, int layer2) { return World().Matrix3D().IsIgnored(layer1, layer2); },
                {"layer1", "layer2"});

    reg.StaticClass("Physics2D")
        .Static("IgnoreLayerCollision",
                [](int layer1, int layer2, std::optional<bool> ignore) {
                    // The 2D matrix is separate from the one behind Physics. Ignoring layers 8 and
                    // 9 here leaves the 3D entry for that pair unchanged, so a game that uses both
                    // kinds of collider has to make both calls.
                    World().Matrix2D().Ignore(layer1, layer2, ignore.value_or(true));
                },
                {"layer1", "layer2", "ignore"})
        .Static("GetIgnoreLayerCollision",
                [](int layer1, int layer2) { return World().Matrix2D().IsIgnored(layer1, layer2); },
                {"layer1", "layer2"});
}

}  // namespace rk::script
