/*
 * Fills single-colour textures and records boxes for the current GUI pass; nothing is drawn here.
 */
#include "engine/gui/ImmediateGui.h"

#include "engine/Log.h"

namespace rk::engine {

std::shared_ptr<Texture> SolidTexture(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                                      uint8_t a) {
    auto t = std::make_shared<Texture>(width, height);
    auto px = t->Pixels();
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    return t;
}

void ImmediateGui::Box(Rect rect, const GuiStyle& style, std::string text) {
    if (!m_inPass) {
        Log::Warning("GUI box drawn outside the GUI pass: ignored");
        return;
    }
    // The tint is copied and the background shared, so changing color or dropping the style later
    // does not alter a recorded box.
    m_boxes.push_back({rect, style.normal.background, color, std::move(text)});
}

}  // namespace rk::engine
