#pragma once
// Shared pieces of the atlas tests: solid and patterned source textures, the answer a request
// received, and the mode switch set for one test.
#include <cstdint>
#include <memory>
#include <string>

#include "assets/AtlasTypes.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace rk::test {

// A w x h texture of one colour (0xRRGGBBAA).
inline std::shared_ptr<engine::Texture> Solid(int w, int h, uint32_t rgba) {
    auto t = std::make_shared<engine::Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, rgba);
    return t;
}

inline uint32_t PatternPixel(int x, int bottomUpY, uint8_t tag) {
    return (uint32_t(x & 0xff) << 24) | (uint32_t(bottomUpY & 0xff) << 16) | (uint32_t(tag) << 8) |
           0xffu;
}

// A texture whose every pixel differs: red = x, green = bottom-up y, blue = `tag`, opaque.
inline std::shared_ptr<engine::Texture> Pattern(int w, int h, uint8_t tag) {
    auto t = std::make_shared<engine::Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, h - 1 - y, PatternPixel(x, y, tag));
    return t;
}

// Pixel (x, y) counted from the bottom row.
inline uint32_t BottomUp(const engine::Texture& t, int x, int y) {
    return t.GetPixel(x, t.height() - 1 - y);
}

struct Answer {
    int calls = 0;
    std::shared_ptr<engine::Material> material;
    std::shared_ptr<engine::Texture> texture;
    engine::Rect rect{-1, -1, -1, -1};
    std::string path;

    script::OnCallBackMetRect Blit() {
        return [this](std::shared_ptr<engine::Material> m, engine::Rect r, std::string p) {
            ++calls;
            material = std::move(m);
            rect = r;
            path = std::move(p);
        };
    }
    script::OnCallBackTexRect Copy() {
        return [this](std::shared_ptr<engine::Texture> t, engine::Rect r, std::string p) {
            ++calls;
            texture = std::move(t);
            rect = r;
            path = std::move(p);
        };
    }
};

// Sets the copy-mode switch for the life of the object.
class CopyModeSwitch {
public:
    explicit CopyModeSwitch(bool on) : m_was(AtlasConfig::kUsingCopyTexture) {
        AtlasConfig::kUsingCopyTexture = on;
    }
    ~CopyModeSwitch() { AtlasConfig::kUsingCopyTexture = m_was; }

private:
    bool m_was;
};

}  // namespace rk::test
