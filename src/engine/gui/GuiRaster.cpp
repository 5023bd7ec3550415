/*
 * Paints GUI boxes into an RGBA8 frame on the CPU, in list order, so a later box is blended over
 * an earlier one. DrawGuiBoxes does all the sampling and blending into the caller's buffer;
 * RenderGuiBoxes gives it a zeroed one, and SaveGuiFramePng wraps that result in a texture to
 * write it out. Nothing is kept between calls.
 */
#include "engine/gui/GuiRaster.h"

#include <algorithm>
#include <cmath>

namespace rk::engine {

namespace {

uint8_t Unit(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// First pixel whose centre is at or after `edge`.
int FirstCovered(float edge) {
    // A box from 10 to 12 gives 10 and 12, so it covers pixels 10 and 11. Used for both the start
    // and the exclusive end, so boxes that meet at an edge do not both paint the pixels there.
    return static_cast<int>(std::ceil(edge - 0.5f));
}

}  // namespace

void DrawGuiBoxes(std::span<uint8_t> rgba, int width, int height, std::span<const GuiBox> boxes) {
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * height * 4) return;
    for (const GuiBox& b : boxes) {
        const Texture* tex = b.background.get();
        if (!tex || tex->width() <= 0 || tex->height() <= 0) continue;
        const int tw = tex->width(), th = tex->height();
        const uint8_t* texels = tex->Pixels().data();
        // Written as a negated compare so that a NaN size is skipped too, before it is used as a
        // divisor.
        if (!(b.rect.width > 0.0f) || !(b.rect.height > 0.0f)) continue;
        const int x0 = std::max(0, FirstCovered(b.rect.x));
        const int x1 = std::min(width, FirstCovered(b.rect.x + b.rect.width));
        const int y0 = std::max(0, FirstCovered(b.rect.y));
        const int y1 = std::min(height, FirstCovered(b.rect.y + b.rect.height));
        const float tint[4] = {b.tint.r, b.tint.g, b.tint.b, b.tint.a};
        for (int y = y0; y < y1; ++y) {
            const float v = (y + 0.5f - b.rect.y) / b.rect.height;
            // Sampled at the pixel's centre; the clamp catches a product that rounds up to th.
            const int ty = std::clamp(static_cast<int>(v * th), 0, th - 1);
            for (int x = x0; x < x1; ++x) {
                const float u = (x + 0.5f - b.rect.x) / b.rect.width;
                const int tx = std::clamp(static_cast<int>(u * tw), 0, tw - 1);
                const uint8_t* s = texels + (size_t(ty) * tw + tx) * 4;
                float src[4];
                for (int c = 0; c < 4; ++c) src[c] = s[c] / 255.0f * tint[c];
                uint8_t* d = &rgba[(size_t(y) * width + x) * 4];
                const float a = src[3];
                const float da = d[3] / 255.0f;
                const float outA = a + da * (1.0f - a);
                for (int c = 0; c < 3; ++c) {
                    const float dc = d[c] / 255.0f;
                    // Colours are stored unmultiplied, so the weighted sum is divided by the
                    // resulting alpha. White at alpha 0.5 over a transparent pixel gives 0.5 / 0.5
                    // = 1: still white, with alpha 0.5. The test avoids 0 / 0 when both are
                    // transparent.
                    const float oc =
                        outA > 0.0f ? (src[c] * a + dc * da * (1.0f - a)) / outA : 0.0f;
                    d[c] = Unit(oc);
                }
                d[3] = Unit(outA);
            }
        }
    }
}

std::vector<uint8_t> RenderGuiBoxes(int width, int height, std::span<const GuiBox> boxes) {
    if (width <= 0 || height <= 0) return {};
    std::vector<uint8_t> frame(size_t(width) * height * 4, 0);
    DrawGuiBoxes(frame, width, height, boxes);
    return frame;
}

bool SaveGuiFramePng(const std::string& path, int width, int height, std::span<const GuiBox> boxes,
                     std::string* error) {
    // Checked here because RenderGuiBoxes would return an empty buffer for such a size without
    // giving a reason.
    if (width <= 0 || height <= 0) {
        if (error) *error = "the frame has no size";
        return false;
    }
    const Texture frame(width, height, RenderGuiBoxes(width, height, boxes));
    return frame.SaveAsPng(path, error);
}

}  // namespace rk::engine
