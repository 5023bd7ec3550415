#include "engine/Input.h"

namespace rk::engine {

void Input::QueuePointerButton(int button, bool down) {
    KeyCode key = MouseKey(button);
    if (key == KeyCode::None) return;
    m_queue.push_back({down ? EventKind::KeyDown : EventKind::KeyUp, key, {}});
}

void Input::ApplyQueued() {
    m_down.reset();
    m_up.reset();
    // Swap so an event queued while applying (a handler reacting) waits for the next frame.
    m_applying.swap(m_queue);
    for (const Event& e : m_applying) {
        int k = static_cast<int>(e.key);
        bool valid = k > 0 && k < kKeyCount;
        switch (e.kind) {
            case EventKind::KeyDown:
                if (valid && !m_held.test(static_cast<size_t>(k))) {
                    m_held.set(static_cast<size_t>(k));
                    m_down.set(static_cast<size_t>(k));
                }
                break;
            case EventKind::KeyUp:
                if (valid && m_held.test(static_cast<size_t>(k))) {
                    m_held.reset(static_cast<size_t>(k));
                    m_up.set(static_cast<size_t>(k));
                }
                break;
            case EventKind::Pointer:
                m_pointer = e.position;
                break;
        }
    }
    m_applying.clear();
}

void Input::Reset() {
    m_queue.clear();
    m_applying.clear();
    m_held.reset();
    m_down.reset();
    m_up.reset();
    m_pointer = {};
}

}  // namespace rk::engine
