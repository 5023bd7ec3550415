// Script surface of EventTriggerListener and NestedScrollRect.
#include <memory>
#include <stdexcept>

#include "engine/ComponentRegistry.h"
#include "script/CallbackLua.h"
#include "script/Registry.h"
#include "ui/EventTriggerListener.h"
#include "ui/NestedScrollRect.h"

namespace rk {

namespace {

using engine::PointerEventData;
using engine::ScrollRect;

// Exposes two pointer-driven components to scripts, each named in the component registry and then
// described as a handle class. Handlers that take PointerEventData by reference are wrapped by an
// adapter that accepts the shared pointer a script holds, refuses nil with an exception and
// forwards the dereferenced event. The handler is a template argument, so each wrapper is a
// captureless lambda tied to one member at compile time.
template <class W, void (W::*Member)(PointerEventData&)>
auto Handler() {
    return [](W& w, const std::shared_ptr<PointerEventData>& data) {
        if (!data) throw std::invalid_argument("eventData is nil");
        (w.*Member)(*data);
    };
}

}  // namespace

void RegisterPointerListeners(script::Registry& reg) {
    engine::RegisterComponentType<EventTriggerListener>("EventTriggerListener");
    engine::RegisterComponentType<NestedScrollRect>("NestedScrollRect");

    using L = EventTriggerListener;
    // The callbacks and penetrable are bound straight to the members, whereas dpi is passed with
    // no setter. Get is static, so scripts call it on the class with go and need no listener
    // first.
    reg.Class<L>("EventTriggerListener", script::ObjectKind::Handle)
        .Base<engine::EventTrigger>()
        .Field("onDraging", &L::onDraging)
        .Field("onBeginDrag", &L::onBeginDrag)
        .Field("onEndDrag", &L::onEndDrag)
        .Field("onUp", &L::onUp)
        .Field("onDown", &L::onDown)
        .Field("onClick", &L::onClick)
        .Field("penetrable", &L::penetrable)
        .Property("dpi", &L::dpi)
        .Static("Get", &L::Get, {"go"})
        .Method("OnPointerClick", Handler<L, &L::OnPointerClick>(), {"eventData"})
        .Method("OnPointerDown", Handler<L, &L::OnPointerDown>(), {"eventData"})
        .Method("OnPointerUp", Handler<L, &L::OnPointerUp>(), {"eventData"})
        .Method("OnDrag", Handler<L, &L::OnDrag>(), {"eventData"})
        .Method("OnBeginDrag", Handler<L, &L::OnBeginDrag>(), {"eventData"})
        .Method("OnEndDrag", Handler<L, &L::OnEndDrag>(), {"eventData"})
        .Method("IsPointPressSceneObject",
                [](L& l, const std::shared_ptr<PointerEventData>& data, std::string name) {
                    // Handler fits only void members that take the event alone. This method also
                    // takes a name and returns a result, so the nil check is repeated here before
                    // the event is dereferenced.
                    if (!data) throw std::invalid_argument("eventData is nil");
                    return l.IsPointPressSceneObject(*data, name);
                },
                {"eventData", "gameobjName"})
        .Method("UnregisterAllEvents", &L::UnregisterAllEvents);

    using N = NestedScrollRect;
    // The two scroll rects are not bound as fields: the getters unwrap the stored reference with
    // Get() and the setters assign a raw pointer, so scripts deal in plain ScrollRect objects.
    reg.Class<N>("NestedScrollRect", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Property(
            "anotherScrollRect", [](const N& n) { return n.anotherScrollRect.Get(); },
            [](N& n, ScrollRect* s) { n.anotherScrollRect = s; })
        .Field("thisIsUpAndDown", &N::thisIsUpAndDown)
        .Field("isInit", &N::isInit)
        .Property(
            "thisScrollRect", [](const N& n) { return n.thisScrollRect.Get(); },
            [](N& n, ScrollRect* s) { n.thisScrollRect = s; })
        .Method("OnBeginDrag", Handler<N, &N::OnBeginDrag>(), {"eventData"})
        .Method("OnDrag", Handler<N, &N::OnDrag>(), {"eventData"})
        .Method("OnEndDrag", Handler<N, &N::OnEndDrag>(), {"eventData"});
}

}  // namespace rk
