/*
 * Turns each frame's delta, measured or virtual, into scaled and unscaled time and splits the
 * scaled part into fixed steps. Advance runs first in a frame and fills the accumulator;
 * TakeFixedStep then removes one step per call until it returns false. Setters check before they
 * assign, so a throw leaves the old value.
 */
#include "engine/Clock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace rk::engine {

namespace {
// Accumulated float deltas drift (0.05 + 0.01 may land just under 0.06); without slack a frame
// would randomly lose a fixed step.
constexpr double kFixedSlack = 1e-9;
}  // namespace

int32_t TickCountMs() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    // Keeps the low 32 bits, so the count goes from 2147483647 to -2147483648 after about 24.8
    // days.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

Clock::Clock(bool virtualClock, double frameDelta, double fixedStep, double maxDeltaTime)
    : m_virtual(virtualClock),
      m_virtualDelta(0.0),
      m_fixedDeltaTime(0.02),
      m_maxDeltaTime(1.0 / 3),
      m_start(SteadyClock::now()),
      m_lastFrame(m_start) {
    // Called for its check and to store the delta; it also turns virtual mode on, so the next line
    // must restore the requested mode.
    SetVirtual(frameDelta);
    m_virtual = virtualClock;
    // Zero or less keeps the 0.02 default, while a positive step below the minimum throws.
    if (fixedStep > 0.0) SetFixedDeltaTime(fixedStep);
    SetMaxDeltaTime(maxDeltaTime);
}

double Clock::RealtimeSinceStartup() const {
    if (m_virtual) return m_virtualRealtime;
    return std::chrono::duration<double>(SteadyClock::now() - m_start).count();
}

void Clock::SetTimeScale(double scale) {
    if (!std::isfinite(scale))
        throw std::invalid_argument("the time scale must be a finite number, got " +
                                    std::to_string(scale));
    m_timeScale = scale < 0.0 ? 0.0 : scale;
}

void Clock::SetFixedDeltaTime(double step) {
    // The lower bound keeps one frame's catch-up to a bounded number of steps.
    if (!std::isfinite(step) || step < kMinFixedDeltaTime)
        throw std::invalid_argument("the fixed delta time must be a finite number of seconds >= " +
                                    std::to_string(kMinFixedDeltaTime) + ", got " +
                                    std::to_string(step));
    m_fixedDeltaTime = step;
}

void Clock::SetMaxDeltaTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0)
        throw std::invalid_argument(
            "the maximum delta time must be a finite number of seconds "
            ">= 0, got " +
            std::to_string(seconds));
    m_maxDeltaTime = seconds;
}

void Clock::SetVirtual(double frameDelta) {
    if (!std::isfinite(frameDelta))
        throw std::invalid_argument("the frame delta must be a finite number of seconds, got " +
                                    std::to_string(frameDelta));
    m_virtual = true;
    m_virtualDelta = frameDelta < 0.0 ? 0.0 : frameDelta;
}

void Clock::SetReal() {
    m_virtual = false;
    // Without this restart the next real frame would also count the time spent in virtual mode.
    m_lastFrame = SteadyClock::now();
}

void Clock::Advance() {
    ++m_frameCount;
    double unscaled;
    if (m_virtual) {
        unscaled = m_virtualDelta;
        m_virtualRealtime += unscaled;
    } else {
        auto now = SteadyClock::now();
        unscaled = std::chrono::duration<double>(now - m_lastFrame).count();
        m_lastFrame = now;
        // Only measured deltas are clamped, so after a long stall UnscaledTime falls behind
        // RealtimeSinceStartup.
        unscaled = std::clamp(unscaled, 0.0, m_maxDeltaTime);
    }
    m_unscaledDeltaTime = unscaled;
    m_unscaledTime += unscaled;
    m_deltaTime = unscaled * m_timeScale;
    m_time += m_deltaTime;
    // Maximum-allowed-timestep rule: one frame's fixed steps cover at most maxDeltaTime (and at
    // least one step), so the catch-up loop is bounded whatever the delta or time scale.
    double limit = std::max(m_maxDeltaTime, m_fixedDeltaTime);
    // With a limit of 1/3 and a step of 0.02, a virtual delta of 1.0 leaves about 0.3333 here: 16
    // steps, and the rest is dropped.
    m_fixedAccumulator = std::min(m_fixedAccumulator + m_deltaTime, limit + kFixedSlack);
}

bool Clock::TakeFixedStep() {
    // The slack can grant a step slightly early, making the subtraction below negative; the max
    // brings that back to 0.
    if (m_fixedAccumulator + kFixedSlack < m_fixedDeltaTime) return false;
    m_fixedAccumulator = std::max(0.0, m_fixedAccumulator - m_fixedDeltaTime);
    return true;
}

}  // namespace rk::engine
