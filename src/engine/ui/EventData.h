#pragma once
// What the event system hands to UI components: the raycast hit, the pointer's state, the
// handler interfaces a component implements to take pointer events, and UIEvent, the listener
// list widgets expose (a slider's value change, a dropdown's choice). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"

namespace rk::engine {

class Graphic;

// One graphic under the pointer. `depth` is its place in its canvas's drawing order and
// `sortingOrder` its canvas's; raycast-all lists hits front to back.
struct RaycastResult {
    Ref<SceneObject> sceneObject;
    Ref<Graphic> graphic;
    int depth = 0;
    int sortingOrder = 0;
    float distance = 0.0f;
    Vector2 screenPosition;
    Vector3 worldPosition;
    int index = 0;  // place in the raycast-all list
    bool IsValid() const { return static_cast<bool>(sceneObject); }
};

// One pointer (a mouse button or a touch) as the event system tracks it between events.
// Positions are screen pixels, (0, 0) at the bottom left. The event system keeps one per pointer
// in a shared_ptr, so scripts may hold on to it.
class PointerEventData : public std::enable_shared_from_this<PointerEventData> {
public:
    int pointerId = 0;
    Vector2 position;
    Vector2 delta;           // since the previous event of this pointer
    Vector2 pressPosition;   // where the press began
    Vector2 scrollDelta;     // wheel movement of a scroll event
    float clickTime = 0.0f;  // virtual time of the last click
    int clickCount = 0;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Ref<SceneObject> pointerEnter;     // the object the pointer is over
    Ref<SceneObject> pointerPress;     // the object that took the press
    Ref<SceneObject> rawPointerPress;  // the object hit on the press, handler or not
    Ref<SceneObject> pointerDrag;      // the object that takes drag events
    std::vector<Ref<SceneObject>> hovered;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;

    // A handler that uses the event stops it from travelling further up the parent chain.
    void Use() { m_used = true; }
    bool used() const { return m_used; }
    void Reset() { m_used = false; }

private:
    bool m_used = false;
};

// Handler interfaces. A component implementing one receives that event for its scene object.
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};
struct IDropHandler {
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& data) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};

// A list of listeners called in the order they were added. Invoke is guarded: a listener that
// throws is logged under the event's name and the next one still runs. Adding or removing from
// inside a listener takes effect from the next Invoke.
template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    // The token removes this listener again. A non-null `key` names the listener for
    // RemoveListenerByKey, for callers whose listeners have an identity of their own (a script
    // function) but no token kept.
    int AddListener(Listener listener, const void* key = nullptr) {
        m_listeners.push_back({m_nextToken, std::move(listener), key});
        return m_nextToken++;
    }
    void RemoveListener(int token) {
        std::erase_if(m_listeners, [token](const Entry& e) { return e.token == token; });
    }
    // Removes every listener added under `key`.
    void RemoveListenerByKey(const void* key) {
        if (!key) return;
        std::erase_if(m_listeners, [key](const Entry& e) { return e.key == key; });
    }
    void RemoveAllListeners() { m_listeners.clear(); }
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

    void Invoke(Args... args) const {
        const std::vector<Entry> snapshot = m_listeners;
        for (const Entry& e : snapshot) GuardedCall(e.listener, args...);
    }

private:
    struct Entry {
        int token;
        Listener listener;
        const void* key = nullptr;
    };
    static void GuardedCall(const Listener& fn, Args... args);

    std::vector<Entry> m_listeners;
    int m_nextToken = 1;
};

// Runs `fn`, logging anything it throws at error level under `what`.
void GuardedUiCall(const char* what, const std::function<void()>& fn);

template <class... Args>
void UIEvent<Args...>::GuardedCall(const Listener& fn, Args... args) {
    GuardedUiCall("UI event listener", [&] { fn(args...); });
}

}  // namespace rk::engine
