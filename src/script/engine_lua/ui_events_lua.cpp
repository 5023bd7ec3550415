// The UI event system as scripts see it: the current event system and its raycast, the pointer
// state handed to handlers, raycast hits, graphic raycasters and event triggers whose listeners
// are script functions.
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "script/CallbackLua.h"
#include "script/EngineSurface.h"

namespace rk::script {

using engine::EventSystem;
using engine::EventTrigger;
using engine::EventTriggerType;
using engine::GraphicRaycaster;
using engine::PointerEventData;
using engine::RaycastResult;
using engine::SceneObject;
using engine::Vector2;

namespace {

using OnPointerEvent = Callback<void(std::shared_ptr<PointerEventData>)>;

// Serves two purposes: the name goes into the log label of a listener, and a null result tells
// TriggerType that the number is not an event type. An enumerator missing from the switch would
// therefore be refused by AddListener as well as left unnamed.
const char* TriggerName(EventTriggerType type) {
    // There is no default case, so compilers that check switches over enumerations can warn when
    // an enumerator is added and not handled. Other values fall through to the null at the end.
    switch (type) {
        case EventTriggerType::PointerEnter:
            return "PointerEnter";
        case EventTriggerType::PointerExit:
            return "PointerExit";
        case EventTriggerType::PointerDown:
            return "PointerDown";
        case EventTriggerType::PointerUp:
            return "PointerUp";
        case EventTriggerType::PointerClick:
            return "PointerClick";
        case EventTriggerType::Drag:
            return "Drag";
        case EventTriggerType::Drop:
            return "Drop";
        case EventTriggerType::Scroll:
            return "Scroll";
        case EventTriggerType::InitializePotentialDrag:
            return "InitializePotentialDrag";
        case EventTriggerType::BeginDrag:
            return "BeginDrag";
        case EventTriggerType::EndDrag:
            return "EndDrag";
    }
    return nullptr;
}

// Validity is decided by asking for a name and not by comparing with a range, so it does not
// depend on the enumerators being contiguous or in a given order.
EventTriggerType TriggerType(int type) {
    if (!TriggerName(EventTriggerType(type)))
        throw std::invalid_argument("EventTrigger: " + std::to_string(type) +
                                    " is not an EventTriggerType");
    return EventTriggerType(type);
}

// The script sees the event system's own pointer state when there is one (so it may keep it),
// else a copy of what a caller built on the stack.
std::shared_ptr<PointerEventData> Shared(PointerEventData& data) {
    // weak_from_this yields an empty pointer when no shared_ptr owns the object, so lock fails for
    // one built on the stack. When it succeeds, the script shares the caller's object, and what it
    // sets there, through Use for instance, is seen by the caller.
    if (auto owned = data.weak_from_this().lock()) return owned;
    // The copy has its own lifetime, so a script that keeps it holds no dangling reference once
    // the caller's stack frame is gone. What the script changes on it stays in the copy.
    return std::make_shared<PointerEventData>(data);
}

// The type is checked first, then the listener, and nothing is added to the trigger unless both
// pass. The engine's number for the new listener goes back to the script, and RemoveListener takes
// such a token together with the event type.
int AddScriptListener(EventTrigger& trigger, int type, OnPointerEvent fn) {
    const EventTriggerType kind = TriggerType(type);
    // A nil has to be refused here because the lambda below is a valid function even around an
    // empty callback, so the trigger would accept it and count it as a listener.
    if (!fn) throw std::invalid_argument("EventTrigger.AddListener: the listener is nil");
    // TriggerName cannot return null at this point, since TriggerType has already thrown for a
    // number without a name. The label for a press would be "EventTrigger.PointerDown".
    const std::string label = std::string("EventTrigger.") + TriggerName(kind);
    return trigger.AddListener(kind, [fn = std::move(fn), label](PointerEventData& data) {
        // The event arrives by reference but the script may hold on to it, so Shared turns it into
        // an owning pointer first. A failing listener is logged under its label and does not throw
        // into the trigger that is calling it.
        fn.Guarded(label, Shared(data));
    });
}

}  // namespace

void RegisterEngineUiEvents(Registry& reg) {
    // These are the numbers scripts pass as eventType, taken from the engine's enumerators. An
    // event type must appear both here and in TriggerName, or scripts would either lack its name
    // or be refused when they use it.
    reg.Enum("EventTriggerType")
        .Value("PointerEnter", int(EventTriggerType::PointerEnter))
        .Value("PointerExit", int(EventTriggerType::PointerExit))
        .Value("PointerDown", int(EventTriggerType::PointerDown))
        .Value("PointerUp", int(EventTriggerType::PointerUp))
        .Value("PointerClick", int(EventTriggerType::PointerClick))
        .Value("Drag", int(EventTriggerType::Drag))
        .Value("Drop", int(EventTriggerType::Drop))
        .Value("Scroll", int(EventTriggerType::Scroll))
        .Value("InitializePotentialDrag", int(EventTriggerType::InitializePotentialDrag))
        .Value("BeginDrag", int(EventTriggerType::BeginDrag))
        .Value("EndDrag", int(EventTriggerType::EndDrag));

    // The object and the graphic are held through wrappers, so they are read with Get and offered
    // without a setter, while the plain data members are bound directly.
    reg.Class<RaycastResult>("RaycastResult", ObjectKind::Plain)
        .Property("sceneObject", [](const RaycastResult& r) { return r.sceneObject.Get(); })
        .Property("graphic", [](const RaycastResult& r) { return r.graphic.Get(); })
        .Field("depth", &RaycastResult::depth)
        .Field("sortingOrder", &RaycastResult::sortingOrder)
        .Field("distance", &RaycastResult::distance)
        .Field("screenPosition", &RaycastResult::screenPosition)
        .Field("worldPosition", &RaycastResult::worldPosition)
        .Field("index", &RaycastResult::index)
        .Property("isValid", &RaycastResult::IsValid);

    // Pointer id, positions and deltas are bound as fields, so a script that builds its own event
    // can fill them in; the click, press and drag state has getters alone. The two raycast getters
    // return copies, so changing the result does not alter the event. The constructor creates the
    // object under a shared_ptr, so Shared finds an owner and passes on that same object.
    reg.Class<PointerEventData>("PointerEventData", ObjectKind::Plain)
        // Scripts make their own to drive a widget's handlers directly (a scroll view's drag).
        .Constructor([] { return std::make_shared<PointerEventData>(); })
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("scrollDelta", &PointerEventData::scrollDelta)
        .Property("clickTime", [](const PointerEventData& d) { return d.clickTime; })
        .Property("clickCount", [](const PointerEventData& d) { return d.clickCount; })
        .Property("pointerCurrentRaycast",
                  [](const PointerEventData& d) { return d.pointerCurrentRaycast; })
        .Property("pointerPressRaycast",
                  [](const PointerEventData& d) { return d.pointerPressRaycast; })
        .Property("pointerEnter", [](const PointerEventData& d) { return d.pointerEnter.Get(); })
        .Property("pointerPress", [](const PointerEventData& d) { return d.pointerPress.Get(); })
        .Property("rawPointerPress",
                  [](const PointerEventData& d) { return d.rawPointerPress.Get(); })
        .Property("pointerDrag", [](const PointerEventData& d) { return d.pointerDrag.Get(); })
        .Property("eligibleForClick", [](const PointerEventData& d) { return d.eligibleForClick; })
        .Property("dragging", [](const PointerEventData& d) { return d.dragging; })
        // Settable: a potential-drag handler may start its drag without the threshold.
        .Field("useDragThreshold", &PointerEventData::useDragThreshold)
        .Property("used", &PointerEventData::used)
        .Method("Use", &PointerEventData::Use);

    // The current system is looked up at each read of the property and not stored at registration,
    // so scripts follow a change of the current one.
    reg.Class<EventSystem>("EventSystem", ObjectKind::Handle)
        .Base<engine::Component>()
        .StaticProperty("current", [] { return EventSystem::current(); })
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .Field("multiClickTime", &EventSystem::multiClickTime)
        .Method("RaycastAll",
                [](const EventSystem& es, Vector2 position) { return es.RaycastAll(position); },
                {"position"})
        .Method("IsPointerOverUi", &EventSystem::IsPointerOverUi);

    reg.Class<GraphicRaycaster>("GraphicRaycaster", ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("eventCamera", &GraphicRaycaster::eventCamera)
        .Method("Raycast",
                [](const GraphicRaycaster& r, Vector2 position) {
                    // The engine call fills a vector it is given, while scripts get the list as a
                    // return value, so the wrapper owns the vector.
                    std::vector<RaycastResult> hits;
                    r.Raycast(position, hits);
                    // Turns the engine's order round, so that its last hit comes first for the
                    // script.
                    std::reverse(hits.begin(), hits.end());
                    // The index is rewritten after the reversal so that it agrees with the new
                    // places: hits A, B, C come out as C, B, A with index 0, 1, 2. Numbering them
                    // before the reversal would leave 2, 1, 0. The numbers start at 0.
                    for (size_t i = 0; i < hits.size(); ++i) hits[i].index = int(i);
                    return hits;
                },
                {"position"});

    reg.Class<EventTrigger>("EventTrigger", ObjectKind::Handle)
        .Base<engine::Component>()
        .Method("AddListener", &AddScriptListener, {"eventType", "listener"})
        .Method("RemoveListener",
                [](EventTrigger& t, int type, int token) {
                    // The type goes through the same check as in AddListener, so a bad number
                    // throws before the trigger is touched.
                    t.RemoveListener(TriggerType(type), token);
                },
                {"eventType", "token"})
        .Method("RemoveAllListeners", &EventTrigger::RemoveAllListeners)
        .Method("ListenerCount",
                [](EventTrigger& t, int type) {
                    // A trigger may hold several entries for one event type, so their listeners
                    // are added up: entries with 2 and 1 listeners for the same type give 3. The
                    // entryCount property counts the entries themselves, whatever their type.
                    int n = 0;
                    for (const auto& e : t.triggers)
                        if (e.eventID == TriggerType(type)) n += e.callback.listenerCount();
                    return n;
                },
                {"eventType"})
        .Property("entryCount", [](const EventTrigger& t) { return int(t.triggers.size()); });
}

}  // namespace rk::script
