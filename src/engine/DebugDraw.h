#pragma once
// Lines drawn for development views (outlines of queries, probes). Each line lasts its duration in
// unscaled seconds; the frame loop drops expired ones at step 1, right after the clock advances,
// so a line added during a frame is there for that frame's render pass at least. Owned by the
// Engine (Engine::Current().GetDebugDraw()); main thread only. A renderer draws Lines() as they
// stand.
#include <vector>

#include "engine/Math.h"

namespace rk::engine {

struct DebugLine {
    Vector3 start;
    Vector3 end;
    Color color;
    float duration = 0.0f;   // seconds, as asked
    double expiresAt = 0.0;  // unscaled time after which the line is dropped
};

class DebugDraw {
public:
    // A negative duration counts as 0: the line lasts until the next frame starts.
    void AddLine(Vector3 start, Vector3 end, Color color, float duration, double now);
    const std::vector<DebugLine>& Lines() const { return m_lines; }
    // Drops every line whose time ran out before `now`.
    void Age(double now);
    void Clear() { m_lines.clear(); }

private:
    std::vector<DebugLine> m_lines;
};

// Adds a line to the current engine's list, timed by its clock. Without an engine there is
// nothing to draw on and the call does nothing.
void DrawLine(Vector3 start, Vector3 end, Color color = Color::White(), float duration = 0.0f);

}  // namespace rk::engine
