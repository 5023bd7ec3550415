#pragma once
// The frame-driven timer scheduler: timers in three phases (per frame, late in the frame, per
// fixed step), each with an active table and a staging table for timers made since that phase's
// last pass. Handles start at 1 and are never given out twice. Records are pooled: making,
// starting and stopping timers in steady state allocates nothing. A component on the app's root
// object; Instance() is set when it is created. Main thread only; work from other threads comes
// through the main-thread dispatch (ThreadNotification).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/OrderedIntTable.h"
#include "core/Timer.h"
#include "engine/Component.h"

namespace rk {

class TimerManager : public engine::Component {
    RK_COMPONENT_NOCOPY(TimerManager)

    TimerManager();
    ~TimerManager() override;

    static TimerManager* Instance() { return instance; }

    // Creates a timer in the named phase, not started; returns its handle.
    int32_t GetUpdateTimer(float _delay, script::OnCallBackFloat _OnCallBack, bool _one_times,
                           bool _is_frame, bool _scaleTime);
    int32_t GetLateUpdateTimer(float _delay, script::OnCallBackFloat _OnCallBack, bool _one_times,
                               bool _is_frame, bool _scaleTime);
    int32_t GetFixedUpdateTimer(float _delay, script::OnCallBackFloat _OnCallBack, bool _one_times,
                                bool _is_frame, bool _scaleTime);

    // Every handle-taking operation ignores a handle that no table holds.
    void OnStartTimer(int32_t _timerIndex);  // does not restart a running countdown
    void OnPauseTimer(int32_t _timerIndex);
    void OnResumeTimer(int32_t _timerIndex);
    void OnStopTimer(int32_t _timerIndex);  // callback dropped; leaves its table at the next pass
    bool IsTimerRunning(int32_t _timerIndex);
    void SetTimerID(int32_t timerIndex, int32_t id);
    // Tag-wide: every timer whose ID equals id; -1 selects every timer.
    void PauseAllTimer(int32_t id);
    void ResumeAllTimer(int32_t id);
    void StopAllTimmer(int32_t id);
    // Drops every registered timer without firing it; handles given out stay dead.
    void Dispose();

    // The record of a handle in any of the six tables, or null.
    Timer* GetSaveTimer(int32_t _timerIndex);

    // Inspection for tests and benchmarks.
    size_t FreeListSize() const { return cacheTimerList.size(); }
    size_t ActiveCount(int phase) const;  // 0 frame, 1 late, 2 fixed
    size_t StagingCount(int phase) const;

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;

private:
    using Table = OrderedIntTable<Timer*>;
    struct Phase {
        Table active;
        Table staging;
        // Records of this phase that became over since its last sweep (each once).
        std::vector<Timer*> overQueue;
    };

    int32_t Create(Phase& phase, float delay, script::OnCallBackFloat cb, bool oneTimes,
                   bool isFrame, bool scaled);
    Timer* GetTimer();
    void MarkOver(Timer* t);
    Phase* PhaseOf(const Timer* t);
    void RunPass(Phase& phase, bool fixed);
    void RecycleTimerOverTimer(Phase& phase);
    template <class F>
    void ForEachTimer(F&& f);

    static inline TimerManager* instance = nullptr;

    std::vector<Timer*> cacheTimerList;  // free list, most recently swept at the back
    Phase m_phases[3];                   // frame, late, fixed
    std::vector<Timer*> delayRecycleList;
    std::vector<std::pair<int32_t, Timer*>> m_sweepOrder;
    int32_t timerIndex = 0;

    // Record storage: chunks that never move, so records stay put and sit close together.
    std::vector<std::unique_ptr<Timer[]>> m_chunks;
    size_t m_chunkUsed = 0;
    // Records dropped by Dispose: reused, reset to fresh, before a new one is made.
    std::vector<Timer*> m_spare;
};

}  // namespace rk
