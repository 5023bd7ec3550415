#include "core/TimerManager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace rk {

namespace {

constexpr size_t kChunk = 1024;

int32_t CurrentFrame() {
    return static_cast<int32_t>(engine::Engine::Current().GetClock().FrameCount());
}

}  // namespace

void Timer::OnTimeUp(float time, int32_t frame) {
    if (!onCallBack) {
        isOver = true;
        return;
    }
    if (one_times) {
        isOver = true;
    } else {
        if (!is_frame) leftDelay += delay;
        start_frame_count = frame;
    }
    // Called from a local: a callback that stops its own timer (or disposes the manager) drops
    // the record's callback, which must not destroy the callable while it runs.
    script::OnCallBackFloat running = std::move(onCallBack);
    onCallBack.Reset();
    const uint32_t epoch = callbackEpoch;
    try {
        running(time);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("error: timer callBack") + e.what());
    } catch (...) {
        engine::Log::Error("error: timer callBackunknown exception");
    }
    if (callbackEpoch == epoch) onCallBack = std::move(running);
}

TimerManager::TimerManager() = default;
TimerManager::~TimerManager() = default;

void TimerManager::Awake() {
    instance = this;
}

void TimerManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void TimerManager::Update() {
    RunPass(m_phases[0], false);
}

void TimerManager::LateUpdate() {
    RunPass(m_phases[1], false);
}

void TimerManager::FixedUpdate() {
    RunPass(m_phases[2], true);
}

Timer* TimerManager::GetTimer() {
    // From the end: the most recently swept record first.
    for (size_t i = cacheTimerList.size(); i-- > 0;) {
        Timer* t = cacheTimerList[i];
        if (t->CanBeUse()) {
            cacheTimerList.erase(cacheTimerList.begin() + static_cast<std::ptrdiff_t>(i));
            t->SetUse();
            return t;
        }
    }
    int32_t frame = CurrentFrame();
    if (!m_spare.empty()) {
        Timer* t = m_spare.back();
        m_spare.pop_back();
        t->Renew(frame);
        return t;
    }
    if (m_chunks.empty() || m_chunkUsed == kChunk) {
        m_chunks.push_back(std::make_unique<Timer[]>(kChunk));
        m_chunkUsed = 0;
    }
    Timer* t = &m_chunks.back()[m_chunkUsed++];
    *t = Timer(frame);
    return t;
}

int32_t TimerManager::Create(Phase& phase, float delay, script::OnCallBackFloat cb, bool oneTimes,
                             bool isFrame, bool scaled) {
    Timer* t = GetTimer();
    ++timerIndex;
    t->phase = static_cast<int8_t>(&phase - m_phases);
    phase.staging.Insert(timerIndex, t);
    t->InitData(delay, std::move(cb), oneTimes, isFrame, scaled, timerIndex);
    return timerIndex;
}

int32_t TimerManager::GetUpdateTimer(float _delay, script::OnCallBackFloat _OnCallBack,
                                     bool _one_times, bool _is_frame, bool _scaleTime) {
    return Create(m_phases[0], _delay, std::move(_OnCallBack), _one_times, _is_frame, _scaleTime);
}

int32_t TimerManager::GetLateUpdateTimer(float _delay, script::OnCallBackFloat _OnCallBack,
                                         bool _one_times, bool _is_frame, bool _scaleTime) {
    return Create(m_phases[1], _delay, std::move(_OnCallBack), _one_times, _is_frame, _scaleTime);
}

int32_t TimerManager::GetFixedUpdateTimer(float _delay, script::OnCallBackFloat _OnCallBack,
                                          bool _one_times, bool _is_frame, bool _scaleTime) {
    return Create(m_phases[2], _delay, std::move(_OnCallBack), _one_times, _is_frame, _scaleTime);
}

Timer* TimerManager::GetSaveTimer(int32_t _timerIndex) {
    for (Phase& p : m_phases) {
        if (Timer** t = p.active.Find(_timerIndex)) return *t;
        if (Timer** t = p.staging.Find(_timerIndex)) return *t;
    }
    return nullptr;
}

void TimerManager::MarkOver(Timer* t) {
    if (!t->isOver || t->sweepQueued || t->phase < 0) return;
    t->sweepQueued = true;
    m_phases[t->phase].overQueue.push_back(t);
}

void TimerManager::OnStartTimer(int32_t _timerIndex) {
    if (Timer* t = GetSaveTimer(_timerIndex)) t->OnStart(CurrentFrame());
}

void TimerManager::OnPauseTimer(int32_t _timerIndex) {
    if (Timer* t = GetSaveTimer(_timerIndex)) t->OnPause();
}

void TimerManager::OnResumeTimer(int32_t _timerIndex) {
    if (Timer* t = GetSaveTimer(_timerIndex)) t->OnResume();
}

