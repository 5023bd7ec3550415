#pragma once
// The immediate-mode GUI pass (frame step 9): components draw in their OnGUI call, and what they
// draw is recorded as a list of boxes for this frame (cleared when the next pass begins), which a
// renderer or a test reads afterwards. Coordinates are screen pixels with the origin at the top
// left. Owned by the Engine (Engine::Current().GetGui()); main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Texture.h"

namespace rk::engine {

// A texture whose every pixel has the same colour (components 0 to 255).
std::shared_ptr<Texture> SolidTexture(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                                      uint8_t a);

// How a box looks: its normal background image, stretched over the box (none: nothing shown).
struct GuiStyleState {
    std::shared_ptr<const Texture> background;
};
struct GuiStyle {
    GuiStyleState normal;
};

struct GuiBox {
    Rect rect;  // x, y, width, height
    std::shared_ptr<const Texture> background;
    Color tint = Color::White();
    std::string text;
};

class ImmediateGui {
public:
    void BeginPass() {
        m_boxes.clear();
        m_inPass = true;
    }
    void EndPass() { m_inPass = false; }
    bool InPass() const { return m_inPass; }

    // A box drawn in this pass; outside a pass it is ignored with a warning, as there is nowhere
    // for it to go.
    void Box(Rect rect, const GuiStyle& style, std::string text = {});
    const std::vector<GuiBox>& Boxes() const { return m_boxes; }
    void Clear() { m_boxes.clear(); }

    // The tint applied to what is drawn next (white: none).
    Color color = Color::White();

private:
    std::vector<GuiBox> m_boxes;
    bool m_inPass = false;
};

}  // namespace rk::engine
