/*
 * Makes, fills, clears and reads the pages of the run-time atlases. A page is either a Texture,
 * written by copying or by setting its pixels, or a RenderTexture, written by drawing through a
 * material. BlitInto carries the drawn writes of whole images, and both ClearPage and the render
 * texture Erase go through it with a transparent source. DrawQuad is a separate path that issues
 * the quad itself and has to leave the active render target as it found it.
 */
#include "assets/AtlasPages.h"

#include <algorithm>
#include <cstring>

#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

namespace rk::atlas_pages {

using engine::Material;
using engine::RenderTexture;
using engine::Texture;

namespace {

// What every clear draws: written transparent black on purpose, so a cleared area is known to
// read (0, 0, 0, 0) whatever the backend does with textures nobody wrote.
const Texture& ClearSource() {
    // The 16 zero bytes are 2 x 2 pixels of 4 bytes; the texture is made once, at first use, and
    // shared by every clear.
    static const Texture clear(2, 2, std::vector<uint8_t>(16, 0), "atlas clear");
    return clear;
}

engine::Vector4 ToVector(Corners c) {
    return {c.xMin, c.yMin, c.xMax, c.yMax};
}

}  // namespace

std::string PageName(int32_t width) {
    const std::string w = std::to_string(width);
    return "DynamicAtlas " + w + " -- " + w;
}

std::shared_ptr<Texture> MakeTexturePage(int32_t size) {
    auto page = std::make_shared<Texture>(size, size, PageName(size));
    page->filterMode = engine::FilterMode::Bilinear;
    page->wrapMode = engine::WrapMode::Clamp;
    page->format = engine::TextureFormat::RGBA32;
    std::fill(page->Pixels().begin(), page->Pixels().end(), uint8_t{0});
    page->Apply();
    return page;
}

void CopyInto(Texture& page, const Texture& source, int32_t x, int32_t y) {
    engine::Graphics::CopyTexture(source, 0, 0, source.width(), source.height(), page, x, y);
}

void Erase(Texture& page, const IntegerRectangle& r) {
    const int x0 = std::max(0, r.x), x1 = std::min(page.width(), r.x + r.width);
    const int y0 = std::max(0, r.y), y1 = std::min(page.height(), r.y + r.height);
    // An empty span must stop here, since a negative x1 - x0 would become a huge byte count for
    // memset. An empty y range needs no check, as the loop does not run.
    if (x0 >= x1) return;
    auto pixels = page.Pixels();
    for (int y = y0; y < y1; ++y) {
        // Rectangles count y from the bottom: on a page 256 high, y = 0 is stored row 255 and y =
        // 255 is row 0.
        const size_t row = static_cast<size_t>(page.height() - 1 - y);  // rows are stored top-down
        std::memset(pixels.data() + (row * static_cast<size_t>(page.width()) + x0) * 4, 0,
                    static_cast<size_t>(x1 - x0) * 4);
    }
}

std::shared_ptr<Material> MakeTextureDisplayMaterial(const std::shared_ptr<Texture>& page) {
    auto material = std::make_shared<Material>(kDisplayShader);
    material->SetMainTexture(page);
    return material;
}

std::shared_ptr<RenderTexture> MakeRenderTexture(int32_t width, int32_t height, int32_t depth,
                                                 engine::RenderTextureFormat format) {
    auto texture = std::make_shared<RenderTexture>(width, height, depth, format);
    texture->useMipMap = false;
    texture->filterMode = engine::FilterMode::Bilinear;
    texture->wrapMode = engine::WrapMode::Clamp;
    texture->Create();
    return texture;
}

std::shared_ptr<RenderTexture> MakeRenderPage(int32_t size) {
    auto page = MakeRenderTexture(size, size, 0, engine::RenderTextureFormat::ARGB32);
    page->SetName(PageName(size));
    // The contents are undefined after this, so the page has to be cleared before it is shown;
    // AddPage does so with ClearPage.
    page->DiscardContents();
    return page;
}

std::shared_ptr<Material> MakeMaterial(const char* shader) {
    return std::make_shared<Material>(shader);
}

std::shared_ptr<Material> MakeDisplayMaterial(const std::shared_ptr<RenderTexture>& page) {
    auto material = std::make_shared<Material>(kDisplayShader);
    material->SetMainTexture(page);
    return material;
}

int32_t PropertyId(const char* name) {
    return Material::PropertyToID(name);
}

void BlitInto(RenderTexture& page, const Texture& source, Material& blit, int32_t drawRectId,
              Corners corners) {
    // The corners stay set on the material after the draw, so one material can serve several pages
    // only because each call sets them anew.
    blit.SetVector(drawRectId, ToVector(corners));
    engine::Graphics::Blit(&source, &page, blit);
}

void ClearPage(RenderTexture& page, Material& blit, int32_t drawRectId) {
    // Corners 0 to 1 in both directions cover the whole page.
    BlitInto(page, ClearSource(), blit, drawRectId, {0, 0, 1, 1});
}

void DrawQuad(const std::shared_ptr<RenderTexture>& page, const std::shared_ptr<Texture>& source,
              Material& material, Corners c) {
    // Held so that the target active before the call can be restored after drawing; otherwise
    // later drawing would land in this page.
    std::shared_ptr<RenderTexture> previous = RenderTexture::active();
    RenderTexture::SetActive(page);
    material.SetTexture(kMainTex, source);
    using engine::GL;
    GL::PushMatrix();
    // Maps the view to 0..1 in both directions, so the corners are fractions of the page, y
    // upwards: 0.5 is the middle at any page size.
    GL::LoadOrtho();
    // Comes after SetTexture, because the pass is activated with the properties the material has
    // at that moment.
    material.SetPass(0);
    GL::Begin(GL::QUADS);
    GL::TexCoord2(0, 0);
    GL::Vertex3(c.xMin, c.yMin, 0.1f);
    GL::TexCoord2(1, 0);
    GL::Vertex3(c.xMax, c.yMin, 0.1f);
    GL::TexCoord2(1, 1);
    GL::Vertex3(c.xMax, c.yMax, 0.1f);
    GL::TexCoord2(0, 1);
    GL::Vertex3(c.xMin, c.yMax, 0.1f);
    GL::End();
    GL::PopMatrix();
    RenderTexture::SetActive(std::move(previous));
    // The page keeps no reference to the image once it is drawn.
    material.SetTexture(kMainTex, nullptr);
}

void Erase(RenderTexture& page, Material& blit, int32_t drawRectId, const IntegerRectangle& r) {
    BlitInto(page, ClearSource(), blit, drawRectId, CornersOf(r, page.width(), page.height()));
}

Texture ReadBack(const RenderTexture& page) {
    // Returns a copy of the pixels, so later drawing into the page does not change the result.
    return *page.ReadPixels();
}

std::shared_ptr<Texture> AsTexture(const std::shared_ptr<RenderTexture>& page) {
    // The same object under its base type: the caller shares ownership of the live page and sees
    // later drawing.
    return page;
}

}  // namespace rk::atlas_pages
