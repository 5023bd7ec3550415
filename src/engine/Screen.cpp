/*
 * Stores the screen size; a custom safe area must be set afterwards.
 */
#include "engine/Screen.h"

namespace rk::engine {

void Screen::SetResolution(int width, int height) {
    m_width = width;
    m_height = height;
    m_safeArea = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
}

}  // namespace rk::engine
