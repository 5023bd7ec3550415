#include "engine/Clock.h"

#include <algorithm>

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
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

Clock::Clock(bool virtualClock, double frameDelta, double fixedStep, double maxDeltaTime)
    : m_virtual(virtualClock),
      m_virtualDelta(frameDelta),
      m_fixedDeltaTime(fixedStep > 0.0 ? fixedStep : 0.02),
      m_maxDeltaTime(maxDeltaTime),
      m_start(SteadyClock::now()),
      m_lastFrame(m_start) {}

double Clock::RealtimeSinceStartup() const {
    if (m_virtual) return m_virtualRealtime;
    return std::chrono::duration<double>(SteadyClock::now() - m_start).count();
}

void Clock::SetFixedDeltaTime(double step) {
    if (step > 0.0) m_fixedDeltaTime = step;
}

void Clock::SetVirtual(double frameDelta) {
    m_virtual = true;
    m_virtualDelta = frameDelta < 0.0 ? 0.0 : frameDelta;
}

void Clock::SetReal() {
    m_virtual = false;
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
        unscaled = std::clamp(unscaled, 0.0, m_maxDeltaTime);
    }
    m_unscaledDeltaTime = unscaled;
    m_unscaledTime += unscaled;
    m_deltaTime = unscaled * m_timeScale;
    m_time += m_deltaTime;
    m_fixedAccumulator += m_deltaTime;
}

bool Clock::TakeFixedStep() {
    if (m_fixedAccumulator + kFixedSlack < m_fixedDeltaTime) return false;
    m_fixedAccumulator = std::max(0.0, m_fixedAccumulator - m_fixedDeltaTime);
    return true;
}

}  // namespace rk::engine
