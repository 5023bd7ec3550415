#pragma once
// A component that takes every pointer and drag event kind for its object and runs the
// listeners registered for that kind, in the order of its entries (each entry: a kind and a
// listener list). Listeners are guarded: one that fails is logged and the next still runs.
// Its handlers are virtual so a derived listener can take over a kind. Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/ui/EventData.h"

namespace rk::engine {

// Numbered as scripts know them.
enum class EventTriggerType : int {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
};

class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler {
    RK_COMPONENT(EventTrigger)
    EventTrigger() { SetNoFrameCalls(); }

    using Callback = UIEvent<PointerEventData&>;
    struct Entry {
        EventTriggerType eventID;
        Callback callback;
    };
    std::vector<Entry> triggers;

    // The first entry's listeners for `type`, the entry made when there is none.
    Callback& ListenersFor(EventTriggerType type);
    // Adds to that entry; the token removes the listener again.
    int AddListener(EventTriggerType type, Callback::Listener listener);
    void RemoveListener(EventTriggerType type, int token);
    // Every listener of every kind.
    void RemoveAllListeners() { triggers.clear(); }

    void OnPointerEnter(PointerEventData& data) override {
        Run(EventTriggerType::PointerEnter, data);
    }
    void OnPointerExit(PointerEventData& data) override {
        Run(EventTriggerType::PointerExit, data);
    }
    void OnPointerDown(PointerEventData& data) override {
        Run(EventTriggerType::PointerDown, data);
    }
    void OnPointerUp(PointerEventData& data) override { Run(EventTriggerType::PointerUp, data); }
    void OnPointerClick(PointerEventData& data) override {
        Run(EventTriggerType::PointerClick, data);
    }
    void OnInitializePotentialDrag(PointerEventData& data) override {
        Run(EventTriggerType::InitializePotentialDrag, data);
    }
    void OnBeginDrag(PointerEventData& data) override { Run(EventTriggerType::BeginDrag, data); }
    void OnDrag(PointerEventData& data) override { Run(EventTriggerType::Drag, data); }
    void OnEndDrag(PointerEventData& data) override { Run(EventTriggerType::EndDrag, data); }
    void OnDrop(PointerEventData& data) override { Run(EventTriggerType::Drop, data); }
    void OnScroll(PointerEventData& data) override { Run(EventTriggerType::Scroll, data); }

protected:
    // Every entry of that kind, in entry order.
    void Run(EventTriggerType type, PointerEventData& data);
};

}  // namespace rk::engine
