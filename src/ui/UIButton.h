#pragma once
// Buttons for scripts. UIButton takes press, release, enter and exit for its object: press
// feedback (a short scale-down, a tint of its graphic and of the graphics below it and of its
// press children, an optional sprite swap), the click decision on release (held at most 0.5 s,
// moved less than 30 px) and the callbacks; a penetrable button also passes the press on to what
// lies behind it. UIDragButton is the same button that also takes drags, so a drag starting on
// it is its own: penetrable, it hands the drag to what lies behind it; otherwise it drops it.
// The two share their code through ButtonCore and are unrelated classes. Callbacks are emptied
// by Dispose and when the component is destroyed. Main thread only.
#include "engine/Component.h"
#include "engine/ui/EventData.h"
#include "ui/ButtonCore.h"

namespace rk {

class UIButton : public engine::Component,
                 public ButtonCore,
                 public engine::IPointerDownHandler,
                 public engine::IPointerUpHandler,
                 public engine::IPointerEnterHandler,
                 public engine::IPointerExitHandler {
    RK_COMPONENT(UIButton)
    UIButton() { SetNoFrameCalls(); }
    UIButton(const UIButton& o) : engine::Component(o), ButtonCore(o) { SetNoFrameCalls(); }

    void OnPointerDown(engine::PointerEventData& data) override { CorePointerDown(data); }
    void OnPointerUp(engine::PointerEventData& data) override { CorePointerUp(data); }
    void OnPointerEnter(engine::PointerEventData& data) override { CorePointerEnter(data); }
    void OnPointerExit(engine::PointerEventData& data) override { CorePointerExit(data); }
    // The destroy-time handler; public so scripts can call it too.
    void OnDestroy() override { Dispose(); }
    void RemapReferences(const engine::ReferenceRemap& remap) override { CoreRemap(remap); }

protected:
    void Awake() override { CoreAwake(*this); }
};

class UIDragButton : public engine::Component,
                     public ButtonCore,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler,
                     public engine::IPointerEnterHandler,
                     public engine::IPointerExitHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
    RK_COMPONENT(UIDragButton)
    UIDragButton() { SetNoFrameCalls(); }
    UIDragButton(const UIDragButton& o) : engine::Component(o), ButtonCore(o) { SetNoFrameCalls(); }

    void OnPointerDown(engine::PointerEventData& data) override { CorePointerDown(data); }
    void OnPointerUp(engine::PointerEventData& data) override { CorePointerUp(data); }
    void OnPointerEnter(engine::PointerEventData& data) override { CorePointerEnter(data); }
    void OnPointerExit(engine::PointerEventData& data) override { CorePointerExit(data); }
    void OnBeginDrag(engine::PointerEventData& data) override { CoreBeginDrag(data); }
    void OnDrag(engine::PointerEventData& data) override { CoreDrag(data); }
    void OnEndDrag(engine::PointerEventData& data) override { CoreEndDrag(data); }
    void OnDestroy() override { Dispose(); }
    void RemapReferences(const engine::ReferenceRemap& remap) override { CoreRemap(remap); }

protected:
    void Awake() override { CoreAwake(*this); }
};

}  // namespace rk
