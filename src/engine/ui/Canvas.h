#pragma once
// A canvas. Screen-overlay: its root RectTransform covers the screen, one unit a pixel, (0, 0) at
// the bottom left. Screen-camera: the root rect fills the world camera's view at planeDistance in
// front of it, facing it, and is drawn through that camera; with no live camera it is an overlay.
// Canvases draw in one pass, back to front: camera canvases (by camera depth) before overlay
// ones, each group by sortOrder, then creation order. A nested canvas that overrides sorting
// draws its own subtree at its own place in that order; one that does not is drawn as part of
// its parent.
// At the UI-rebuild step a canvas rebuilds changed layouts, then the meshes of its dirty graphics
// (and of those whose rect changed size). At the render step it draws its active graphics into
// the screen frame in hierarchy order (parents before children, siblings in order), so later
// ones cover earlier ones, clipping maskable graphics to the rect masks above them and batching
// neighbours that share a draw state; an unchanged frame reuses the canvas's buffers and
// allocates nothing. The canvases draw after the frame renderer's cameras, whichever was made
// first. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/render/RenderBackend.h"

namespace rk::engine {

class Camera;
class Graphic;
class RectTransform;
class Texture;
class Transform;

class Canvas : public Component {
    RK_COMPONENT_NOCOPY(Canvas)
    Canvas() { SetNoFrameCalls(); }

    enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1 };
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100.0f;  // world units in front of the camera
    int sortOrder = 0;
    bool overrideSorting = false;  // nested canvases only: sort on the own sortOrder

    // The outermost canvas above (or this one): it decides the mode and the camera.
    Canvas* rootCanvas() const;
    // The camera this canvas is seen through; null when it is drawn as an overlay.
    Camera* EffectiveCamera() const;
    // Whether this canvas takes its own place in the drawing order (a root canvas, or a nested
    // one that overrides sorting).
    bool SortsOnItsOwn() const;
    // The sortOrder of the canvas whose place in the drawing order this one shares.
    int EffectiveSortOrder() const;
    // Whether a nested canvas on `o` draws its subtree itself, so its parent skips it.
    static bool DrawsSeparately(const SceneObject* o);
    // Active canvases that take their own place in the drawing order, back to front.
    static std::vector<Canvas*> ActiveCanvases();
    // Draws every active canvas into `target` in that order.
    static void DrawAll(Texture& target);

    // The graphics this canvas draws, in drawing order.
    std::vector<Graphic*> Graphics() const;
    // What the two frame steps do; public so a test can run them without a frame.
    void RebuildGraphics();
    void Draw(Texture& target);

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class GraphicRaycaster;  // fits a canvas that no UI rebuild has fitted yet

    void Collect(Transform* t, std::vector<Graphic*>& out, bool root) const;
    void FitScreen();
    void DrawTree(Transform* t, bool root, float alpha, bool clipped, Rect clip, Texture& target);
    void DrawGraphic(const Graphic& g, float alpha, bool clipped, Rect clip, Texture& target);
    void FlushBatch(Texture& target);
    // After every canvas rebuilt: texts whose glyph page a later canvas grew rebuild again.
    static void RebuildStaleTexts();

    std::vector<Graphic*> m_rebuildList;
    // The pending batch: neighbours with one draw state, in world (target) pixels.
    std::vector<Vertex> m_batchVertices;
    std::vector<uint32_t> m_batchIndices;
    DrawState m_batchState;
    const Camera* m_drawCamera = nullptr;  // set while a camera canvas draws
    void FitCamera(RectTransform& rt, const Camera& camera) const;

    int m_rebuildHook = 0;
    uint64_t m_builtAtlasChanges = 0;  // Font::AtlasChanges() when the last pass checked
    uint64_t m_serial = 0;  // creation order, the last tie-break of the drawing order
};

}  // namespace rk::engine
