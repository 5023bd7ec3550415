/*
 * Keeps the list of enabled cameras and converts points between world, viewport and screen. The
 * enable, disable and destroy callbacks maintain the list, whose order decides which marked camera
 * is the main one. Conversions work out the pixel rectangle and aspect from the current target on
 * each call, so a resize needs no notification. The screen conversions and screen rays go through
 * viewport space.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/render/RenderTexture.h"

namespace rk::engine {

namespace {

// Holds plain pointers without owning them, so a camera has to be taken out before it is freed.
std::vector<Camera*>& List() {
    static std::vector<Camera*> cameras;
    return cameras;
}

void Forget(Camera* c) {
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

}  // namespace

const std::vector<Camera*>& Camera::allCameras() {
    return List();
}

Camera* Camera::main() {
    for (Camera* c : List())
        if (c->isMain) return c;
    return nullptr;
}

void Camera::OnEnable() {
    // Removing first prevents a double entry if the camera is already listed.
    Forget(this);
    List().push_back(this);
}

void Camera::OnDisable() {
    Forget(this);
}

void Camera::OnDestroy() {
    Forget(this);
}

int Camera::targetWidth() const {
    if (targetTexture) return targetTexture->width();
    // Without an engine the size is 0, which makes the rectangle empty and the aspect 1.
    return Engine::Exists() ? Engine::Current().GetScreen().Width() : 0;
}

int Camera::targetHeight() const {
    if (targetTexture) return targetTexture->height();
    return Engine::Exists() ? Engine::Current().GetScreen().Height() : 0;
}

Rect Camera::pixelRect() const {
    const float w = float(targetWidth()), h = float(targetHeight());
    const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
    const float x1 = std::clamp(rect.xMax(), 0.0f, 1.0f), y1 = std::clamp(rect.yMax(), 0.0f, 1.0f);
    // The edges are clamped, not the size: x = -0.25 with width 0.5 on an 800 pixel target covers
    // 0 to 200. The max turns a negative width or height into an empty rectangle.
    return Rect::MinMax(x0 * w, y0 * h, std::max(x0, x1) * w, std::max(y0, y1) * h);
}

int Camera::pixelWidth() const {
    return int(std::lround(pixelRect().width));
}

int Camera::pixelHeight() const {
    return int(std::lround(pixelRect().height));
}

float Camera::aspect() const {
    const Rect r = pixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

// Camera space: x right, y up, z forward, in world units from the camera.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform* t = transform();
    const Vector3 p = t->InverseTransformDirection(world - t->Position());
    float halfH = orthographicSize;
    // At 60 degrees and depth 10 the half height is 10 * tan(30) = 5.77, so a point that far up
    // lands at y = 1. Behind the camera it turns negative and mirrors x and y; callers must check
    // that z is positive.
    if (!orthographic) halfH = p.z * std::tan(fieldOfView * 0.5f * kDeg2Rad);
    const float halfW = halfH * aspect();
    // Avoids dividing by zero, for instance for a perspective point level with the camera, by
    // returning the centre of the view.
    if (halfH == 0.0f || halfW == 0.0f) return {0.5f, 0.5f, p.z};
    return {0.5f + 0.5f * p.x / halfW, 0.5f + 0.5f * p.y / halfH, p.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    float halfH = orthographicSize;
    // In perspective, z = 0 shrinks the view to a point, so every x and y gives the camera's own
    // position.
    if (!orthographic) halfH = v.z * std::tan(fieldOfView * 0.5f * kDeg2Rad);
    const float halfW = halfH * aspect();
    const Vector3 local((v.x * 2.0f - 1.0f) * halfW, (v.y * 2.0f - 1.0f) * halfH, v.z);
    const Transform* t = transform();
    return t->Position() + t->TransformDirection(local);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    const Rect r = pixelRect();
    return {r.width > 0.0f ? (s.x - r.x) / r.width : 0.0f,
            r.height > 0.0f ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    const Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    const Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    Vector3 direction = transform()->TransformDirection(Vector3::Forward());
    if (!orthographic) {
        // Two points at the same viewport position, one unit of depth apart, span the perspective
        // ray. Orthographic rays are all parallel to forward. The z passed in is ignored.
        const Vector3 far = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1.0f});
        direction = far - origin;
    }
    return {origin, direction.Normalized()};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

}  // namespace rk::engine
