#include "ui/UIColliderTriggerListener.h"

#include "engine/SceneObject.h"
#include "engine/physics/Colliders.h"

namespace rk {

namespace {

// A copy is called: the callback may clear or replace its own field while it runs.
void Fire(const script::OnCallBackSceneObject& field, const char* label,
          engine::SceneObject* other) {
    if (!field) return;
    const script::OnCallBackSceneObject callback = field;
    callback.Guarded(label, other);
}

engine::SceneObject* ObjectOf(const engine::Component* c) {
    return c ? c->sceneObject() : nullptr;
}

}  // namespace

void UIColliderTriggerListener::Dispose() {
    onTriggerEnter.Reset();
    onTriggerStay.Reset();
    onTriggerExit.Reset();
    onCollisionEnter.Reset();
    onCollisionStay.Reset();
    onCollisionExit.Reset();
}

void UIColliderTriggerListener::OnTriggerEnter2D(engine::Collider2D* other) {
    Fire(onTriggerEnter, "UIColliderTriggerListener.onTriggerEnter", ObjectOf(other));
}
void UIColliderTriggerListener::OnTriggerStay2D(engine::Collider2D* other) {
    Fire(onTriggerStay, "UIColliderTriggerListener.onTriggerStay", ObjectOf(other));
}
void UIColliderTriggerListener::OnTriggerExit2D(engine::Collider2D* other) {
    Fire(onTriggerExit, "UIColliderTriggerListener.onTriggerExit", ObjectOf(other));
}
void UIColliderTriggerListener::OnCollisionEnter2D(const engine::Collision2D& collision) {
    Fire(onCollisionEnter, "UIColliderTriggerListener.onCollisionEnter", collision.sceneObject);
}
void UIColliderTriggerListener::OnCollisionStay2D(const engine::Collision2D& collision) {
    Fire(onCollisionStay, "UIColliderTriggerListener.onCollisionStay", collision.sceneObject);
}
void UIColliderTriggerListener::OnCollisionExit2D(const engine::Collision2D& collision) {
    Fire(onCollisionExit, "UIColliderTriggerListener.onCollisionExit", collision.sceneObject);
}
void UIColliderTriggerListener::OnTriggerEnter(engine::Collider* other) {
    Fire(onTriggerEnter, "UIColliderTriggerListener.onTriggerEnter", ObjectOf(other));
}
void UIColliderTriggerListener::OnTriggerStay(engine::Collider* other) {
    Fire(onTriggerStay, "UIColliderTriggerListener.onTriggerStay", ObjectOf(other));
}
void UIColliderTriggerListener::OnTriggerExit(engine::Collider* other) {
    Fire(onTriggerExit, "UIColliderTriggerListener.onTriggerExit", ObjectOf(other));
}
void UIColliderTriggerListener::OnCollisionEnter(const engine::Collision& collision) {
    Fire(onCollisionEnter, "UIColliderTriggerListener.onCollisionEnter", collision.sceneObject);
}
void UIColliderTriggerListener::OnCollisionStay(const engine::Collision& collision) {
    Fire(onCollisionStay, "UIColliderTriggerListener.onCollisionStay", collision.sceneObject);
}
void UIColliderTriggerListener::OnCollisionExit(const engine::Collision& collision) {
    Fire(onCollisionExit, "UIColliderTriggerListener.onCollisionExit", collision.sceneObject);
}

}  // namespace rk
