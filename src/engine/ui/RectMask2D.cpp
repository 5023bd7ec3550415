/*
 * Works out which part of the screen the rect masks above a UI object leave visible. MaskClipRect
 * climbs from the object through its ancestors and narrows one rect by each enabled mask, up to
 * and including the nearest object that draws separately. The graphic and point queries build on
 * that walk.
 */
#include "engine/ui/RectMask2D.h"

#include <algorithm>

#include "engine/ComponentCast.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtil.h"

namespace rk::engine {

// The box around all four corners, parallel to the axes: a square of side 100 turned by 45 degrees
// gives one about 141 wide.
Rect RectMask2D::ScreenRect() const {
    const SceneObject* o = sceneObject();
    const auto* rt = o ? dynamic_cast<const RectTransform*>(o->transform()) : nullptr;
    if (!rt) return {};
    const auto c = GetWorldCorners(*rt);
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const Vector3& p : c) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return Rect::MinMax(x0, y0, x1, y1);
}

Rect IntersectRects(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Without this, spans 0 to 10 and 20 to 30 would give a width of -10.
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return Rect::MinMax(x0, y0, x1, y1);
}

// Leaves clip untouched when it returns false, so callers must check the result before reading it.
bool MaskClipRect(const Transform* t, Rect& clip) {
    bool any = false;
    for (; t; t = t->Parent()) {
        const SceneObject* o = t->sceneObject();
        if (!o) break;
        for (size_t i = 0; i < o->ComponentCount(); ++i) {
            Component* c = o->ComponentAt(i);
            auto* mask = CachedCast<RectMask2D>(c);
            if (!mask || !mask->IsActiveAndEnabled()) continue;
            clip = any ? IntersectRects(clip, mask->ScreenRect()) : mask->ScreenRect();
            any = true;
        }
        // As the drawing does: masks reach down through a nested canvas drawn with its parent,
        // and stop at one that draws on its own.
        if (Canvas::DrawsSeparately(o)) break;
    }
    return any;
}

bool GraphicClipRect(const Graphic& g, Rect& clip) {
    return g.maskable && g.sceneObject() && MaskClipRect(g.sceneObject()->transform(), clip);
}

bool IsPointVisibleThroughMasks(const Graphic& g, Vector2 screenPoint) {
    Rect clip;
    // With no mask in effect the point counts as visible, and clip is not read.
    return !GraphicClipRect(g, clip) || clip.Contains(screenPoint);
}

}  // namespace rk::engine
