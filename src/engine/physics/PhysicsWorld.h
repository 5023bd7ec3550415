#pragma once
// Contacts between colliders, found after every fixed step (FramePhase::Physics): a sweep over
// the colliders' bounds sorted on x, then the exact shape test; the touching pairs are compared
// with the previous step's to send enter / stay / exit, for triggers and collisions, 2-D and 3-D
// apart. Also the 3-D ray cast. One per Engine (Engine::GetPhysics()); main thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/Layers.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Shapes.h"

namespace rk::engine {

struct Ray;

// A ray cast's result. An empty record (no hit) has a null collider and distance 0.
struct RaycastHit {
    Ref<Collider> colliderRef;
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;

    Collider* collider() const { return colliderRef.Get(); }
    Transform* transform() const;
    SceneObject* sceneObject() const;
    Rigidbody* rigidbody() const;
};

// Which layers touch: a symmetric 32 x 32 matrix, everything touching by default.
class LayerMatrix {
public:
    LayerMatrix() { m_rows.fill(~0u); }
    // Throws std::invalid_argument for a layer outside 0..31.
    void Ignore(int a, int b, bool ignore = true);
    bool IsIgnored(int a, int b) const;
    bool Touch(int a, int b) const { return (m_rows[a] >> b) & 1u; }

private:
    std::array<uint32_t, Layers::kCount> m_rows;
};

class PhysicsWorld {
public:
    // Every layer but "Ignore Raycast".
    static constexpr int kDefaultRaycastLayers = ~(1 << Layers::kIgnoreRaycast);
    static constexpr int kAllLayers = ~0;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    LayerMatrix& Matrix2D() { return m_matrix[0]; }
    LayerMatrix& Matrix3D() { return m_matrix[1]; }
    // Whether ray casts see triggers.
    bool queriesHitTriggers = true;

    // Finds the touching pairs of both dimensions and sends the messages. The engine runs it
    // after each fixed step; tests and benches may call it directly.
    void Step();

    // The nearest collider the ray enters within maxDistance on a layer of layerMask. A ray
    // that starts inside a shape does not hit that shape. False (and an empty hit) otherwise,
    // also for a zero direction or a negative distance.
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(),
                 int layerMask = kDefaultRaycastLayers) const;
    bool Raycast(const Ray& ray, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(),
                 int layerMask = kDefaultRaycastLayers) const;

    // Colliders in the world of each dimension, and the touching pairs of the last step.
    size_t ColliderCount2D() const { return m_members[0].size(); }
    size_t ColliderCount3D() const { return m_members[1].size(); }
    struct Pair {
        ColliderBase* a;
        ColliderBase* b;
        bool trigger;
    };
    // The pairs in contact now (2-D or 3-D), each once.
    std::vector<Pair> Contacts(bool twoD) const;

private:
    friend class ColliderBase;

    enum class EventKind : uint8_t { Enter, Stay, Exit };
    struct Contact {
        uint64_t key;  // the two colliders' serials, lower first
        Ref<ColliderBase> a;
        Ref<ColliderBase> b;
        Ref<Component> bodyA;
        Ref<Component> bodyB;
        uint32_t serialA;
        uint32_t serialB;
        bool trigger;
    };
    struct Event {
        EventKind kind;
        Contact contact;
    };
    struct Proxy {
        physics::Shape shape;
        ColliderBase* collider;
        Component* body;  // null when the collider has none
        bool kinematic;
        bool trigger;
        uint8_t layer;
    };

    // The proxies' bounds apart and packed: the sweep reads little else.
    struct Bounds {
        float minX, maxX, minY, maxY, minZ, maxZ;
    };

    void Add(ColliderBase* c);
    void Remove(ColliderBase* c);
    void StepDimension(int dim);
    static bool Current(const Event& e);
    void Dispatch(int dim, std::vector<Event>& events);
    void Send(int dim, const Event& e, ColliderBase* self, ColliderBase* other);
    void MakeProxy(int dim, ColliderBase* c, Proxy& p) const;

    int m_hook = 0;
    uint32_t m_nextSerial = 1;
    LayerMatrix m_matrix[2];
    // Per dimension: members in x order of their bounds (kept nearly sorted between steps),
    // their proxies, the sorted contacts of the last step, and scratch lists.
    std::vector<ColliderBase*> m_members[2];
    std::vector<Proxy> m_proxies[2];
    std::vector<Bounds> m_bounds[2];
    std::vector<Contact> m_contacts[2];
    std::vector<Contact> m_found[2];
    std::vector<Event> m_events[2];
    bool m_holes[2] = {false, false};
    bool m_stepping = false;
};

}  // namespace rk::engine
