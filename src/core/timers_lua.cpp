// Script surface of the timer scheduler.
#include "app/ScriptSurface.h"
#include "core/TimerManager.h"
#include "engine/ComponentRegistry.h"

namespace rk {

void RegisterTimers(script::Registry& reg) {
    using T = TimerManager;
    engine::RegisterComponentType<T>("TimerManager");
    const std::vector<std::string> create{"_delay", "_OnCallBack", "_one_times", "_is_frame",
                                          "_scaleTime"};
    reg.Class<T>("TimerManager", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return T::Instance(); })
        .Method("GetUpdateTimer", &T::GetUpdateTimer, create)
        .Method("GetLateUpdateTimer", &T::GetLateUpdateTimer, create)
        .Method("GetFixedUpdateTimer", &T::GetFixedUpdateTimer, create)
        .Method("OnStartTimer", &T::OnStartTimer, {"_timerIndex"})
        .Method("OnPauseTimer", &T::OnPauseTimer, {"_timerIndex"})
        .Method("OnResumeTimer", &T::OnResumeTimer, {"_timerIndex"})
        .Method("OnStopTimer", &T::OnStopTimer, {"_timerIndex"})
        .Method("IsTimerRunning", &T::IsTimerRunning, {"_timerIndex"})
        .Method("SetTimerID", &T::SetTimerID, {"timerIndex", "id"})
        .Method("PauseAllTimer", &T::PauseAllTimer, {"id"})
        .Method("ResumeAllTimer", &T::ResumeAllTimer, {"id"})
        .Method("StopAllTimmer", &T::StopAllTimmer, {"id"})
        .Method("Dispose", &T::Dispose);
}

}  // namespace rk
