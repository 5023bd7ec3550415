#pragma once
// One scheduled timer of the TimerManager: a plain record, reused through the manager's free
// list. The manager owns every record; handles, not pointers, are what callers keep.
// Main thread only.
#include <cstdint>

#include "script/Callback.h"

namespace rk {

// What one phase pass reads from the clock, taken once per pass.
struct TimerClock {
    float scaledDelta = 0;    // the frame delta in game time (the engine's delta)
    float unscaledDelta = 0;  // the frame delta in real time
    float fixedStep = 0;      // the fixed step length
    int32_t frame = 0;        // engine frame number
};

class Timer {
public:
    float delay = 0;                     // seconds in time mode, frames in frame mode
    script::OnCallBackFloat onCallBack;  // null after a stop
    bool one_times = false;
    bool is_frame = false;
    bool scaledTime = false;
    bool isStarted = false;
    float leftDelay = 0;  // time mode: seconds left until the next firing; may go negative
    bool isOver = false;
    int32_t start_frame_count = 0;
    int32_t timerIndex = 0;
    int32_t ID = -1;  // caller-chosen group tag; -1 untagged

    // Manager bookkeeping: the phase whose tables hold it, and whether it waits for that
    // phase's sweep.
    int8_t phase = -1;
    bool sweepQueued = false;
    // Changes whenever the callback is dropped or replaced: a firing timer whose callback ended
    // or reused it must not get the running callable back.
    uint32_t callbackEpoch = 0;

    explicit Timer(int32_t frame = 0) : start_frame_count(frame) {}

    void InitData(float _delay, script::OnCallBackFloat _OnCallBack, bool _one_times,
                  bool _is_frame, bool _scaledTime, int32_t _timerIndex) {
        delay = _delay;
        onCallBack = std::move(_OnCallBack);
        one_times = _one_times;
        is_frame = _is_frame;
        scaledTime = _scaledTime;
        timerIndex = _timerIndex;
        ++callbackEpoch;
    }
    // Back to a fresh record, as a new one would be; the epoch still moves on.
    void Renew(int32_t frame) {
        uint32_t epoch = callbackEpoch;
        *this = Timer(frame);
        callbackEpoch = epoch + 1;
    }
    void DropCallback() {
        onCallBack.Reset();
        ++callbackEpoch;
    }
    void OnStart(int32_t frame) {
        isOver = false;
        if (!isStarted) {
            isStarted = true;
            leftDelay = delay;
            start_frame_count = frame;
        }
    }
    void OnPause() { isStarted = false; }
    void OnResume() { isStarted = true; }
    void OnStop() {
        DropCallback();
        ID = -1;
        isOver = true;
        isStarted = false;
    }
    void OnReset(int32_t frame) {
        leftDelay = delay;
        start_frame_count = frame;
    }
    bool IsOver() const { return isOver; }
    bool IsRunning() const { return isStarted && !isOver; }
    void SetUse() { isOver = false; }
    bool CanBeUse() const { return isOver && !isStarted; }

    // Advances the timer by one pass; fires it when due. Returns true if it fired.
    bool OnUpdate(bool is_fixedUpdate, const TimerClock& clock) {
        if (isOver || !isStarted) return false;
        float t = scaledTime ? clock.scaledDelta : clock.unscaledDelta;
        if (is_frame) {
            if (static_cast<float>(clock.frame) < delay + static_cast<float>(start_frame_count))
                return false;
        } else {
            if (is_fixedUpdate) t = clock.fixedStep;
            leftDelay -= t;
            if (leftDelay > 0) return false;
        }
        OnTimeUp(t, clock.frame);
        return true;
    }

    // Fires: state first, then the callback. A callback failure is caught and logged; the state
    // set before the call stands.
    void OnTimeUp(float time, int32_t frame);
};

}  // namespace rk
