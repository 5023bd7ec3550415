#pragma once
// A component whose behaviour is a script table: clip events and physics contacts reach it by
// name, as a call of the table's function of that name with (table, argument). The table is held
// by a counted reference, released when the component goes; a dead environment holds nothing.
// Main thread only.
#include <string_view>

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/anim/AnimationClip.h"
#include "engine/physics/Colliders.h"
#include "script/LuaRef.h"

namespace rk::script {

// A collision as scripts see it. Scripts may keep it past the call, so it holds weak
// references: a side destroyed since reads nil.
template <class C, class B>
struct ScriptCollisionOf {
    engine::Ref<C> colliderRef;
    engine::Ref<C> otherColliderRef;
    engine::Ref<B> rigidbodyRef;
    engine::Ref<B> otherRigidbodyRef;
    engine::Ref<engine::SceneObject> sceneObjectRef;

    template <class Contact>
    static ScriptCollisionOf From(const Contact& c) {
        return {c.collider, c.otherCollider, c.rigidbody, c.otherRigidbody, c.sceneObject};
    }
    C* collider() const { return colliderRef.Get(); }
    C* otherCollider() const { return otherColliderRef.Get(); }
    B* rigidbody() const { return rigidbodyRef.Get(); }
    B* otherRigidbody() const { return otherRigidbodyRef.Get(); }
    engine::SceneObject* sceneObject() const { return sceneObjectRef.Get(); }
    engine::Transform* transform() const {
        engine::SceneObject* o = sceneObject();
        return o ? o->transform() : nullptr;
    }
};
using ScriptCollision2D = ScriptCollisionOf<engine::Collider2D, engine::Rigidbody2D>;
using ScriptCollision = ScriptCollisionOf<engine::Collider, engine::Rigidbody>;

class ScriptBehaviour : public engine::Component, public engine::AnimationEventReceiver {
    RK_COMPONENT(ScriptBehaviour)
    ScriptBehaviour() { SetNoFrameCalls(); }

    LuaRef table;

    // False when the table has no function of that name. A failing function is logged under
    // "ScriptBehaviour.<name>" and still counts as received.
    bool ReceiveAnimationEvent(const engine::AnimationEvent& event) override;

    // Contacts call the table's function of the same name with the other collider, or with the
    // collision; a missing function costs only the lookup, a failing one is logged as above.
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void OnTriggerStay2D(engine::Collider2D* other) override;
    void OnTriggerExit2D(engine::Collider2D* other) override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnCollisionStay2D(const engine::Collision2D& collision) override;
    void OnCollisionExit2D(const engine::Collision2D& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;

protected:
    void OnDestroy() override { table = LuaRef(); }

private:
    // The table's function of that name found by raw lookups, or an empty reference.
    LuaRef FindFunction(std::string_view name) const;
    template <class A>
    void CallContact(std::string_view name, std::string_view label, const A& arg);
};

}  // namespace rk::script
