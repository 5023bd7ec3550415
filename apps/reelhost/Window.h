#pragma once
// The runner's desktop window: shows each drawn frame and turns the window's mouse and key
// events into the engine's input. The SDL2 backend (window_sdl.cpp) is built when SDL2 is found
// at configure time; otherwise window_none.cpp refuses to open one. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "engine/Input.h"
#include "engine/Math.h"

namespace rk::engine {
class Texture;
}

namespace reelhost {

class Window {
public:
    virtual ~Window() = default;
    // A window showing width x height frame pixels; null with `error` set when none can be made.
    static std::unique_ptr<Window> Open(const std::string& title, int width, int height,
                                        std::string* error);
    // Queues what happened since the last call into `input`; false once the window was closed.
    virtual bool Poll(rk::engine::Input& input) = 0;
    // Shows the frame (RGBA8, rows top-down, the size given to Open).
    virtual void Present(const rk::engine::Texture& frame) = 0;
};

// A window position (pixels from the top left, y down) as engine screen pixels (from the bottom
// left, y up), at the pixel's centre.
inline rk::engine::Vector2 WindowToScreen(int x, int y, int height) {
    return {float(x) + 0.5f, float(height - y) - 0.5f};
}
// The mouse button a window reports (1 left, 2 middle, 3 right) as the engine's 0..2.
inline int EngineButton(int windowButton) {
    switch (windowButton) {
        case 1:
            return 0;
        case 3:
            return 1;
        case 2:
            return 2;
        default:
            return -1;
    }
}

}  // namespace reelhost
