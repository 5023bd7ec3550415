// Script surface of UIColliderTriggerListener: six callback fields and Dispose.
#include "engine/ComponentRegistry.h"
#include "script/ManagerClass.h"
#include "ui/UIColliderTriggerListener.h"

namespace rk {

// Makes the trigger and collision listener reachable from scripts: the component is named for the
// engine, then its enter, stay and exit callbacks are bound as fields a script can assign, with
// Dispose and OnDestroy callable as methods.
void RegisterUIColliderTriggerListener(script::Registry& reg) {
    using L = UIColliderTriggerListener;
    engine::RegisterComponentType<L>("UIColliderTriggerListener");
    reg.Class<L>("UIColliderTriggerListener", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("onTriggerEnter", &L::onTriggerEnter)
        .Field("onTriggerStay", &L::onTriggerStay)
        .Field("onTriggerExit", &L::onTriggerExit)
        .Field("onCollisionEnter", &L::onCollisionEnter)
        .Field("onCollisionStay", &L::onCollisionStay)
        .Field("onCollisionExit", &L::onCollisionExit)
        .Method("Dispose", &L::Dispose)
        .Method("OnDestroy", &L::OnDestroy);
}

}  // namespace rk
