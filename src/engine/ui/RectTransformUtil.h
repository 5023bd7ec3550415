#pragma once
// RectTransform helpers the UI needs: offsets (the rect's corners relative to its anchors),
// world corners, and points between world space and rect-local space. Main thread only.
#include <array>

#include <optional>

#include "engine/Transform.h"

namespace rk::engine {

class Camera;

// Lower-left corner of the rect minus the lower-left anchor reference, and upper-right likewise.
Vector2 OffsetMin(const RectTransform& rt);
Vector2 OffsetMax(const RectTransform& rt);
// Keep the other corner in place.
void SetOffsetMin(RectTransform& rt, Vector2 value);
void SetOffsetMax(RectTransform& rt, Vector2 value);
// Bottom left, top left, top right, bottom right, in local (the rect's own) or world space.
std::array<Vector3, 4> GetLocalCorners(const RectTransform& rt);
std::array<Vector3, 4> GetWorldCorners(const RectTransform& rt);
// A world point in the rect's local space (z dropped) and back.
Vector2 WorldToRectLocal(const RectTransform& rt, Vector3 world);
Vector3 RectLocalToWorld(const RectTransform& rt, Vector2 local);
// Whether a world point falls inside the rect (min edges inclusive).
bool RectContainsWorldPoint(const RectTransform& rt, Vector3 world);
// A screen point (pixels from the bottom left) as a point in the rect's local space: where the
// ray through it meets the rect's plane. A null camera is the screen overlay (world units are
// screen pixels, rays along +z). Absent when the ray runs parallel to the plane.
std::optional<Vector2> ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                          Vector2 screenPoint,
                                                          const Camera* camera);
// A world point as the screen pixel it shows at: through the camera, or itself on the overlay.
Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world);

}  // namespace rk::engine
