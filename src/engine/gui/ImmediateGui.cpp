#include "engine/gui/ImmediateGui.h"

#include "engine/Log.h"

namespace rk::engine {

std::shared_ptr<GuiTexture> GuiTexture::Solid(int width, int height, uint8_t r, uint8_t g,
                                              uint8_t b, uint8_t a) {
    auto t = std::make_shared<GuiTexture>();
    t->width = width;
    t->height = height;
    t->pixels.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < t->pixels.size(); i += 4) {
        t->pixels[i] = r;
        t->pixels[i + 1] = g;
        t->pixels[i + 2] = b;
        t->pixels[i + 3] = a;
    }
    return t;
}

void ImmediateGui::Box(Rect rect, const GuiStyle& style, std::string text) {
    if (!m_inPass) {
        Log::Warning("GUI box drawn outside the GUI pass: ignored");
        return;
    }
    m_boxes.push_back({rect, style.normal.background, color, std::move(text)});
}

}  // namespace rk::engine
