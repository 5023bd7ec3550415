/*
 * Turns twelve engine contact handlers into calls of six script callbacks. The macro below writes
 * each handler: it works out the other party's scene object and hands it to Fire together with the
 * field and a label. Triggers deliver a collider, whose object ObjectOf looks up, while collisions
 * already carry the object in their contact record.
 */
#include "ui/UIColliderTriggerListener.h"

#include "engine/SceneObject.h"
#include "engine/physics/Colliders.h"

namespace rk {

namespace {

// A copy is called: the callback may clear or replace its own field while it runs.
void Fire(const script::OnCallBackSceneObject& field, const char* label,
          engine::SceneObject* other) {
    // Stays can come every step, so an unset field leaves before the callback is copied.
    if (!field) return;
    const script::OnCallBackSceneObject callback = field;
    callback.Guarded(label, other);
}

// A null component gives a null object, and Fire passes that on unchanged.
engine::SceneObject* ObjectOf(const engine::Component* c) {
    return c ? c->sceneObject() : nullptr;
}

}  // namespace

// Only the fields are emptied. The component stays in place, and later contacts end at the check
// in Fire until a script sets a callback again.
void UIColliderTriggerListener::Dispose() {
    onTriggerEnter.Reset();
    onTriggerStay.Reset();
    onTriggerExit.Reset();
    onCollisionEnter.Reset();
    onCollisionStay.Reset();
    onCollisionExit.Reset();
}

// 2-D and 3-D contacts share the fields; labels are literals as stays come every fixed step.
#define RK_COLLIDER_CONTACT(Name, Param, Field, Object)           \
    void UIColliderTriggerListener::Name(Param) {                 \
        Fire(Field, "UIColliderTriggerListener." #Field, Object); \
    }
// The label takes the field's name, not the handler's: OnTriggerEnter2D logs as
// "UIColliderTriggerListener.onTriggerEnter", just like its 3-D twin.
RK_COLLIDER_CONTACT(OnTriggerEnter2D, engine::Collider2D* other, onTriggerEnter, ObjectOf(other))
RK_COLLIDER_CONTACT(OnTriggerStay2D, engine::Collider2D* other, onTriggerStay, ObjectOf(other))
RK_COLLIDER_CONTACT(OnTriggerExit2D, engine::Collider2D* other, onTriggerExit, ObjectOf(other))
RK_COLLIDER_CONTACT(OnCollisionEnter2D, const engine::Collision2D& c, onCollisionEnter,
                    c.sceneObject)
RK_COLLIDER_CONTACT(OnCollisionStay2D, const engine::Collision2D& c, onCollisionStay, c.sceneObject)
RK_COLLIDER_CONTACT(OnCollisionExit2D, const engine::Collision2D& c, onCollisionExit, c.sceneObject)
RK_COLLIDER_CONTACT(OnTriggerEnter, engine::Collider* other, onTriggerEnter, ObjectOf(other))
RK_COLLIDER_CONTACT(OnTriggerStay, engine::Collider* other, onTriggerStay, ObjectOf(other))
RK_COLLIDER_CONTACT(OnTriggerExit, engine::Collider* other, onTriggerExit, ObjectOf(other))
RK_COLLIDER_CONTACT(OnCollisionEnter, const engine::Collision& c, onCollisionEnter, c.sceneObject)
RK_COLLIDER_CONTACT(OnCollisionStay, const engine::Collision& c, onCollisionStay, c.sceneObject)
RK_COLLIDER_CONTACT(OnCollisionExit, const engine::Collision& c, onCollisionExit, c.sceneObject)
#undef RK_COLLIDER_CONTACT

}  // namespace rk
