// Built when SDL2 was not found at configure time: the runner stays headless.
#include "Window.h"

namespace reelhost {

std::unique_ptr<Window> Window::Open(const std::string&, int, int, std::string* error) {
    if (error)
        *error = "this reelhost was built without SDL2 (install libsdl2-dev and reconfigure)";
    return nullptr;
}

}  // namespace reelhost
