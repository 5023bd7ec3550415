/*
 * Turns queued key, button and pointer events into the state that the header's getters read. The
 * Queue calls only append to m_queue; ApplyQueued later replays that list in order, updating the
 * held keys, the down and up edges and the pointer samples. Mouse buttons travel as key codes, so
 * keys and buttons share one path.
 */
#include "engine/Input.h"

namespace rk::engine {

namespace {
// Kept in step with KeyCode by hand: a code left out here can't be found by name.
constexpr KeyName kKeyNames[] = {
    {"None", KeyCode::None},        {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab},
    {"Return", KeyCode::Return},    {"Escape", KeyCode::Escape},       {"Space", KeyCode::Space},
    {"Alpha0", KeyCode::Alpha0},    {"Alpha1", KeyCode::Alpha1},       {"Alpha2", KeyCode::Alpha2},
    {"Alpha3", KeyCode::Alpha3},    {"Alpha4", KeyCode::Alpha4},       {"Alpha5", KeyCode::Alpha5},
    {"Alpha6", KeyCode::Alpha6},    {"Alpha7", KeyCode::Alpha7},       {"Alpha8", KeyCode::Alpha8},
    {"Alpha9", KeyCode::Alpha9},    {"A", KeyCode::A},                 {"B", KeyCode::B},
    {"C", KeyCode::C},              {"D", KeyCode::D},                 {"E", KeyCode::E},
    {"F", KeyCode::F},              {"G", KeyCode::G},                 {"H", KeyCode::H},
    {"I", KeyCode::I},              {"J", KeyCode::J},                 {"K", KeyCode::K},
    {"L", KeyCode::L},              {"M", KeyCode::M},                 {"N", KeyCode::N},
    {"O", KeyCode::O},              {"P", KeyCode::P},                 {"Q", KeyCode::Q},
    {"R", KeyCode::R},              {"S", KeyCode::S},                 {"T", KeyCode::T},
    {"U", KeyCode::U},              {"V", KeyCode::V},                 {"W", KeyCode::W},
    {"X", KeyCode::X},              {"Y", KeyCode::Y},                 {"Z", KeyCode::Z},
    {"Delete", KeyCode::Delete},    {"UpArrow", KeyCode::UpArrow},     {"DownArrow", KeyCode::DownArrow},
    {"RightArrow", KeyCode::RightArrow}, {"LeftArrow", KeyCode::LeftArrow},
    {"Mouse0", KeyCode::Mouse0},    {"Mouse1", KeyCode::Mouse1},       {"Mouse2", KeyCode::Mouse2},
    {"Menu", KeyCode::Menu},
};
}  // namespace

std::span<const KeyName> KeyNames() { return kKeyNames; }

// Exact, case-sensitive match: "escape" gives nullopt, while "None" gives KeyCode::None, which is
// a found key.
std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    for (const KeyName& k : kKeyNames)
        if (k.name == name) return k.code;
    return std::nullopt;
}

// A button outside 0..2 maps to None and is dropped; button 1 becomes Mouse1 (324).
void Input::QueuePointerButton(int button, bool down) {
    KeyCode key = MouseKey(button);
    if (key == KeyCode::None) return;
    m_queue.push_back({down ? EventKind::KeyDown : EventKind::KeyUp, key, {}});
}

void Input::ApplyQueued() {
    // Edges and samples go even when nothing is queued; m_held stays, as a key can be held over
    // many frames.
    m_down.reset();
    m_up.reset();
    m_samples.clear();
    // Swap so an event queued while applying (a handler reacting) waits for the next frame.
    m_applying.swap(m_queue);
    for (const Event& e : m_applying) {
        int k = static_cast<int>(e.key);
        // Keeps None and codes outside the bitsets from reaching set and test, which throw when
        // out of range.
        bool valid = k > 0 && k < kKeyCount;
        switch (e.kind) {
            case EventKind::KeyDown:
                // Only a change counts, so a repeated down on a held key makes no second edge. A
                // down and up in one batch set both edges and leave the key not held.
                if (valid && !m_held.test(static_cast<size_t>(k))) {
                    m_held.set(static_cast<size_t>(k));
                    m_down.set(static_cast<size_t>(k));
                    NoteButton(e.key, PointerSample::Kind::ButtonDown);
                }
                break;
            case EventKind::KeyUp:
                if (valid && m_held.test(static_cast<size_t>(k))) {
                    m_held.reset(static_cast<size_t>(k));
                    m_up.set(static_cast<size_t>(k));
                    NoteButton(e.key, PointerSample::Kind::ButtonUp);
                }
                break;
            case EventKind::Pointer:
                // Updated in queue order, so in move to (5,5), press, move to (9,9) the press is
                // sampled at (5,5).
                m_pointer = e.position;
                m_samples.push_back({PointerSample::Kind::Move, -1, e.position});
                break;
        }
    }
    // Without this the next swap would put these events back in the queue and replay them.
    m_applying.clear();
}

void Input::NoteButton(KeyCode key, PointerSample::Kind kind) {
    // Mouse2 gives 2 and is sampled; Menu (319) gives -4 and is not.
    const int button = static_cast<int>(key) - static_cast<int>(KeyCode::Mouse0);
    if (button >= 0 && button <= 2) m_samples.push_back({kind, button, m_pointer});
}

// Held keys are let go without an up edge, and events still queued are lost.
void Input::Reset() {
    m_samples.clear();
    m_queue.clear();
    m_applying.clear();
    m_held.reset();
    m_down.reset();
    m_up.reset();
    m_pointer = {};
}

}  // namespace rk::engine
