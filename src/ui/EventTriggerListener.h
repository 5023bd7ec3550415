#pragma once
// An event trigger that reports press, release, click, drag start, drag and drag end of its
// object to scripts, each with the object and the pointer event. A click counts when the
// release lies less than 5 px times the screen's density over 96 dpi from the press. A
// penetrable listener also passes presses and drags on to what lies behind it. Targets are held
// weakly; callbacks are guarded (a failure is logged under the field name). Main thread only.
#include <string>
#include <vector>

#include "engine/ui/EventTrigger.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/GraphicRaycaster.h"
#include "ui/UiCallbacks.h"

namespace rk {

class EventTriggerListener : public engine::EventTrigger {
    RK_COMPONENT(EventTriggerListener)
    EventTriggerListener();
    EventTriggerListener(const EventTriggerListener& o);

    script::OnCallBackSceneObjectPointerEventData onDraging;
    script::OnCallBackSceneObjectPointerEventData onBeginDrag;
    script::OnCallBackSceneObjectPointerEventData onEndDrag;
    script::OnCallBackSceneObjectPointerEventData onUp;
    script::OnCallBackSceneObjectPointerEventData onDown;
    script::OnCallBackSceneObjectPointerEventData onClick;
    bool penetrable = false;

    // The listener on `go`, added when there is none; null for a null object.
    static EventTriggerListener* Get(engine::SceneObject* go);

    void OnPointerClick(engine::PointerEventData& data) override;
    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;

    // Whether the raycaster of the nearest canvas above hits an object of exactly that name at
    // the event's position; false without a raycaster.
    bool IsPointPressSceneObject(engine::PointerEventData& eventData,
                                 const std::string& gameobjName);
    // Clears onDraging, onBeginDrag, onEndDrag and onUp; onDown and onClick stay.
    void UnregisterAllEvents();

    float dpi() const { return m_dpi; }
    engine::Vector2 pressdownPos() const { return m_pressdownPos; }
    engine::Vector2 pressupPos() const { return m_pressupPos; }
    engine::SceneObject* target() const { return m_target.Get(); }
    engine::SceneObject* dragTarget() const { return m_drag_target.Get(); }

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    void Call(const script::OnCallBackSceneObjectPointerEventData& cb, const char* field,
              engine::PointerEventData& data);
    template <class Handler>
    engine::SceneObject* PassBehind(engine::PointerEventData& data,
                                    const engine::EventKind<Handler>& kind);

    engine::Ref<engine::SceneObject> m_target;
    engine::Ref<engine::SceneObject> m_drag_target;
    std::vector<engine::RaycastResult> results;
    engine::Ref<engine::GraphicRaycaster> gr;
    engine::Vector2 m_pressdownPos;
    engine::Vector2 m_pressupPos;
    float m_dpi = 0;
    bool m_dpiTaken = false;
    bool m_passing = false;
};

}  // namespace rk
