#include "engine/ui/GraphicRaycaster.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace rk::engine {

namespace {

float Cross(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}

// Where the point falls in the parallelogram spanned from `origin` by `u` and `v`, as fractions
// of the two edges; false for a collapsed (or non-finite) one.
bool Inside(Vector2 p, Vector2 origin, Vector2 u, Vector2 v, float& a, float& b) {
    const float det = Cross(u, v);
    // Also false for NaN: a rect scaled to 0 on an axis spans no area.
    if (!(std::fabs(det) > 1e-12f) || !std::isfinite(det)) return false;
    const Vector2 d = p - origin;
    a = Cross(d, v) / det;
    b = Cross(u, d) / det;
    return a >= 0.0f && a < 1.0f && b >= 0.0f && b < 1.0f;
}

bool FiltersAccept(const Transform* t, Vector2 screenPoint, const Camera* camera) {
    for (; t; t = t->Parent()) {
        const SceneObject* o = t->sceneObject();
        if (!o) continue;
        for (size_t i = 0; i < o->ComponentCount(); ++i) {
            Component* c = o->ComponentAt(i);
            auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c);
            if (filter && c->IsActiveAndEnabled() &&
                !filter->IsRaycastLocationValid(screenPoint, camera))
                return false;
        }
    }
    return true;
}

}  // namespace

struct GraphicRaycaster::Walk {
    Vector2 point;
    const Camera* camera;
    int sortingOrder;
    int depth = 0;  // place of the next graphic in the drawing order
    std::vector<RaycastResult>* out;
};

Canvas* GraphicRaycaster::canvas() const {
    SceneObject* o = sceneObject();
    return o ? o->GetComponent<Canvas>() : nullptr;
}

Camera* GraphicRaycaster::eventCamera() const {
    Canvas* c = canvas();
    return c ? c->EffectiveCamera() : nullptr;
}

void GraphicRaycaster::Raycast(Vector2 screenPoint, std::vector<RaycastResult>& out) const {
    Canvas* c = canvas();
    if (!c || !c->IsActiveAndEnabled() || !IsActiveAndEnabled()) return;
    c->FitScreen();
    const Camera* cam = c->EffectiveCamera();
    if (cam && !cam->pixelRect().Contains(screenPoint)) return;
    Walk walk{screenPoint, cam, c->EffectiveSortOrder(), 0, &out};
    Visit(c->sceneObject()->transform(), walk, true, false);
}

void GraphicRaycaster::Visit(Transform* t, Walk& walk, bool root, bool blocked) const {
    SceneObject* o = t->sceneObject();
    if (!o || !o->ActiveInHierarchy() || o->IsDestroyed()) return;
    if (!root && Canvas::DrawsSeparately(o)) return;
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        auto* group = dynamic_cast<CanvasGroup*>(o->ComponentAt(i));
        if (!group || !group->IsActiveAndEnabled()) continue;
        blocked =
            group->ignoreParentGroups ? !group->blocksRaycasts : blocked || !group->blocksRaycasts;
    }
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        auto* g = dynamic_cast<Graphic*>(o->ComponentAt(i));
        if (!g || !g->IsActiveAndEnabled()) continue;
        const int depth = walk.depth++;  // every drawn graphic takes a place, hit or not
        if (blocked || !g->raycastTarget) continue;
        auto* rt = dynamic_cast<RectTransform*>(t);
        if (!rt) continue;
        const Rect r = rt->rect();
        // Three corners span the rect as drawn.
        Vector3 w0 = rt->TransformPoint({r.xMin(), r.yMin(), 0});
        Vector3 w1 = rt->TransformPoint({r.xMin(), r.yMax(), 0});
        Vector3 w3 = rt->TransformPoint({r.xMax(), r.yMin(), 0});
        Vector2 s0{w0.x, w0.y}, s1{w1.x, w1.y}, s3{w3.x, w3.y};
        if (walk.camera) {
            const Vector3 p0 = walk.camera->WorldToScreenPoint(w0);
            const Vector3 p1 = walk.camera->WorldToScreenPoint(w1);
            const Vector3 p3 = walk.camera->WorldToScreenPoint(w3);
            if (!(p0.z > 0 && p1.z > 0 && p3.z > 0)) continue;  // behind the camera
            s0 = {p0.x, p0.y};
            s1 = {p1.x, p1.y};
            s3 = {p3.x, p3.y};
        }
        float a = 0, b = 0;
        if (!Inside(walk.point, s0, s3 - s0, s1 - s0, a, b)) continue;
        if (!FiltersAccept(t, walk.point, walk.camera)) continue;
        RaycastResult hit;
        hit.gameObject = o;
        hit.graphic = g;
        hit.depth = depth;
        hit.sortingOrder = walk.sortingOrder;
        hit.screenPosition = walk.point;
        hit.worldPosition = w0 + (w3 - w0) * a + (w1 - w0) * b;
        if (walk.camera) {
            const Vector3 eye = walk.camera->transform()->Position();
            const Vector3 d = hit.worldPosition - eye;
            hit.distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        walk.out->push_back(hit);
    }
    for (int i = 0; i < t->ChildCount(); ++i) Visit(t->GetChild(i), walk, false, blocked);
}

}  // namespace rk::engine
