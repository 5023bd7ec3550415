#pragma once
// Cameras: a component that looks along its object's forward (+Z) axis, orthographic or
// perspective, and converts between world, viewport (0..1 over its rectangle) and screen pixels
// ((0, 0) at the bottom left, y up). Enabled cameras on active objects form the camera list.
// Owned by its SceneObject like any component; main thread only.
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace rk::engine {

class RenderTexture;

struct Ray {
    Ray() = default;
    // A constructor, not only an aggregate: bindings build values as T(args...).
    Ray(Vector3 origin, Vector3 direction) : origin(origin), direction(direction) {}
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
    RK_COMPONENT(Camera)

    // The enabled cameras on active objects, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();
    // The first camera of that list marked as the main one; null when none is.
    static Camera* main();

    bool isMain = false;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view's height in world units
    float fieldOfView = 60.0f;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;                 // drawing order: lower first
    int cullingMask = -1;               // bit n set: objects on layer n are seen
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};  // viewport over the target, normalised
    Color backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    // Where the camera draws; null: the screen.
    std::shared_ptr<RenderTexture> targetTexture;

    bool SeesLayer(int layer) const {
        return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0;
    }
    // The target's size in pixels (the screen's when there is no target texture) and the part
    // of it this camera covers.
    int targetWidth() const;
    int targetHeight() const;
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // z of a screen or viewport point is the distance in front of the camera, in world units.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // From the near plane through the point, away from the camera.
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace rk::engine
