// Script surface of the timer scheduler.
#include "core/TimerManager.h"
#include "script/ManagerClass.h"

namespace rk {

void RegisterTimers(script::Registry& reg) {
    using T = TimerManager;
    // One list of names serves the three creating methods, which therefore share the order of
    // their arguments. A parameter added to one of them has to be added to all three, or this list
    // must be split.
    const std::vector<std::string> create{"_delay", "_OnCallBack", "_one_times", "_is_frame",
                                          "_scaleTime"};
    // Two kinds of number are in use. The single-timer calls take a timer index; the calls for all
    // timers take an id, which SetTimerID ties to an index.
    ManagerClass<T>(reg, "TimerManager")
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
