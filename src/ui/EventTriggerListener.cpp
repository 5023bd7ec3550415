/*
 * Forwards pointer events to trigger entries and script callbacks, and for a penetrable listener
 * on to an object behind. Press, release and the drag handlers run the entries first, then the
 * callback, then the pass-through. The press and the drag start each remember the object that took
 * the event, and the later events of that gesture go to it. While an event is being passed on,
 * m_passing makes these handlers drop whatever comes back to this listener.
 */
#include "ui/EventTriggerListener.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"
#include "ui/PassBehind.h"

namespace rk {

using engine::EventTriggerType;
using engine::PointerEventData;
using engine::SceneObject;
namespace ee = engine::ExecuteEvents;

EventTriggerListener::EventTriggerListener() {
    results.reserve(16);
}

// A copy keeps the trigger's entries and the pass-through flag; callbacks and the gesture's
// state start empty.
EventTriggerListener::EventTriggerListener(const EventTriggerListener& o)
    : engine::EventTrigger(o), penetrable(o.penetrable) {
    SetNoFrameCalls();
    results.reserve(16);
}

EventTriggerListener* EventTriggerListener::Get(SceneObject* go) {
    if (!go) return nullptr;
    if (auto* l = go->GetComponent<EventTriggerListener>()) return l;
    return go->AddComponent<EventTriggerListener>();
}

void EventTriggerListener::OnEnable() {
    // The density is read at the first enable and kept afterwards. Until then m_dpi is 0 and no
    // click passes the distance test.
    if (m_dpiTaken) return;
    m_dpiTaken = true;
    m_dpi = engine::Engine::Current().GetScreen().Dpi() / 96.0f;
}

// Drops all six callbacks, onDown and onClick included.
void EventTriggerListener::OnDestroy() {
    onDraging.Reset();
    onBeginDrag.Reset();
    onEndDrag.Reset();
    onUp.Reset();
    onDown.Reset();
    onClick.Reset();
}

void EventTriggerListener::Call(const script::OnCallBackSceneObjectPointerEventData& cb,
                                const char* field, PointerEventData& data) {
    // Leaving early for an empty callback saves building the label and the shared event.
    if (!cb) return;
    cb.Guarded(std::string("EventTriggerListener.") + field, sceneObject(), SharedEvent(data));
}

template <class Handler>
SceneObject* EventTriggerListener::PassBehind(PointerEventData& data,
                                              const engine::EventKind<Handler>& kind) {
    return PassEventBehind(sceneObject(), data, kind, results, m_passing);
}

void EventTriggerListener::OnPointerDown(PointerEventData& data) {
    if (m_passing) return;
    Run(EventTriggerType::PointerDown, data);
    m_pressdownPos = data.position;
    Call(onDown, "onDown", data);
    // Read after the callback, so a script that changes `penetrable` in onDown affects this same
    // press.
    if (penetrable) m_target = PassBehind(data, ee::pointerDownHandler);
}

void EventTriggerListener::OnPointerUp(PointerEventData& data) {
    if (m_passing) return;
    Run(EventTriggerType::PointerUp, data);
    m_pressupPos = data.position;
    Call(onUp, "onUp", data);
    if (!penetrable) return;
    PassEventTo(m_target, data, ee::pointerUpHandler, m_passing);
}

// Compares the positions stored by OnPointerDown and OnPointerUp, not the one in `data`, so both
// must have run first. At 192 dpi m_dpi is 2 and the limit 10 px: a move of (6, 8) is exactly 10
// and does not count.
void EventTriggerListener::OnPointerClick(PointerEventData& data) {
    if (!onClick) return;
    const engine::Vector2 d = m_pressupPos - m_pressdownPos;
    if (std::sqrt(d.x * d.x + d.y * d.y) < m_dpi * 5.0f) Call(onClick, "onClick", data);
}

void EventTriggerListener::OnBeginDrag(PointerEventData& data) {
    if (m_passing) return;
    Run(EventTriggerType::BeginDrag, data);
    Call(onBeginDrag, "onBeginDrag", data);
    if (penetrable) m_drag_target = PassBehind(data, ee::beginDragHandler);
}

void EventTriggerListener::OnDrag(PointerEventData& data) {
    if (m_passing) return;
    Run(EventTriggerType::Drag, data);
    Call(onDraging, "onDraging", data);
    if (!penetrable) return;
    if (SceneObject* target = m_drag_target.Get()) {
        // The flag must surround the call: if the event comes back here, the handler returns at
        // once instead of passing it on again.
        m_passing = true;
        ee::Execute(target, data, ee::dragHandler);
        m_passing = false;
    }
}

void EventTriggerListener::OnEndDrag(PointerEventData& data) {
    if (m_passing) return;
    Run(EventTriggerType::EndDrag, data);
    Call(onEndDrag, "onEndDrag", data);
    if (!penetrable) return;
    SceneObject* target = m_drag_target.Get();
    // Forgotten before the call, so the target gets one end for the drag and no later drag event
    // reaches it.
    m_drag_target = {};
    if (!target) return;
    m_passing = true;
    ee::Execute(target, data, ee::endDragHandler);
    m_passing = false;
}

bool EventTriggerListener::IsPointPressSceneObject(PointerEventData& eventData,
                                                   const std::string& gameobjName) {
    // Climbs from this object to the nearest raycaster and keeps it for later calls; the search
    // runs again only when that reference is empty.
    if (!gr) {
        for (engine::Transform* t = transform(); t && !gr; t = t->Parent())
            if (SceneObject* o = t->sceneObject()) gr = o->GetComponent<engine::GraphicRaycaster>();
    }
    engine::GraphicRaycaster* raycaster = gr.Get();
    if (!raycaster) return false;
    std::vector<engine::RaycastResult> hits;
    raycaster->Raycast(eventData.position, hits);
    // A match at any depth counts, not just the topmost hit; hits whose object is gone are
    // skipped.
    for (const engine::RaycastResult& hit : hits)
        if (SceneObject* o = hit.sceneObject.Get(); o && o->Name() == gameobjName) return true;
    return false;
}

// Only callbacks are cleared: the trigger's entries, `penetrable` and the remembered targets stay,
// so pass-through goes on.
void EventTriggerListener::UnregisterAllEvents() {
    onDraging.Reset();
    onBeginDrag.Reset();
    onEndDrag.Reset();
    onUp.Reset();
}

}  // namespace rk
