#pragma once
// Keyboard, pointer and mouse-button state. Events are queued at any time on the main thread (by
// the runner, the device layer or tests) and applied together at step 2 of the next frame, so
// "went down this frame" is true for exactly one frame. Owned by the Engine:
// Engine::Current().GetInput().
#include <bitset>
#include <optional>
#include <span>
#include <string_view>
#include <cstdint>
#include <vector>

#include "engine/Math.h"

namespace rk::engine {

// Numbering follows the common game-engine key table, which scripts may use as integers.
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,  // also the Android back key
    Space = 32,
    Alpha0 = 48,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Mouse0 = 323,
    Mouse1 = 324,
    Mouse2 = 325,
    Menu = 319,
};

// Every named key, in declaration order ("Escape" -> KeyCode::Escape).
struct KeyName {
    std::string_view name;
    KeyCode code;
};
std::span<const KeyName> KeyNames();
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

class Input {
public:
    static constexpr int kKeyCount = 512;

    // One pointer change as it was applied: a move, or a mouse button going down or up (at the
    // pointer position of that moment).
    struct PointerSample {
        enum class Kind : uint8_t { Move, ButtonDown, ButtonUp };
        Kind kind;
        int button;  // 0..2 for button samples, -1 for moves
        Vector2 position;
    };

    void QueueKeyDown(KeyCode key) { m_queue.push_back({EventKind::KeyDown, key, {}}); }
    void QueueKeyUp(KeyCode key) { m_queue.push_back({EventKind::KeyUp, key, {}}); }
    void QueuePointer(Vector2 position) {
        m_queue.push_back({EventKind::Pointer, KeyCode::None, position});
    }
    // button 0..2 = Mouse0..Mouse2 (0 is the primary touch).
    void QueuePointerButton(int button, bool down);

    bool GetKey(KeyCode key) const { return Test(m_held, key); }
    bool GetKeyDown(KeyCode key) const { return Test(m_down, key); }
    bool GetKeyUp(KeyCode key) const { return Test(m_up, key); }
    bool AnyKey() const { return m_held.any(); }
    bool AnyKeyDown() const { return m_down.any(); }
    Vector2 MousePosition() const { return m_pointer; }
    bool GetMouseButton(int button) const { return GetKey(MouseKey(button)); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(MouseKey(button)); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(MouseKey(button)); }

    // The pointer changes the last ApplyQueued made, in the order they were queued, so a press
    // and release inside one frame are both seen.
    std::span<const PointerSample> PointerSamplesThisFrame() const { return m_samples; }

    // Engine side, step 2: clears this-frame edges and applies the queue in order.
    void ApplyQueued();
    void Reset();

private:
    enum class EventKind : uint8_t { KeyDown, KeyUp, Pointer };
    struct Event {
        EventKind kind;
        KeyCode key;
        Vector2 position;
    };

    static KeyCode MouseKey(int button) {
        return button >= 0 && button <= 2 ? static_cast<KeyCode>(323 + button) : KeyCode::None;
    }
    void NoteButton(KeyCode key, PointerSample::Kind kind);
    static bool Test(const std::bitset<kKeyCount>& bits, KeyCode key) {
        int k = static_cast<int>(key);
        return k > 0 && k < kKeyCount && bits.test(static_cast<size_t>(k));
    }

    std::vector<Event> m_queue;
    std::vector<Event> m_applying;
    std::bitset<kKeyCount> m_held;
    std::bitset<kKeyCount> m_down;
    std::bitset<kKeyCount> m_up;
    Vector2 m_pointer;
    std::vector<PointerSample> m_samples;
};

}  // namespace rk::engine
