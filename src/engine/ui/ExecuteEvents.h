#pragma once
// Delivering one pointer event kind to scene objects. A kind names the handler interface and its
// method; an object handles it when one of its active, enabled components implements that
// interface. Execute delivers to every such component of one object (direct delivery);
// ExecuteHierarchy to the first object, going up the parent chain from a start, that handles
// the kind. Each call is guarded: a handler that throws is logged and the next one still runs.
// Targets may be destroyed by a handler: the components are held by weak handles. Main thread.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/EventData.h"

namespace rk::engine {

template <class Handler>
struct EventKind {
    void (Handler::*method)(PointerEventData&);
    const char* name;
};

namespace ExecuteEvents {

inline constexpr EventKind<IPointerEnterHandler> pointerEnterHandler{
    &IPointerEnterHandler::OnPointerEnter, "OnPointerEnter"};
inline constexpr EventKind<IPointerExitHandler> pointerExitHandler{
    &IPointerExitHandler::OnPointerExit, "OnPointerExit"};
inline constexpr EventKind<IPointerDownHandler> pointerDownHandler{
    &IPointerDownHandler::OnPointerDown, "OnPointerDown"};
inline constexpr EventKind<IPointerUpHandler> pointerUpHandler{&IPointerUpHandler::OnPointerUp,
                                                               "OnPointerUp"};
inline constexpr EventKind<IPointerClickHandler> pointerClickHandler{
    &IPointerClickHandler::OnPointerClick, "OnPointerClick"};
inline constexpr EventKind<IInitializePotentialDragHandler> initializePotentialDrag{
    &IInitializePotentialDragHandler::OnInitializePotentialDrag, "OnInitializePotentialDrag"};
inline constexpr EventKind<IBeginDragHandler> beginDragHandler{&IBeginDragHandler::OnBeginDrag,
                                                               "OnBeginDrag"};
inline constexpr EventKind<IDragHandler> dragHandler{&IDragHandler::OnDrag, "OnDrag"};
inline constexpr EventKind<IEndDragHandler> endDragHandler{&IEndDragHandler::OnEndDrag,
                                                           "OnEndDrag"};
inline constexpr EventKind<IDropHandler> dropHandler{&IDropHandler::OnDrop, "OnDrop"};
inline constexpr EventKind<IScrollHandler> scrollHandler{&IScrollHandler::OnScroll, "OnScroll"};

// Whether the object or an ancestor was given to Destroy: it takes no more events.
inline bool Retiring(const SceneObject* o) {
    for (const Transform* t = o ? o->transform() : nullptr; t; t = t->Parent())
        if (t->sceneObject() && t->sceneObject()->IsDestroyed()) return true;
    return false;
}

// Whether `target` is live and has a handler of that kind.
template <class Handler>
bool CanHandle(const SceneObject* target) {
    if (!target || Retiring(target)) return false;
    for (size_t i = 0; i < target->ComponentCount(); ++i) {
        Component* c = target->ComponentAt(i);
        if (c && c->IsActiveAndEnabled() && !c->IsDestroyed() && dynamic_cast<Handler*>(c))
            return true;
    }
    return false;
}

// Direct delivery. True when `target` had a handler.
template <class Handler>
bool Execute(SceneObject* target, PointerEventData& data, const EventKind<Handler>& kind) {
    if (!target || Retiring(target)) return false;
    // Taken first: a handler may add, remove or destroy components.
    std::vector<Ref<Component>> handlers;
    for (size_t i = 0; i < target->ComponentCount(); ++i) {
        Component* c = target->ComponentAt(i);
        if (c && c->IsActiveAndEnabled() && !c->IsDestroyed() && dynamic_cast<Handler*>(c))
            handlers.emplace_back(c);
    }
    for (const Ref<Component>& ref : handlers) {
        Component* c = ref.Get();
        if (!c || !c->IsActiveAndEnabled() || c->IsDestroyed() || Retiring(target)) continue;
        auto* h = dynamic_cast<Handler*>(c);
        const std::string label = std::string(c->TypeName()) + "." + kind.name;
        GuardedUiCall(label.c_str(), [&] { (h->*kind.method)(data); });
    }
    return !handlers.empty();
}

// The first object from `start` up the parent chain that handles the kind; null when none does.
template <class Handler>
SceneObject* GetEventHandler(SceneObject* start) {
    for (Transform* t = start ? start->transform() : nullptr; t; t = t->Parent())
        if (CanHandle<Handler>(t->sceneObject())) return t->sceneObject();
    return nullptr;
}

// Parent-chain delivery; returns the object that handled the event, or null.
template <class Handler>
SceneObject* ExecuteHierarchy(SceneObject* start, PointerEventData& data,
                              const EventKind<Handler>& kind) {
    SceneObject* target = GetEventHandler<Handler>(start);
    if (!target) return nullptr;
    Ref<SceneObject> keep(target);
    Execute(target, data, kind);
    return keep.Get();
}

}  // namespace ExecuteEvents
}  // namespace rk::engine
