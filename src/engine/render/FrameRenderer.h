#pragma once
// The frame's drawing step: on frames a render is asked for (Engine::RequestRender, or every
// frame), the screen frame (Graphics::ScreenTarget, kept at the screen's size) is drawn: every
// enabled camera, by depth, clears its viewport of the screen or of its target texture as its
// clear flags say; drawing hooks added after this one (canvases) draw over that. A screenshot
// is that frame with the GUI pass of the same frame drawn over it. Main thread only; one per
// Engine, which must outlive it.
#include <memory>
#include <string>

namespace rk::engine {

class Engine;
class Texture;

class FrameRenderer {
public:
    explicit FrameRenderer(Engine& engine);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // The last drawn frame with the current GUI pass over it; null when no frame was drawn.
    std::shared_ptr<Texture> Compose() const;
    // Compose() written as a PNG file; false with `error` set when nothing was drawn or the
    // file cannot be written.
    bool SaveScreenshot(const std::string& path, std::string* error = nullptr) const;

    // What the render step does; public so a test can draw without running a frame.
    void Render();

private:
    Engine& m_engine;
    int m_hook = 0;
    bool m_drawn = false;
};

}  // namespace rk::engine
