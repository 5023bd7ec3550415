#pragma once
// The engine clock, owned by the Engine and read through Engine::Current().GetClock(). Advanced
// once per frame (step 1). Virtual mode adds an exact delta per frame, so tests and the runner's
// fixed-dt mode are deterministic; real mode measures steady_clock and clamps to maxDeltaTime.
// Main thread only.
#include <chrono>
#include <cstdint>

namespace rk::engine {

// System tick count in milliseconds from the monotonic clock; signed 32-bit, wraps.
int32_t TickCountMs();

class Clock {
public:
    Clock(bool virtualClock, double frameDelta, double fixedStep, double maxDeltaTime);

    // Scaled time and delta (affected by TimeScale).
    double Time() const { return m_time; }
    double DeltaTime() const { return m_inFixedStep ? m_fixedDeltaTime : m_deltaTime; }
    double UnscaledTime() const { return m_unscaledTime; }
    double UnscaledDeltaTime() const { return m_unscaledDeltaTime; }
    // Frames run so far: 0 before the first Frame(), the current frame's number inside one.
    int64_t FrameCount() const { return m_frameCount; }
    // Virtual mode: the sum of virtual deltas; real mode: wall time since the engine started.
    double RealtimeSinceStartup() const;

    // The setters refuse values outside their range with std::invalid_argument naming it.
    // Time scale: finite, and a negative one reads as 0.
    double TimeScale() const { return m_timeScale; }
    void SetTimeScale(double scale);
    // Fixed step: finite and at least kMinFixedDeltaTime.
    double FixedDeltaTime() const { return m_fixedDeltaTime; }
    void SetFixedDeltaTime(double step);
    // The most game time one frame's fixed steps catch up on; finite and not negative. Time
    // beyond it is dropped, so a slow frame or a huge time scale slows the simulation down
    // instead of making the next frame longer still.
    double MaxDeltaTime() const { return m_maxDeltaTime; }
    void SetMaxDeltaTime(double seconds);
    static constexpr double kMinFixedDeltaTime = 1e-4;
    bool InFixedStep() const { return m_inFixedStep; }

    bool IsVirtual() const { return m_virtual; }
    double VirtualDelta() const { return m_virtualDelta; }
    void SetVirtual(double frameDelta);
    void SetReal();

    // Engine side: step 1 of a frame, then the fixed steps drawn from the accumulator.
    void Advance();
    bool TakeFixedStep();
    void SetInFixedStep(bool inStep) { m_inFixedStep = inStep; }

private:
    using SteadyClock = std::chrono::steady_clock;

    bool m_virtual;
    double m_virtualDelta;
    double m_fixedDeltaTime;
    double m_maxDeltaTime;
    double m_timeScale = 1.0;
    double m_time = 0.0;
    double m_unscaledTime = 0.0;
    double m_deltaTime = 0.0;
    double m_unscaledDeltaTime = 0.0;
    double m_virtualRealtime = 0.0;
    double m_fixedAccumulator = 0.0;
    int64_t m_frameCount = 0;
    bool m_inFixedStep = false;
    SteadyClock::time_point m_start;
    SteadyClock::time_point m_lastFrame;
};

}  // namespace rk::engine
