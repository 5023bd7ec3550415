/*
 * Draws the base of a frame from a Render-phase hook and turns the result into an image on
 * request. Render makes sure a screen target of the right size exists, empties a reused one and
 * lets the cameras fill their viewports with background colour. Compose later reads that target
 * back and paints the GUI boxes over it, giving null until Render has run once.
 */
#include "engine/render/FrameRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/gui/GuiRaster.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"

namespace rk::engine {

FrameRenderer::FrameRenderer(Engine& engine) : m_engine(engine) {
    // Before the world drawing (order -1, particles) and the canvases (order 0), so both land
    // over the cleared cameras.
    m_hook = engine.AddFrameHook(FramePhase::Render, [this] { Render(); }, -2);
}

FrameRenderer::~FrameRenderer() {
    m_engine.RemoveFrameHook(m_hook);
}

void FrameRenderer::Render() {
    const Screen& screen = m_engine.GetScreen();
    std::shared_ptr<RenderTexture> frame = Graphics::ScreenTarget();
    if (!frame || frame->width() != screen.Width() || frame->height() != screen.Height()) {
        frame = std::make_shared<RenderTexture>(screen.Width(), screen.Height(), 24,
                                                RenderTextureFormat::ARGB32, "Screen");
        Graphics::SetScreenTarget(frame);
    } else {
        // A reused target still holds the previous frame, which would show wherever no camera
        // clears.
        Graphics::Clear(frame.get(), Color::Clear());
    }
    std::vector<Camera*> cameras = Camera::allCameras();
    // Stable, so cameras of equal depth keep their listed order and the later one wins where
    // viewports overlap.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    for (const Camera* c : cameras) {
        // Skybox is filled with the plain background colour; other flags leave the pixels as they
        // are.
        if (c->clearFlags != CameraClearFlags::SolidColor &&
            c->clearFlags != CameraClearFlags::Skybox)
            continue;
        Texture* target = c->targetTexture ? c->targetTexture.get() : frame.get();
        const Rect r = c->pixelRect();
        // The viewport as whole pixels: those whose centres it covers.
        const int x0 = int(std::ceil(r.x - 0.5f)), y0 = int(std::ceil(r.y - 0.5f));
        // Both edges round alike, so viewports sharing an edge neither overlap nor leave a gap:
        // 0.5 to 2.5 gives 0 and 2, pixels 0 and 1.
        const int x1 = int(std::ceil(r.xMax() - 0.5f)), y1 = int(std::ceil(r.yMax() - 0.5f));
        const Vertex v[4] = {{{float(x0), float(y0)}, Color::White(), {}},
                             {{float(x1), float(y0)}, Color::White(), {}},
                             {{float(x1), float(y1)}, Color::White(), {}},
                             {{float(x0), float(y1)}, Color::White(), {}}};
        const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
        DrawState s;
        // Replace, so a translucent background overwrites earlier pixels instead of mixing with
        // them.
        s.blend = BlendMode::Replace;
        s.tint = c->backgroundColor;
        GetRenderBackend().DrawTriangles(*target, v, idx, s);
    }
    m_drawn = true;
}

std::shared_ptr<Texture> FrameRenderer::Compose() const {
    const std::shared_ptr<RenderTexture>& frame = Graphics::ScreenTarget();
    if (!m_drawn || !frame || frame->width() <= 0 || frame->height() <= 0) return nullptr;
    std::shared_ptr<Texture> shot = frame->ReadPixels();
    // GUI boxes count rows from the top, as the stored rows do.
    DrawGuiBoxes(shot->Pixels(), shot->width(), shot->height(), m_engine.GetGui().Boxes());
    return shot;
}

bool FrameRenderer::SaveScreenshot(const std::string& path, std::string* error) const {
    std::shared_ptr<Texture> shot = Compose();
    if (!shot) {
        if (error) *error = "no frame was drawn";
        return false;
    }
    return shot->SaveAsPng(path, error);
}

}  // namespace rk::engine
