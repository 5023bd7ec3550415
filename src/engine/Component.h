#pragma once
// Base of every behaviour attached to a SceneObject. The object owns its components; a component
// lives until its object is destroyed or it is destroyed itself (Destroy defers to the end of the
// frame, DestroyImmediate acts at once). Life-cycle calls are made by the engine, in creation
// order, and any exception escaping one is logged at error level and the frame goes on.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace rk::engine {

class Collider;
class Collider2D;
class ReferenceRemap;
class SceneObject;
class Transform;
struct Collision;
struct Collision2D;

class Component : public Object {
public:
    ~Component() override = default;

    // The registered name of the concrete type (RK_COMPONENT supplies it).
    virtual std::string_view TypeName() const { return "Component"; }
    // A copy of this component's values for SceneObject::Instantiate: a fresh object (new id,
    // no owner). Null means the type cannot be cloned; RK_COMPONENT supplies a copy-constructing
    // version. Pointers held by the component are copied as they are; RemapReferences fixes up
    // those that point inside the copied hierarchy.
    virtual std::unique_ptr<Component> CloneComponent() const { return nullptr; }
    // Called on each clone once the whole copy exists, before Awake: pass every reference field
    // (Ref<T>, T*, lists of Ref<T>) to `remap`, which points those naming part of the original
    // hierarchy at the matching part of the copy.
    virtual void RemapReferences(const ReferenceRemap& remap) {}

    SceneObject* sceneObject() const { return m_owner; }
    Transform* transform() const;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not being destroyed.
    bool IsActiveAndEnabled() const { return m_runnable; }
    // Destroy was called (the object goes at the end of the frame) or destruction is under way.
    bool IsDestroyed() const { return m_pendingDestroy || m_destroying; }

    // Runs the routine's first step now. Not started (empty handle, warning logged) when the
    // object is inactive. The component's routines stop when it is destroyed or its object
    // is deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

protected:
    Component() = default;
    // Copies value state only (the enabled flag); the copy gets its own id and no owner.
    Component(const Component& other) : Object(), m_enabled(other.m_enabled) {}
    Component& operator=(const Component&) = delete;

    // Life-cycle, all optional.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    // The immediate-mode GUI pass (frame step 9): draw through Engine::Current().GetGui().
    virtual void OnGUI() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Contacts, sent after a fixed step to every component of both objects (disabled ones
    // too, as a contact concerns the object): `other` is the other party's collider. Exits
    // also come when a collider is disabled or destroyed.
    virtual void OnTriggerEnter2D(Collider2D* other) {}
    virtual void OnTriggerStay2D(Collider2D* other) {}
    virtual void OnTriggerExit2D(Collider2D* other) {}
    virtual void OnCollisionEnter2D(const Collision2D& collision) {}
    virtual void OnCollisionStay2D(const Collision2D& collision) {}
    virtual void OnCollisionExit2D(const Collision2D& collision) {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerStay(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionStay(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}

    // Transforms take no per-frame calls, so the engine leaves them out of its frame list.
    void SetNoFrameCalls() { m_frameCalls = false; }
    // For a type whose base opted out (graphics do) but which needs Start / OnDestroy; call in
    // the constructor.
    void KeepFrameCalls() { m_frameCalls = true; }

private:
    friend class Engine;
    friend class SceneObject;
    friend class RoutineScheduler;
    friend class PhysicsWorld;
    friend void Destroy(Component*);
    friend void DestroyImmediate(Component*);

    static constexpr uint32_t kNotLive = 0xffffffffu;

    // Recomputes the cached flags and sends OnEnable / OnDisable on a change.
    void RefreshState();

    SceneObject* m_owner = nullptr;
    uint32_t m_liveIndex = kNotLive;
    bool m_enabled = true;
    bool m_frameCalls = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_runnable = false;
    bool m_ticking = false;  // runnable and started: the one flag the frame loops test
    bool m_pendingDestroy = false;
    bool m_destroying = false;
    std::vector<uint32_t> m_routines;  // scheduler slots owned by this component
};

// Logs the exception being handled as "Exception in <Type>.<call>: <what>". Call from a catch.
void ReportCallException(const Component* component, std::string_view call);

}  // namespace rk::engine

// Put first in a component class body: names the type and makes it cloneable by copy. Leaves the
// following members public.
#define RK_COMPONENT(Type)                                                     \
public:                                                                        \
    static constexpr std::string_view kTypeName = #Type;                       \
    std::string_view TypeName() const override {                               \
        return kTypeName;                                                      \
    }                                                                          \
    std::unique_ptr<::rk::engine::Component> CloneComponent() const override { \
        return std::make_unique<Type>(*this);                                  \
    }

// The same for a type that cannot be copied: Instantiate skips it with a warning.
#define RK_COMPONENT_NOCOPY(Type)                        \
public:                                                  \
    static constexpr std::string_view kTypeName = #Type; \
    std::string_view TypeName() const override {         \
        return kTypeName;                                \
    }
