#pragma once
// A timeline of input events for headless runs and tests, one event per line "FRAME EVENT ARGS":
//   3 key-down Escape
//   4 key-up Escape
//   10 pointer 540 960
//   10 button 0 down
// Frames count from 1; each frame's events are queued just before that frame runs, so they are
// applied in its input step. "#" starts a comment; blank lines are skipped.
#include <string_view>
#include <vector>

#include "engine/Input.h"

namespace rk::engine {

class InputScript {
public:
    // Throws std::invalid_argument("line N: ...") for a line it cannot read.
    static InputScript Parse(std::string_view text);

    // Queues every event of `frame` (call once per frame, frames ascending).
    void QueueFor(long long frame, Input& input);
    size_t Size() const { return m_events.size(); }

private:
    enum class Kind { KeyDown, KeyUp, Pointer, ButtonDown, ButtonUp };
    struct Event {
        long long frame;
        Kind kind;
        KeyCode key = KeyCode::None;
        Vector2 position;
        int button = 0;
    };
    std::vector<Event> m_events;  // by frame, in file order within a frame
    size_t m_next = 0;
};

}  // namespace rk::engine