void TimerManager::OnStopTimer(int32_t _timerIndex) {
    if (Timer* t = GetSaveTimer(_timerIndex)) {
        t->OnStop();
        MarkOver(t);
    }
}

bool TimerManager::IsTimerRunning(int32_t _timerIndex) {
    Timer* t = GetSaveTimer(_timerIndex);
    return t && t->IsRunning();
}

void TimerManager::SetTimerID(int32_t _timerIndex, int32_t id) {
    if (Timer* t = GetSaveTimer(_timerIndex)) t->ID = id;
}

template <class F>
void TimerManager::ForEachTimer(F&& f) {
    // Frame staging, frame active, late staging, late active, fixed staging, fixed active.
    for (Phase& p : m_phases) {
        p.staging.ForEach([&](int32_t, Timer* t) { f(t); });
        p.active.ForEach([&](int32_t, Timer* t) { f(t); });
    }
}

void TimerManager::PauseAllTimer(int32_t id) {
    ForEachTimer([id](Timer* t) {
        if (id == -1 || t->ID == id) t->isStarted = false;
    });
}

void TimerManager::ResumeAllTimer(int32_t id) {
    ForEachTimer([id](Timer* t) {
        if (id == -1 || t->ID == id) t->isStarted = true;
    });
}

void TimerManager::StopAllTimmer(int32_t id) {
    ForEachTimer([this, id](Timer* t) {
        if (id == -1 || t->ID == id) {
            t->OnStop();
            MarkOver(t);
        }
    });
}

void TimerManager::Dispose() {
    for (Phase& p : m_phases) {
        auto drop = [this](int32_t, Timer* t) {
            t->DropCallback();
            t->sweepQueued = false;
            t->phase = -1;
            m_spare.push_back(t);
        };
        p.staging.ForEach(drop);
        p.active.ForEach(drop);
        p.staging.Clear();
        p.active.Clear();
        p.overQueue.clear();
    }
}

size_t TimerManager::ActiveCount(int phase) const {
    return static_cast<size_t>(m_phases[phase].active.Size());
}

size_t TimerManager::StagingCount(int phase) const {
    return static_cast<size_t>(m_phases[phase].staging.Size());
}

void TimerManager::RecycleTimerOverTimer(Phase& phase) {
    // Only records that became over can be swept, so the sweep looks at those instead of
    // walking the whole table; sorting by slot gives the table's order, the order in which
    // a full walk would have collected them.
    m_sweepOrder.clear();
    for (Timer* t : phase.overQueue) {
        t->sweepQueued = false;
        if (!t->isOver) continue;  // started again since
        int32_t slot = phase.active.FindSlot(t->timerIndex);
        if (slot >= 0 && phase.active.SlotValue(slot) == t) m_sweepOrder.emplace_back(slot, t);
    }
    phase.overQueue.clear();
    if (m_sweepOrder.empty()) return;
    std::sort(m_sweepOrder.begin(), m_sweepOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [slot, t] : m_sweepOrder) delayRecycleList.push_back(t);
    for (Timer* t : delayRecycleList) {
        phase.active.Remove(t->timerIndex);
        t->phase = -1;
        // A fired one-shot is over but still started: no handle reaches it again and the free
        // list would never hand it out, so it waits with the spares (reset to a fresh record
        // when reused, as a new one would be) instead of lengthening every free-list search.
        if (t->CanBeUse()) {
            cacheTimerList.push_back(t);
        } else {
            t->DropCallback();
            m_spare.push_back(t);
        }
    }
    delayRecycleList.clear();
}

void TimerManager::RunPass(Phase& phase, bool fixed) {
    if (!phase.staging.Empty()) {
        Table& s = phase.staging;
        for (int32_t i = 0; i < s.SlotCount(); ++i) {
            if (s.SlotUsed(i)) phase.active.Insert(s.SlotKey(i), s.SlotValue(i));
        }
        s.Clear();
    }
    if (phase.active.Empty()) return;
    RecycleTimerOverTimer(phase);

    const engine::Clock& c = engine::Engine::Current().GetClock();
    TimerClock clock;
    clock.scaledDelta = static_cast<float>(c.DeltaTime());
    clock.unscaledDelta = static_cast<float>(c.UnscaledDeltaTime());
    clock.fixedStep = static_cast<float>(c.FixedDeltaTime());
    clock.frame = static_cast<int32_t>(c.FrameCount());

    // Re-read the slot count each step: a Dispose from a callback empties the table and ends
    // the walk. Nothing else changes the table during its own pass.
    Table& a = phase.active;
    for (int32_t i = 0; i < a.SlotCount(); ++i) {
        if (!a.SlotUsed(i)) continue;
        Timer* t = a.SlotValue(i);
        if (t->OnUpdate(fixed, clock) && t->isOver) MarkOver(t);
    }
}

}  // namespace rk
