#pragma once
// Members of the shared callback family that carry the toolkit's pointer event, and the way a
// handler hands its event on to them.
#include <memory>

#include "engine/SceneObject.h"
#include "engine/ui/EventData.h"
#include "script/Callback.h"

namespace rk::script {

using OnCallBackSceneObjectPointerEventData =
    Callback<void(engine::SceneObject*, std::shared_ptr<engine::PointerEventData>)>;

}  // namespace rk::script

namespace rk {

// The event system's own pointer state when the event is one (scripts may keep it), else a copy
// of what a caller built on the stack.
inline std::shared_ptr<engine::PointerEventData> SharedEvent(engine::PointerEventData& data) {
    if (auto owned = data.weak_from_this().lock()) return owned;
    return std::make_shared<engine::PointerEventData>(data);
}

}  // namespace rk
