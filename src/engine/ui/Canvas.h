#pragma once
// A screen-overlay canvas: its root RectTransform covers the screen, one unit a pixel, (0, 0) at
// the bottom left. At the UI-rebuild step it rebuilds the meshes of its dirty graphics (and of
// those whose rect changed size); at the render step it draws its active graphics into the
// screen frame in hierarchy order (parents before children, siblings in order), so later ones
// cover earlier ones. A canvas below another draws its own subtree; the outer one skips it.
// The render step draws over what the frame renderer put there only when the frame renderer
// was made first (hooks of one phase run in the order they were added). Main thread only.
#include <vector>

#include "engine/Component.h"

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

    int m_rebuildHook = 0;
    int m_renderHook = 0;
};

}  // namespace rk::engine
