/*
 * Converts between the stored anchor values of a RectTransform and its edge offsets, and between
 * rect-local, world and screen points. The offset setters read the opposite offset first and then
 * rewrite size and position together. The point helpers all go through the transform's own point
 * conversion, so rotation and scale are accounted for, and the screen query ends in the same
 * world-to-local step as the containment test.
 */
#include "engine/ui/RectTransformUtil.h"

#include <cmath>

#include "engine/render/Camera.h"

namespace rk::engine {

// sizeDelta = offsetMax - offsetMin and anchoredPosition = offsetMin + sizeDelta * pivot hold
// for any anchors, so both offsets follow from the stored values alone.
Vector2 OffsetMin(const RectTransform& rt) {
    const Vector2 s = rt.SizeDelta(), p = rt.Pivot(), a = rt.AnchoredPosition();
    return {a.x - s.x * p.x, a.y - s.y * p.y};
}

Vector2 OffsetMax(const RectTransform& rt) {
    const Vector2 s = rt.SizeDelta(), p = rt.Pivot(), a = rt.AnchoredPosition();
    return {a.x + s.x * (1.0f - p.x), a.y + s.y * (1.0f - p.y)};
}

// Moving one edge changes both size and position, because the pivot sits at a fraction of the
// size. With size 100, pivot 0.5 and position 0 the offsets are -50 and 50; setting the lower one
// to -30 gives size 80 and position 10, so the upper stays at 50.
void SetOffsetMin(RectTransform& rt, Vector2 value) {
    const Vector2 hi = OffsetMax(rt), p = rt.Pivot();
    const Vector2 size{hi.x - value.x, hi.y - value.y};
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition({value.x + size.x * p.x, value.y + size.y * p.y});
}

void SetOffsetMax(RectTransform& rt, Vector2 value) {
    const Vector2 lo = OffsetMin(rt), p = rt.Pivot();
    const Vector2 size{value.x - lo.x, value.y - lo.y};
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition({lo.x + size.x * p.x, lo.y + size.y * p.y});
}

std::array<Vector3, 4> GetLocalCorners(const RectTransform& rt) {
    const Rect r = rt.rect();
    return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0},
            Vector3{r.xMax(), r.yMax(), 0}, Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> GetWorldCorners(const RectTransform& rt) {
    auto c = GetLocalCorners(rt);
    for (Vector3& v : c) v = rt.TransformPoint(v);
    return c;
}

Vector2 WorldToRectLocal(const RectTransform& rt, Vector3 world) {
    const Vector3 l = rt.InverseTransformPoint(world);
    return {l.x, l.y};
}

Vector3 RectLocalToWorld(const RectTransform& rt, Vector2 local) {
    return rt.TransformPoint(Vector3{local.x, local.y, 0});
}

bool RectContainsWorldPoint(const RectTransform& rt, Vector3 world) {
    return rt.rect().Contains(WorldToRectLocal(rt, world));
}

}  // namespace rk::engine

namespace rk::engine {

std::optional<Vector2> ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                          Vector2 screenPoint,
                                                          const Camera* camera) {
    const Ray ray = camera ? camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0})
                           : Ray({screenPoint.x, screenPoint.y, 0}, {0, 0, 1});
    const Vector3 normal = rect.TransformDirection({0, 0, 1});
    const float facing = Vector3::Dot(ray.direction, normal);
    // Guards the division below: a ray almost parallel to the plane would give a huge or undefined
    // distance.
    if (std::fabs(facing) < 1e-6f) return std::nullopt;
    // The overlay ray starts on the screen plane, so a rect in front of or behind it is met
    // either way; a camera ray meets only what lies ahead of the camera.
    const float distance = Vector3::Dot(rect.Position() - ray.origin, normal) / facing;
    if (camera && distance < 0) return std::nullopt;
    return WorldToRectLocal(rect, ray.GetPoint(distance));
}

Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world) {
    // On the overlay, world x and y already are pixels.
    if (!camera) return {world.x, world.y};
    const Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

}  // namespace rk::engine
