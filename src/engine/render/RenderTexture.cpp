/*
 * Keeps the current drawing target in one shared slot and copies a target's pixels out into a
 * plain texture.
 */
#include "engine/render/RenderTexture.h"

#include "engine/render/RenderBackend.h"

namespace rk::engine {

namespace {
std::shared_ptr<RenderTexture>& ActiveSlot() {
    static std::shared_ptr<RenderTexture> active;
    return active;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format,
                             std::string name)
    : Texture(width, height, std::move(name)), m_depth(depth), m_renderFormat(format) {
    // The parameter hides the member, hence this->; the requested format stays in m_renderFormat.
    this->format = TextureFormat::ARGB32;
}

std::shared_ptr<Texture> RenderTexture::ReadPixels() const {
    // Must precede Pixels(), or a backend that draws elsewhere would leave stale pixels to copy.
    GetRenderBackend().Download(const_cast<RenderTexture&>(*this));
    auto copy = std::make_shared<Texture>(
        width(), height(), std::vector<uint8_t>(Pixels().begin(), Pixels().end()), name());
    copy->filterMode = filterMode;
    copy->wrapMode = wrapMode;
    return copy;
}

// Refers to the slot itself, so copy the pointer before SetActive to restore it later.
const std::shared_ptr<RenderTexture>& RenderTexture::active() {
    return ActiveSlot();
}

void RenderTexture::SetActive(std::shared_ptr<RenderTexture> target) {
    ActiveSlot() = std::move(target);
}

}  // namespace rk::engine
