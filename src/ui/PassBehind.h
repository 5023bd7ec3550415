#pragma once
// How the pass-through ("penetrable") widgets hand a pointer event on to what lies behind them.
// Free functions over the widget's own members, so the widgets keep no common base.
#include <vector>

#include "engine/SceneObject.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"

namespace rk {

// Returns the object that took the event, or null. `results` is the caller's reused hit list;
// `passing` is raised while the event is out so a press coming back to `self` can be dropped.
template <class Handler>
engine::SceneObject* PassEventBehind(engine::SceneObject* self, engine::PointerEventData& data,
                                     const engine::EventKind<Handler>& kind,
                                     std::vector<engine::RaycastResult>& results, bool& passing) {
    namespace ee = engine::ExecuteEvents;
    results.clear();
    engine::EventSystem* system = engine::EventSystem::current();
    if (!system) return nullptr;
    system->RaycastAll(data.position, results);
    bool pastSelf = false;
    engine::SceneObject* taker = nullptr;
    passing = true;
    for (const engine::RaycastResult& hit : results) {
        engine::SceneObject* o = hit.sceneObject.Get();
        if (!o) continue;
        if (o == self || !pastSelf) {
            if (o == self) pastSelf = true;
            continue;
        }
        // A handler up the chain that is `self` would take its own event again.
        engine::SceneObject* handler = ee::GetEventHandler<Handler>(o);
        if (!handler || handler == self) continue;
        const engine::Ref<engine::SceneObject> keep(handler);
        ee::Execute(handler, data, kind);
        taker = keep.Get();
        break;
    }
    passing = false;
    return taker;
}

// Hands the event to the object that took the press (`taker`, cleared on the way).
template <class Handler>
void PassEventTo(engine::Ref<engine::SceneObject>& taker, engine::PointerEventData& data,
                 const engine::EventKind<Handler>& kind, bool& passing) {
    engine::SceneObject* target = taker.Get();
    taker = {};
    if (!target) return;
    passing = true;
    engine::ExecuteEvents::Execute(target, data, kind);
    passing = false;
}

}  // namespace rk
