#pragma once
// Clips the maskable graphics on its object and below it to its rect: a canvas draws them
// through a scissor of the intersection of every enabled mask above them (up to their canvas)
// and skips those that lie wholly outside. A mask's rect is the screen bounds of its world
// corners (screen-overlay canvases: one world unit a pixel). Main thread only.
#include "engine/Component.h"
#include "engine/Math.h"

namespace rk::engine {

class Graphic;
class Transform;

class RectMask2D : public Component {
    RK_COMPONENT(RectMask2D)
    RectMask2D() { SetNoFrameCalls(); }

    // The screen rect this mask clips to; empty without a RectTransform.
    Rect ScreenRect() const;
};

// The intersection of the enabled masks on `t` and its ancestors, up to and including the first
// object with a Canvas. False when no mask is there.
bool MaskClipRect(const Transform* t, Rect& clip);

// The clip a canvas applies to the graphic: false when it is not clipped (no mask above it, or
// the graphic is not maskable).
bool GraphicClipRect(const Graphic& g, Rect& clip);

// Whether a screen point survives the graphic's masks (min edges inclusive, max exclusive);
// true for a graphic no mask clips. Raycasting asks it before counting a hit.
bool IsPointVisibleThroughMasks(const Graphic& g, Vector2 screenPoint);

// Intersection of two rects; empty (zero size) when they do not meet.
Rect IntersectRects(const Rect& a, const Rect& b);

}  // namespace rk::engine
