#pragma once
// Sprites: a rectangle of a texture with a pivot, a pixels-per-unit scale and a nine-slice border.
// Plain values shared through std::shared_ptr; a sprite keeps its texture alive. Main thread only.
#include <memory>
#include <string>

#include "engine/Math.h"

namespace rk::engine {

class Texture;

class Sprite {
public:
    // `rect` in texture pixels with (0, 0) at the bottom left; `pivot` normalised to the rectangle
    // ((0.5, 0.5) is its centre); `border` in pixels (left, bottom, right, top). Null when the
    // texture is missing or the rectangle does not lie inside it.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect,
                                          Vector2 pivot, float pixelsPerUnit = 100.0f,
                                          Vector4 border = {});

    const std::shared_ptr<Texture>& texture() const { return m_texture; }
    Rect rect() const { return m_rect; }
    // The pivot in pixels from the rectangle's bottom-left corner.
    Vector2 pivot() const { return m_pivot; }
    float pixelsPerUnit() const { return m_pixelsPerUnit; }
    Vector4 border() const { return m_border; }
    // The rectangle in texture coordinates (xMin, yMin, xMax, yMax).
    Vector4 outerUV() const;
    // The same inset by the border: the part a nine-slice image stretches.
    Vector4 innerUV() const;
    // The size in world units (pixels / pixels per unit).
    Vector2 boundsSize() const;

    std::string name;

private:
    std::shared_ptr<Texture> m_texture;
    Rect m_rect;
    Vector2 m_pivot;
    float m_pixelsPerUnit = 100.0f;
    Vector4 m_border;
};

}  // namespace rk::engine
