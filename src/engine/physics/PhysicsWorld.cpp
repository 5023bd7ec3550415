/*
 * Keeps the enabled colliders in two lists, 2-D under index 0 and 3-D under index 1, and turns
 * their overlaps into enter, stay and exit callbacks. A step snapshots the colliders into proxies,
 * sorts them by left edge, sweeps for overlapping pairs and merges these with the previous
 * contacts to get the events. Callbacks may disable or destroy colliders, so the new contacts are
 * in place before dispatch and events are re-checked as they are sent. Removing a collider sends
 * its exits at once instead of waiting for a step. Ray casts bypass the proxies and read the 3-D
 * colliders directly.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"

namespace rk::engine {

// ---- hit record and layer matrix -----------------------------------------------------------

Transform* RaycastHit::transform() const {
    Collider* c = collider();
    return c ? c->transform() : nullptr;
}

SceneObject* RaycastHit::sceneObject() const {
    Collider* c = collider();
    return c ? c->sceneObject() : nullptr;
}

// Looked up on each call, not recorded with the hit, so it answers with the body enabled now.
Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider();
    return c ? c->attachedRigidbody() : nullptr;
}

namespace {
void CheckLayer(int layer) {
    // Checked before any shift: a shift count of 32 or more on a 32-bit value is undefined.
    if (!Layers::IsValid(layer))
        throw std::invalid_argument("layer " + std::to_string(layer) + " is not in 0..31");
}
}  // namespace

void LayerMatrix::Ignore(int a, int b, bool ignore) {
    CheckLayer(a);
    CheckLayer(b);
    if (ignore) {
        // A set bit means the two layers touch. Both rows change so that the matrix stays
        // symmetric: ignoring 2 and 5 clears bit 5 in row 2 and bit 2 in row 5.
        m_rows[a] &= ~(1u << b);
        m_rows[b] &= ~(1u << a);
    } else {
        m_rows[a] |= 1u << b;
        m_rows[b] |= 1u << a;
    }
}

bool LayerMatrix::IsIgnored(int a, int b) const {
    CheckLayer(a);
    CheckLayer(b);
    return !Touch(a, b);
}

// ---- membership ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() {
    m_hook = Engine::Current().AddFrameHook(FramePhase::Physics, [this] { Step(); });
}

PhysicsWorld::~PhysicsWorld() {
    // The hook's lambda holds this, so it must not outlive the world.
    if (Engine::Exists()) Engine::Current().RemoveFrameHook(m_hook);
    for (auto& members : m_members)
        for (ColliderBase* c : members)
            if (c) c->m_slot = -1;
}

void PhysicsWorld::Add(ColliderBase* c) {
    // A collider already in the world keeps its slot and serial; adding it twice would list it
    // twice.
    if (c->m_slot >= 0) return;
    auto& members = m_members[c->Is2D() ? 0 : 1];
    c->m_slot = static_cast<int>(members.size());
    // A collider that leaves and comes back gets a new serial, so contacts and queued events from
    // its earlier stay no longer match it.
    c->m_serial = m_nextSerial++;
    members.push_back(c);
}

void PhysicsWorld::Remove(ColliderBase* c) {
    if (c->m_slot < 0) return;
    const int dim = c->Is2D() ? 0 : 1;
    // A hole, not an erase: the members stay in x order and a step may be walking them.
    m_members[dim][c->m_slot] = nullptr;
    // Tells the next step to compact the list; until then the other members' slots remain valid.
    m_holes[dim] = true;
    c->m_slot = -1;
    // Its contacts end now, while both objects can still be reached. A local list: an exit
    // callback may disable another collider.
    std::vector<Event> exits;
    auto& contacts = m_contacts[dim];
    const uint32_t serial = c->m_serial;
    std::erase_if(contacts, [&](const Contact& k) {
        // Matched by serial, not by pointer, so only contacts of this stay in the world are taken
        // out.
        if (k.serialA != serial && k.serialB != serial) return false;
        exits.push_back({EventKind::Exit, k});
        return true;
    });
    if (!exits.empty()) Dispatch(dim, exits);
}

std::vector<PhysicsWorld::Pair> PhysicsWorld::Contacts(bool twoD) const {
    std::vector<Pair> out;
    for (const Contact& k : m_contacts[twoD ? 0 : 1]) {
        ColliderBase* a = k.a.Get();
        ColliderBase* b = k.b.Get();
        if (a && b) out.push_back({a, b, k.trigger});
    }
    return out;
}

// ---- the step ------------------------------------------------------------------------------

void PhysicsWorld::MakeProxy(int dim, ColliderBase* c, Proxy& p) const {
    p.shape = c->WorldShape();
    p.collider = c;
    p.trigger = c->isTrigger;
    const int layer = c->sceneObject()->Layer();
    // An object with an invalid layer collides as layer 0, whereas Raycast skips it.
    p.layer = static_cast<uint8_t>(Layers::IsValid(layer) ? layer : 0);
    if (dim == 0) {
        Rigidbody2D* body = static_cast<Collider2D*>(c)->attachedRigidbody();
        p.body = body;
        // False also when there is no body, which is why the sweep tests the body along with this
        // flag.
        p.kinematic = body && body->isKinematic;
    } else {
        Rigidbody* body = static_cast<Collider*>(c)->attachedRigidbody();
        p.body = body;
        p.kinematic = body && body->isKinematic;
    }
}

void PhysicsWorld::Step() {
    if (m_stepping) return;  // a contact callback that runs a step of its own
    m_stepping = true;
    try {
        StepDimension(0);
        StepDimension(1);
    } catch (...) {
        // Without this reset, one exception would make all later steps return at the guard above.
        m_stepping = false;
        throw;
    }
    m_stepping = false;
}

void PhysicsWorld::StepDimension(int dim) {
    auto& members = m_members[dim];
    if (m_holes[dim]) {
        // Closing the holes shifts what follows, so slots are renumbered: in [A, null, C], C moves
        // from slot 2 to 1. It must come before the proxies are made, since MakeProxy dereferences
        // each member.
        std::erase(members, nullptr);
        for (size_t i = 0; i < members.size(); ++i) members[i]->m_slot = static_cast<int>(i);
        m_holes[dim] = false;
    }
    auto& proxies = m_proxies[dim];
    const size_t n = members.size();
    proxies.resize(n);
    // Shape and body are worked out once per collider here, not once per pair in the sweep. No
    // callbacks run until the sweep is done, so all pairs are tested against the same snapshot.
    for (size_t i = 0; i < n; ++i) MakeProxy(dim, members[i], proxies[i]);

    // Insertion sort on the bounds' left edge: between steps things move little, so the
    // order of the last step is nearly right and this is close to linear.
    for (size_t i = 1; i < n; ++i) {
        if (proxies[i - 1].shape.min.x <= proxies[i].shape.min.x) continue;
        Proxy p = proxies[i];
        ColliderBase* c = members[i];
        size_t j = i;
        // Proxies and members move together, so index i means the same collider in both, and each
        // shifted member's slot follows. With left edges 1, 3, 2 the last one passes 3, stops at 1
        // and leaves 1, 2, 3.
        while (j > 0 && proxies[j - 1].shape.min.x > p.shape.min.x) {
            proxies[j] = proxies[j - 1];
            members[j] = members[j - 1];
            members[j]->m_slot = static_cast<int>(j);
            --j;
        }
        proxies[j] = p;
        members[j] = c;
        c->m_slot = static_cast<int>(j);
    }

    // The sweep rejects most distant pairs from this compact array and reads the larger proxies
    // only when the bounds overlap. It is filled after the sort so that its indices agree with
    // theirs.
    auto& bounds = m_bounds[dim];
    bounds.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const physics::Shape& s = proxies[i].shape;
        bounds[i] = {s.min.x, s.max.x, s.min.y, s.max.y, s.min.z, s.max.z};
    }

    // The sweep: each collider against those whose left edge lies within its bounds on x.
    const LayerMatrix& matrix = m_matrix[dim];
    auto& found = m_found[dim];
    found.clear();
    for (size_t i = 0; i < n; ++i) {
        const Bounds bi = bounds[i];
        // The sort lets the loop stop at the first left edge beyond this right edge: with bounds
        // 0..2, a neighbour starting at 2 is still tested and one starting at 2.5 ends the search.
        for (size_t j = i + 1; j < n && bounds[j].minX <= bi.maxX; ++j) {
            const Bounds& bj = bounds[j];
            if (bj.minY > bi.maxY || bj.maxY < bi.minY) continue;
            if (dim == 1 && (bj.minZ > bi.maxZ || bj.maxZ < bi.minZ)) continue;
            const Proxy& a = proxies[i];
            const Proxy& b = proxies[j];
            if (!a.body && !b.body) continue;  // nothing reports between two static colliders
            // Two null bodies were dropped just above, so equality here means one shared body.
            if (a.body == b.body) continue;    // parts of one body
            if (!matrix.Touch(a.layer, b.layer)) continue;
            const bool trigger = a.trigger || b.trigger;
            // Collisions need a body that is not kinematic.
            if (!trigger && !((a.body && !a.kinematic) || (b.body && !b.kinematic))) continue;
            // The exact shape test comes last, after the cheaper filters.
            if (!(dim == 0 ? physics::Overlap2D(a.shape, b.shape)
                           : physics::Overlap3D(a.shape, b.shape)))
                continue;
            // The lower serial goes first, so a pair has the same key whichever collider lies
            // further left. Serials 7 and 3 give (3 << 32) | 7 in either order.
            const bool aFirst = a.collider->m_serial < b.collider->m_serial;
            const Proxy& lo = aFirst ? a : b;
            const Proxy& hi = aFirst ? b : a;
            Contact k;
            k.serialA = lo.collider->m_serial;
            k.serialB = hi.collider->m_serial;
            k.key = (uint64_t(k.serialA) << 32) | k.serialB;
            k.a = lo.collider;
            k.b = hi.collider;
            k.bodyA = lo.body;
            k.bodyB = hi.body;
            k.trigger = trigger;
            found.push_back(k);
        }
    }
    // The sweep finds pairs in x order, but the merge below needs ascending keys. The old list is
    // still sorted, as Remove erases without reordering.
    std::sort(found.begin(), found.end(),
              [](const Contact& x, const Contact& y) { return x.key < y.key; });

    // Old and new contacts, both sorted: a merge gives the exits, stays and enters. A pair
    // that turned from trigger to collision (or back) ends as one and begins as the other.
    auto& events = m_events[dim];
    events.clear();
    const auto& old = m_contacts[dim];
    size_t i = 0, j = 0;
    while (i < old.size() || j < found.size()) {
        // Old pairs {1-2, 1-5} against found pairs {1-5, 3-4} give Exit 1-2, Stay 1-5 and Enter
        // 3-4.
        if (j == found.size() || (i < old.size() && old[i].key < found[j].key)) {
            events.push_back({EventKind::Exit, old[i++]});
        } else if (i == old.size() || found[j].key < old[i].key) {
            events.push_back({EventKind::Enter, found[j++]});
        } else if (old[i].trigger != found[j].trigger) {
            events.push_back({EventKind::Exit, old[i++]});
            events.push_back({EventKind::Enter, found[j++]});
        } else {
            // The stay carries the new record, so a changed body shows up in it; an exit carries
            // the old one.
            events.push_back({EventKind::Stay, found[j++]});
            ++i;
        }
    }
    // Done before dispatch, so a callback that disables a collider makes Remove work on the
    // current contacts. The old buffer is left in found for reuse.
    m_contacts[dim].swap(found);
    if (events.empty()) return;
    // Moved out while it runs: a callback may step again or remove colliders.
    std::vector<Event> running;
    running.swap(events);
    Dispatch(dim, running);
    running.clear();
    if (events.empty()) events.swap(running);  // keep the capacity
}

// ---- messages ------------------------------------------------------------------------------

bool PhysicsWorld::Current(const Event& e) {
    ColliderBase* a = e.contact.a.Get();
    ColliderBase* b = e.contact.b.Get();
    if (!a || !b) return false;
    // Remove clears the slot before it sends exits, so an exit requires only that both colliders
    // can still be reached.
    if (e.kind == EventKind::Exit) return true;
    // An enter or stay of a collider that left the world meanwhile (an earlier callback
    // disabled it) is stale: its exit was already sent.
    return a->m_slot >= 0 && b->m_slot >= 0 && a->m_serial == e.contact.serialA &&
           b->m_serial == e.contact.serialB;
}

void PhysicsWorld::Dispatch(int dim, std::vector<Event>& events) {
    for (const Event& e : events) {
        if (!Current(e)) continue;
        Send(dim, e, e.contact.a.Get(), e.contact.b.Get());
        // The first side's callbacks may have disabled or destroyed either collider, so the event
        // is tested again before the other side hears it.
        if (!Current(e)) continue;
        Send(dim, e, e.contact.b.Get(), e.contact.a.Get());
    }
}

void PhysicsWorld::Send(int dim, const Event& e, ColliderBase* self, ColliderBase* other) {
    SceneObject* object = self->sceneObject();
    // An object that Destroy will take at the end of the frame still hears its contacts, as it
    // still gets its frame calls; one whose destruction is under way does not.
    if (!object || object->BeingDestroyed()) return;
    const bool selfIsA = self == e.contact.a.Get();
    Collision2D c2;
    Collision c3;
    if (!e.contact.trigger) {
        // These are the bodies recorded when the contact was found, not looked up now, so an exit
        // can still name a body that has since been disabled.
        Component* ownBody = (selfIsA ? e.contact.bodyA : e.contact.bodyB).Get();
        Component* otherBody = (selfIsA ? e.contact.bodyB : e.contact.bodyA).Get();
        SceneObject* otherObject = otherBody ? otherBody->sceneObject() : other->sceneObject();
        if (dim == 0) {
            c2 = {static_cast<Collider2D*>(other), static_cast<Collider2D*>(self),
                  static_cast<Rigidbody2D*>(otherBody), static_cast<Rigidbody2D*>(ownBody),
                  otherObject};
        } else {
            c3 = {static_cast<Collider*>(other), static_cast<Collider*>(self),
                  static_cast<Rigidbody*>(otherBody), static_cast<Rigidbody*>(ownBody),
                  otherObject};
        }
    }
    // Indexed by dimension, trigger flag and event kind; the last index follows the numeric order
    // of EventKind. The names serve only the exception report, while the switches below make the
    // calls.
    static constexpr const char* kNames[2][2][3] = {
        {{"OnCollisionEnter2D", "OnCollisionStay2D", "OnCollisionExit2D"},
         {"OnTriggerEnter2D", "OnTriggerStay2D", "OnTriggerExit2D"}},
        {{"OnCollisionEnter", "OnCollisionStay", "OnCollisionExit"},
         {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"}}};
    const int kind = static_cast<int>(e.kind);
    const char* name = kNames[dim][e.contact.trigger ? 1 : 0][kind];
    // Indexed and re-checked: a callback may add or destroy components, or the object.
    for (size_t i = 0; i < object->ComponentCount(); ++i) {
        if (object->BeingDestroyed() || !Current(e)) return;
        Component* c = object->ComponentAt(i);
        if (!c || c->m_destroying) continue;
        // clang-format off
        try {
            if (dim == 0 && e.contact.trigger) {
                auto* o = static_cast<Collider2D*>(other);
                switch (e.kind) {
                    case EventKind::Enter: c->OnTriggerEnter2D(o); break;
                    case EventKind::Stay: c->OnTriggerStay2D(o); break;
                    case EventKind::Exit: c->OnTriggerExit2D(o); break;
                }
            } else if (dim == 0) {
                switch (e.kind) {
                    case EventKind::Enter: c->OnCollisionEnter2D(c2); break;
                    case EventKind::Stay: c->OnCollisionStay2D(c2); break;
                    case EventKind::Exit: c->OnCollisionExit2D(c2); break;
                }
            } else if (e.contact.trigger) {
                auto* o = static_cast<Collider*>(other);
                switch (e.kind) {
                    case EventKind::Enter: c->OnTriggerEnter(o); break;
                    case EventKind::Stay: c->OnTriggerStay(o); break;
                    case EventKind::Exit: c->OnTriggerExit(o); break;
                }
            } else {
                switch (e.kind) {
                    case EventKind::Enter: c->OnCollisionEnter(c3); break;
                    case EventKind::Stay: c->OnCollisionStay(c3); break;
                    case EventKind::Exit: c->OnCollisionExit(c3); break;
                }
            }
            // clang-format on
        } catch (...) {
            // Caught per component, so an exception is reported against the component that threw
            // it and does not unwind through the dispatch.
            ReportCallException(c, name);
        }
    }
}

// ---- ray cast ------------------------------------------------------------------------------

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                           int layerMask) const {
    // Reset first, so a miss leaves no data from an earlier query.
    hit = RaycastHit{};
    const float len = direction.Magnitude();
    // The negated comparisons also reject NaN. A zero direction fails before the division, while a
    // maxDistance of zero or infinity is allowed.
    if (!(len > 0.0f) || !std::isfinite(len) || !(maxDistance >= 0.0f)) return false;
    const Vector3 dir = direction / len;
    float best = maxDistance;
    bool found = false;
    for (ColliderBase* c : m_members[1]) {
        if (!c || (c->isTrigger && !queriesHitTriggers)) continue;
        const int layer = c->sceneObject()->Layer();
        // Bit n of the mask admits layer n: a mask of 5 (binary 101) admits layers 0 and 2.
        if (!Layers::IsValid(layer) || !(static_cast<uint32_t>(layerMask) >> layer & 1u)) continue;
        float t = 0.0f;
        Vector3 normal;
        // The shape is computed now, so movement since the last step counts. The best distance so
        // far is passed as the limit, which shortens the ray as hits are found.
        if (!physics::RayEnter(c->WorldShape(), origin, dir, best, t, normal)) continue;
        // The found test lets a first hit lie exactly at maxDistance, where t equals the initial
        // best.
        if (found && t >= best) continue;  // the first of equals wins
        best = t;
        found = true;
        hit.colliderRef = static_cast<Collider*>(c);
        // With dir at unit length, t is a world distance: direction (0, 0, 2) becomes (0, 0, 1),
        // and a surface 4 units ahead gives t = 4.
        hit.point = origin + dir * t;
        hit.normal = normal;
        hit.distance = t;
    }
    return found;
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance,
                           int layerMask) const {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask);
}

}  // namespace rk::engine
