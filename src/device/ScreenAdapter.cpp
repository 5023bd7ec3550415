/*
 * Marks two screen edges with coloured boxes. Awake prepares the texture and style once; OnGUI
 * then asks Bars for the rectangles at the current screen size on each pass, so a changed size or
 * flag takes effect at the next drawing. With no flag set, nothing is drawn.
 */
#include "device/ScreenAdapter.h"

#include "engine/Engine.h"

namespace rk {

namespace {
constexpr float kBarLength = 324.0f;
}  // namespace

void ScreenAdapter::Awake() {
    ComponentSingleton<ScreenAdapter>::Awake();
    tex2D = engine::SolidTexture(5, 5, 255, 235, 4, 255);
    style.normal.background = tex2D;
}

// Centres each bar on its edge. On a 1080 x 1920 portrait screen both start at x = 540 - 162 =
// 378, the lower one at y = 1870.
std::vector<engine::Rect> ScreenAdapter::Bars(float w, float h) const {
    const float half = kBarLength * 0.5f;
    // Portrait wins over a landscape flag set with it.
    if (AdapterPortrait)
        return {{w * 0.5f - half, 0.0f, kBarLength, topHeight},
                {w * 0.5f - half, h - bottomHeight, kBarLength, bottomHeight}};
    if (AdapterlandScapeLeft)
        return {{0.0f, h * 0.5f - half, topHeight, kBarLength},
                {w - bottomHeight, h * 0.5f - half, bottomHeight, kBarLength}};
    if (AdapterlandScapeRight)
        return {{0.0f, h * 0.5f - half, bottomHeight, kBarLength},
                {w - topHeight, h * 0.5f - half, topHeight, kBarLength}};
    return {};
}

void ScreenAdapter::OnGUI() {
    auto& engine = engine::Engine::Current();
    const auto& screen = engine.GetScreen();
    for (const engine::Rect& r :
         Bars(static_cast<float>(screen.Width()), static_cast<float>(screen.Height())))
        engine.GetGui().Box(r, style);
}

}  // namespace rk
