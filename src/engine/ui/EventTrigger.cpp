#include "engine/ui/EventTrigger.h"

namespace rk::engine {

EventTrigger::Callback& EventTrigger::ListenersFor(EventTriggerType type) {
    for (Entry& e : triggers)
        if (e.eventID == type) return e.callback;
    triggers.push_back({type, {}});
    return triggers.back().callback;
}

int EventTrigger::AddListener(EventTriggerType type, Callback::Listener listener) {
    return ListenersFor(type).AddListener(std::move(listener));
}

void EventTrigger::RemoveListener(EventTriggerType type, int token) {
    for (Entry& e : triggers)
        if (e.eventID == type) e.callback.RemoveListener(token);
}

void EventTrigger::Run(EventTriggerType type, PointerEventData& data) {
    // By index: a listener may add entries.
    for (size_t i = 0; i < triggers.size(); ++i) {
        if (triggers[i].eventID != type) continue;
        triggers[i].callback.Invoke(data);  // Invoke works on a snapshot of the list
    }
}

}  // namespace rk::engine
