#pragma once
// Finds the graphics of one canvas under a screen point. Put it on a canvas that takes its own
// place in the drawing order (a root canvas, or a nested one that overrides sorting); it covers
// the nested canvases drawn inside it. A graphic can be hit when it is active, its raycastTarget
// is set, no CanvasGroup above it blocks raycasts, every raycast filter on it and its ancestors
// accepts the point, and the point lies in its rect as drawn (through the canvas's camera for a
// camera canvas). A rect collapsed on an axis is never hit. Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/ui/EventData.h"

namespace rk::engine {

class Camera;
class Canvas;

// A component on a graphic's object or an ancestor that can refuse hits at some points (a
// round button, a cut-out shape). `camera` is the canvas's camera, null for an overlay.
struct ICanvasRaycastFilter {
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* camera) const = 0;
};

class GraphicRaycaster : public Component {
    RK_COMPONENT(GraphicRaycaster)
    GraphicRaycaster() { SetNoFrameCalls(); }

    // The canvas on the same object; null when there is none.
    Canvas* canvas() const;
    // The camera the canvas is seen through; null for an overlay.
    Camera* eventCamera() const;
    // Appends the hits under `screenPoint`, back to front (the canvas's drawing order), with
    // depth, sortingOrder, distance and positions filled; index is left to the caller.
    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& out) const;

    struct Affine;

private:
    struct Walk;
    void Visit(Transform* t, Walk& walk, const Affine& parent, const Vector2* parentSize, bool root,
               bool blocked) const;
};

}  // namespace rk::engine
