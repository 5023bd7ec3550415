#pragma once
// Render textures: textures that drawing calls write into (blits, immediate quads, meshes).
// Shared through std::shared_ptr like any texture; the CPU backend keeps the pixels in the
// texture itself, so a render texture can be sampled, copied and saved like a texture.
// Main thread only.
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace rk::engine {

// The formats callers ask for; every one is stored as RGBA8 by the CPU backend.
enum class RenderTextureFormat { ARGB32 = 0, Depth = 1, ARGBHalf = 2, Default = 7, R8 = 16 };

class RenderTexture : public Texture {
public:
    // A transparent black target; a negative size counts as 0. `depth` is the depth buffer's bit
    // count (0: none; the 2-D backend keeps no depth buffer either way).
    RenderTexture(int width, int height, int depth = 0,
                  RenderTextureFormat format = RenderTextureFormat::ARGB32, std::string name = {});

    int depth() const { return m_depth; }
    RenderTextureFormat renderFormat() const { return m_renderFormat; }
    bool useMipMap = false;

    // Creation is immediate on the CPU; kept so callers can say when they need it.
    bool Create() { return m_created = true; }
    bool IsCreated() const { return m_created; }
    // The contents become undefined; the CPU backend keeps them as they are.
    void DiscardContents() {}
    // Drops the pixels (0 x 0 afterwards, as an unloaded texture).
    void ReleaseTarget() { Release(); }

    // A plain texture holding a copy of the current pixels.
    std::shared_ptr<Texture> ReadPixels() const;

    // The target that immediate drawing (GL) and target-less blits go to; null: the screen.
    static const std::shared_ptr<RenderTexture>& active();
    static void SetActive(std::shared_ptr<RenderTexture> target);

private:
    int m_depth = 0;
    RenderTextureFormat m_renderFormat = RenderTextureFormat::ARGB32;
    bool m_created = false;
};

}  // namespace rk::engine
