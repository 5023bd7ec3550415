/*
 * Stores timed debug lines, stamping each with an expiry in unscaled time that Age later compares
 * with the clock.
 */
#include "engine/DebugDraw.h"

#include <algorithm>

#include "engine/Engine.h"

namespace rk::engine {

void DebugDraw::AddLine(Vector3 start, Vector3 end, Color color, float duration, double now) {
    float d = duration > 0.0f ? duration : 0.0f;
    m_lines.push_back({start, end, color, d, now + d});
}

void DebugDraw::Age(double now) {
    // Strictly less: a zero-duration line added at 5.0 survives Age(5.0) and goes at the first
    // later time.
    std::erase_if(m_lines, [now](const DebugLine& l) { return l.expiresAt < now; });
}

void DrawLine(Vector3 start, Vector3 end, Color color, float duration) {
    if (!Engine::Exists()) return;
    Engine& e = Engine::Current();
    e.GetDebugDraw().AddLine(start, end, color, duration, e.GetClock().UnscaledTime());
}

}  // namespace rk::engine
