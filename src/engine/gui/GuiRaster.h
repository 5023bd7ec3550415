#pragma once
// Software drawing of recorded GUI boxes into an RGBA8 frame (width * height * 4 bytes, rows from
// the top), on top of what the frame already holds. A box covers the pixels whose centres lie
// inside it; its background is stretched over it (nearest pixel), tinted, and blended by alpha.
// Text is not drawn. Any thread, no shared state.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/gui/ImmediateGui.h"

namespace rk::engine {

void DrawGuiBoxes(std::span<uint8_t> rgba, int width, int height, std::span<const GuiBox> boxes);

// A new transparent black frame with the boxes drawn on it.
std::vector<uint8_t> RenderGuiBoxes(int width, int height, std::span<const GuiBox> boxes);

// Draws the boxes on a transparent frame and writes it as a PNG file; false with `error` set
// when the frame has no size or the file cannot be written.
bool SaveGuiFramePng(const std::string& path, int width, int height, std::span<const GuiBox> boxes,
                     std::string* error = nullptr);

}  // namespace rk::engine
