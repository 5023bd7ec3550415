/*
 * Checks a texture rectangle against its texture once, on creation, and afterwards converts it to
 * texture coordinates and world sizes.
 */
#include "engine/render/Sprite.h"

#include "engine/render/Texture.h"

namespace rk::engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return nullptr;
    // The negated comparisons also refuse a NaN width or height, which a plain <= 0 test would let
    // through.
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f) || rect.x < 0.0f || rect.y < 0.0f ||
        rect.xMax() > float(texture->width()) || rect.yMax() > float(texture->height()))
        return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->m_texture = std::move(texture);
    sprite->m_rect = rect;
    // A pivot of (0.5, 0.5) on a 64 x 32 rectangle is stored as (32, 16).
    sprite->m_pivot = {pivot.x * rect.width, pivot.y * rect.height};
    sprite->m_pixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
    sprite->m_border = border;
    return sprite;
}

Vector4 Sprite::outerUV() const {
    // Texture::Release can set the size to 0 after the sprite was made; this avoids dividing by
    // it.
    if (!m_texture || m_texture->width() <= 0 || m_texture->height() <= 0) return {};
    const float w = float(m_texture->width()), h = float(m_texture->height());
    return {m_rect.x / w, m_rect.y / h, m_rect.xMax() / w, m_rect.yMax() / h};
}

Vector4 Sprite::innerUV() const {
    if (!m_texture || m_texture->width() <= 0 || m_texture->height() <= 0) return {};
    const float w = float(m_texture->width()), h = float(m_texture->height());
    return {(m_rect.x + m_border.x) / w, (m_rect.y + m_border.y) / h,
            (m_rect.xMax() - m_border.z) / w, (m_rect.yMax() - m_border.w) / h};
}

Vector2 Sprite::boundsSize() const {
    return {m_rect.width / m_pixelsPerUnit, m_rect.height / m_pixelsPerUnit};
}

}  // namespace rk::engine
