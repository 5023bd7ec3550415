#pragma once
// A component whose behaviour is a script table: clip events reach it by name, as a call of
// the table's function of that name with (table, event). The table is held by a counted
// reference, released when the component goes; a dead environment holds nothing.
// Main thread only.
#include "engine/Component.h"
#include "engine/anim/AnimationClip.h"
#include "script/LuaRef.h"

namespace rk::script {

class ScriptBehaviour : public engine::Component, public engine::AnimationEventReceiver {
    RK_COMPONENT(ScriptBehaviour)
    ScriptBehaviour() { SetNoFrameCalls(); }

    LuaRef table;

    // False when the table has no function of that name. A failing function is logged under
    // "ScriptBehaviour.<name>" and still counts as received.
    bool ReceiveAnimationEvent(const engine::AnimationEvent& event) override;

protected:
    void OnDestroy() override { table = LuaRef(); }
};

}  // namespace rk::script
