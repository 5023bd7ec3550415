#pragma once
// What the atlases need of the renderer, in one place: making pages and their materials, drawing
// an image into a page, erasing a rectangle of a page, and reading a page back. Rectangles are in
// page pixels with y up from the bottom row (a texture stores its rows top-down). Main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "assets/AtlasAreas.h"
#include "engine/Math.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

namespace rk::engine {
class Material;
}  // namespace rk::engine

namespace rk::atlas_pages {

inline constexpr const char* kDynamicBlitShader = "Magic/DynamicAtlas/GraphicBlit";
inline constexpr const char* kPackingBlitShader = "DynamicAtlas/GraphicBlit";
inline constexpr const char* kDisplayShader = "UI/Default";
inline constexpr const char* kDrawRect = "_DrawRect";
inline constexpr const char* kMainTex = "_MainTex";

// A rectangle of a page in texture coordinates, by its corners (what `_DrawRect` holds).
struct Corners {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// The corners of `r` in a page of w x h pixels.
inline Corners CornersOf(const IntegerRectangle& r, int32_t w, int32_t h) {
    return {static_cast<float>(r.x) / static_cast<float>(w),
            static_cast<float>(r.y) / static_cast<float>(h),
            static_cast<float>(r.x + r.width) / static_cast<float>(w),
            static_cast<float>(r.y + r.height) / static_cast<float>(h)};
}

// "DynamicAtlas {0:G} -- {0:G}" with the page width.
std::string PageName(int32_t width);

// ---- copy mode: pages are plain textures ----
// A transparent black page.
std::shared_ptr<engine::Texture> MakeTexturePage(int32_t size);
// Copies every pixel of `source` to the page with its bottom-left corner at (x, y).
void CopyInto(engine::Texture& page, const engine::Texture& source, int32_t x, int32_t y);
// Writes transparent black over `r`.
void Erase(engine::Texture& page, const IntegerRectangle& r);
// "UI/Default" with the page texture as its main texture.
std::shared_ptr<engine::Material> MakeTextureDisplayMaterial(
    const std::shared_ptr<engine::Texture>& page);

// ---- blit mode: pages are render textures drawn through materials ----
// A render texture of that format with no mip maps, bilinear filtering and clamped wrapping,
// created at once.
std::shared_ptr<engine::RenderTexture> MakeRenderTexture(int32_t width, int32_t height,
                                                         int32_t depth,
                                                         engine::RenderTextureFormat format);
// A named render texture page (32-bit ARGB, no depth buffer); ClearPage before use.
std::shared_ptr<engine::RenderTexture> MakeRenderPage(int32_t size);
// Every pixel of the page becomes transparent black, through the blit.
void ClearPage(engine::RenderTexture& page, engine::Material& blit, int32_t drawRectId);
std::shared_ptr<engine::Material> MakeMaterial(const char* shader);
// "UI/Default" with the page as its main texture.
std::shared_ptr<engine::Material> MakeDisplayMaterial(
    const std::shared_ptr<engine::RenderTexture>& page);
int32_t PropertyId(const char* name);
// Draws the whole `source` stretched over the rectangle of the page with these corners in
// texture coordinates (xMin, yMin, xMax, yMax), through `blit` with `_DrawRect` set.
void BlitInto(engine::RenderTexture& page, const engine::Texture& source, engine::Material& blit,
              int32_t drawRectId, Corners corners);
// Draws `source` as a quad with these corners (texture coordinates of the page) through pass 0
// of `material`, its `_MainTex` set to the source.
void DrawQuad(const std::shared_ptr<engine::RenderTexture>& page,
              const std::shared_ptr<engine::Texture>& source, engine::Material& material,
              Corners corners);
// Writes transparent black over `r` through the blit.
void Erase(engine::RenderTexture& page, engine::Material& blit, int32_t drawRectId,
           const IntegerRectangle& r);
// The page's pixels.
engine::Texture ReadBack(const engine::RenderTexture& page);
// The page as a texture that display code can sample (the render texture itself when it is one).
std::shared_ptr<engine::Texture> AsTexture(const std::shared_ptr<engine::RenderTexture>& page);

}  // namespace rk::atlas_pages
