#pragma once
// Reports the physics contacts (2-D and 3-D triggers and collisions) of its scene object to
// scripts, each call passing the other party's scene object: the other collider's for triggers,
// the other body's for collisions. Each callback runs guarded (a failure is logged under its
// field name and the next contact still comes). Callbacks are emptied by Dispose and when the
// component is destroyed; a copy made by Instantiate starts without them. Main thread only.
#include "engine/Component.h"
#include "script/EngineCallbacks.h"

namespace rk {

class UIColliderTriggerListener : public engine::Component {
    RK_COMPONENT(UIColliderTriggerListener)

    UIColliderTriggerListener() = default;
    UIColliderTriggerListener(const UIColliderTriggerListener& other) : Component(other) {}

    script::OnCallBackSceneObject onTriggerEnter;
    script::OnCallBackSceneObject onTriggerStay;
    script::OnCallBackSceneObject onTriggerExit;
    script::OnCallBackSceneObject onCollisionEnter;
    script::OnCallBackSceneObject onCollisionStay;
    script::OnCallBackSceneObject onCollisionExit;

    void Dispose();
    void OnDestroy() override { Dispose(); }

protected:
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
};

}  // namespace rk
