#include "engine/ui/GraphicRaycaster.h"

#include <array>
#include <cmath>
#include <typeinfo>

#include "engine/ComponentCast.h"
#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask2D.h"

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

// The rect's size from its parent's, by RectTransform::rect's rule.
Vector2 RectSize(const RectTransform& rt, const Vector2* parentSize) {
    Vector2 size = rt.SizeDelta();
    if (parentSize) {
        size.x += parentSize->x * (rt.AnchorMax().x - rt.AnchorMin().x);
        size.y += parentSize->y * (rt.AnchorMax().y - rt.AnchorMin().y);
    }
    return size;
}

}  // namespace

// Local-to-world as columns (x, y, z axes, origin), built top-down during the walk so each
// object costs one composition instead of a parent-chain walk per point.
struct GraphicRaycaster::Affine {
    Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, t;
    Vector3 Apply(Vector3 p) const { return t + x * p.x + y * p.y + z * p.z; }
    Vector3 Rotate(Vector3 d) const { return x * d.x + y * d.y + z * d.z; }
    Affine Then(const Transform& local) const {
        const Quaternion q = local.LocalRotation();
        const Vector3 s = local.LocalScale();
        Affine out;
        out.t = Apply(local.LocalPosition());
        if (q.x == 0 && q.y == 0 && q.z == 0) {  // unrotated, as most UI is
            out.x = x * s.x;
            out.y = y * s.y;
            out.z = z * s.z;
            return out;
        }
        // The rotation's matrix columns.
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        const Vector3 cx{1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)};
        const Vector3 cy{2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)};
        const Vector3 cz{2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)};
        out.x = Rotate(cx * s.x);
        out.y = Rotate(cy * s.y);
        out.z = Rotate(cz * s.z);
        return out;
    }
};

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
    const Camera* cam = c->EffectiveCamera();
    if (cam && !cam->pixelRect().Contains(screenPoint)) return;
    // A canvas made (or a screen resized) since the last UI rebuild is fitted first; refitting
    // every time would re-lay the whole tree out.
    if (auto* crt = dynamic_cast<RectTransform*>(c->sceneObject()->transform());
        crt && !crt->Parent()) {
        const Screen& screen = Engine::Current().GetScreen();
        const Vector2 want = cam ? Vector2(float(cam->pixelWidth()), float(cam->pixelHeight()))
                                 : Vector2(float(screen.Width()), float(screen.Height()));
        if (!(crt->SizeDelta() == want)) c->FitScreen();
    }
    Walk walk{screenPoint, cam, c->EffectiveSortOrder(), 0, &out};
    Transform* t = c->sceneObject()->transform();
    Affine parent;
    Vector2 parentSize;
    bool hasParentSize = false;
    if (Transform* p = t->Parent()) {
        // A nested canvas: start from its parent's place in the world.
        const Vector3 o = p->TransformPoint({0, 0, 0});
        parent.t = o;
        parent.x = p->TransformPoint({1, 0, 0}) - o;
        parent.y = p->TransformPoint({0, 1, 0}) - o;
        parent.z = p->TransformPoint({0, 0, 1}) - o;
        if (auto* prt = dynamic_cast<RectTransform*>(p)) {
            parentSize = prt->rect().size();
            hasParentSize = true;
        }
    }
    Visit(t, walk, parent, hasParentSize ? &parentSize : nullptr, true, false);
}

void GraphicRaycaster::Visit(Transform* t, Walk& walk, const Affine& parent,
                             const Vector2* parentSize, bool root, bool blocked) const {
    SceneObject* o = t->sceneObject();
    if (!o || !o->ActiveInHierarchy() || o->IsDestroyed()) return;
    const size_t count = o->ComponentCount();
    for (size_t i = 1; i < count; ++i) {  // the transform is always the first component
        Component* c = o->ComponentAt(i);
        if (auto* group = CachedCast<CanvasGroup>(c)) {
            if (!group->IsActiveAndEnabled()) continue;
            blocked = group->ignoreParentGroups ? !group->blocksRaycasts
                                                : blocked || !group->blocksRaycasts;
        } else if (!root && CachedCast<Canvas>(c) && Canvas::DrawsSeparately(o)) {
            return;
        }
    }
    const Affine world = parent.Then(*t);
    auto* rt = CachedCast<RectTransform>(t);
    Vector2 size;
    if (rt) size = RectSize(*rt, parentSize);
    for (size_t i = 1; i < count; ++i) {
        auto* g = CachedCast<Graphic>(o->ComponentAt(i));
        if (!g || !g->IsActiveAndEnabled()) continue;
        const int depth = walk.depth++;  // every drawn graphic takes a place, hit or not
        if (blocked || !g->raycastTarget || !rt) continue;
        const Vector2 pivot = rt->Pivot();
        const float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
        // Three corners span the rect as drawn.
        const Vector3 w0 = world.Apply({x0, y0, 0});
        const Vector3 w1 = world.Apply({x0, y0 + size.y, 0});
        const Vector3 w3 = world.Apply({x0 + size.x, y0, 0});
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
        if (!IsPointVisibleThroughMasks(*g, walk.point)) continue;  // clipped away where it is
        RaycastResult hit;
        hit.sceneObject = o;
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
    const Vector2* childParentSize = rt ? &size : nullptr;
    for (int i = 0; i < t->ChildCount(); ++i)
        Visit(t->GetChild(i), walk, world, childParentSize, false, blocked);
}

}  // namespace rk::engine
