/*
 * Keeps a component's cached run state in line with its own flags and its object's, and ties its
 * routines to it. RefreshState is the one place that sends OnEnable and OnDisable, and it does so
 * only when the combined state changes.
 */
#include "engine/Component.h"

#include <exception>
#include <string>

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/TracedError.h"

namespace rk::engine {

void ReportCallException(const Component* component, std::string_view call) {
    std::string where = component ? std::string(component->TypeName()) : std::string("engine");
    where += '.';
    where += call;
    LogCurrentException("Exception in " + where);
}

Transform* Component::transform() const {
    return m_owner ? m_owner->transform() : nullptr;
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    RefreshState();
}

void Component::RefreshState() {
    bool runnable =
        m_enabled && m_awoken && !m_destroying && m_owner && m_owner->ActiveInHierarchy();
    // Set before the early return because m_started can change while runnable stays the same.
    m_ticking = runnable && m_started;
    if (runnable == m_runnable) return;
    // Stored before the callback, so a SetEnabled call made inside OnEnable or OnDisable compares
    // against the new state instead of sending the same call again.
    m_runnable = runnable;
    try {
        if (runnable) {
            OnEnable();
        } else {
            OnDisable();
        }
    } catch (...) {
        ReportCallException(this, runnable ? "OnEnable" : "OnDisable");
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (m_destroying) return {};  // an OnDisable / OnDestroy must not outlive its component
    if (!m_owner || !m_owner->ActiveInHierarchy()) {
        Log::Warning("StartRoutine: " + std::string(TypeName()) +
                     " is on an inactive object; routine not started");
        return {};
    }
    RoutineScheduler* scheduler = RoutineScheduler::Current();
    // With no scheduler the caller gets an empty handle, here without a warning.
    if (!scheduler) return {};
    return scheduler->Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    RoutineScheduler* scheduler = RoutineScheduler::Current();
    // Only this component's own routines.
    if (scheduler && scheduler->Owner(handle) == this) scheduler->Stop(handle);
}

void Component::StopAllRoutines() {
    if (RoutineScheduler* scheduler = RoutineScheduler::Current()) scheduler->StopAll(this);
}

}  // namespace rk::engine
