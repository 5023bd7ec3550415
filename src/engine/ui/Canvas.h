#pragma once
// A screen-overlay canvas: its root RectTransform covers the screen, one unit a pixel, (0, 0) at
// the bottom left. At the UI-rebuild step it rebuilds the meshes of its dirty graphics (and of
// those whose rect changed size); at the render step it draws its active graphics into the
// screen frame in hierarchy order (parents before children, siblings in order), so later ones
// cover earlier ones. A canvas below another draws its own subtree; the outer one skips it.
// Layout runs at the UI-rebuild step before the meshes. Drawing clips maskable graphics to the
// rect masks above them and batches neighbours that share a draw state; an unchanged frame
// reuses the canvas's buffers and allocates nothing.
// The render step draws over what the frame renderer put there only when the frame renderer
// was made first (hooks of one phase run in the order they were added). Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/render/RenderBackend.h"

namespace rk::engine {

class Graphic;
class Texture;
class Transform;

class Canvas : public Component {
    RK_COMPONENT_NOCOPY(Canvas)
    Canvas() { SetNoFrameCalls(); }

    // The graphics this canvas draws, in drawing order.
    std::vector<Graphic*> Graphics() const;
    // What the two frame steps do; public so a test can run them without a frame.
    void RebuildGraphics();
    void Draw(Texture& target);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Collect(Transform* t, std::vector<Graphic*>& out, bool root) const;
    void FitScreen();
    void DrawTree(Transform* t, bool root, float alpha, bool clipped, Rect clip, Texture& target);
    void DrawGraphic(const Graphic& g, float alpha, bool clipped, Rect clip, Texture& target);
    void FlushBatch(Texture& target);

    std::vector<Graphic*> m_rebuildList;
    // The pending batch: neighbours with one draw state, in world (target) pixels.
    std::vector<Vertex> m_batchVertices;
    std::vector<uint32_t> m_batchIndices;
    DrawState m_batchState;

    int m_rebuildHook = 0;
    int m_renderHook = 0;
};

}  // namespace rk::engine
