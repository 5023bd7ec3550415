#pragma once
// Screen facts as the device reports them; headless, so they are simply set (by the runner, the
// device simulation or tests). Owned by the Engine: Engine::Current().GetScreen(). Main thread.
#include "engine/Math.h"

namespace rk::engine {

enum class ScreenOrientation : int {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

class Screen {
public:
    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 1920;
    static constexpr float kDefaultDpi = 420.0f;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    float Dpi() const { return m_dpi; }
    Rect SafeArea() const { return m_safeArea; }
    ScreenOrientation Orientation() const { return m_orientation; }

    // A new resolution resets the safe area to the full screen.
    void SetResolution(int width, int height);
    void SetDpi(float dpi) { m_dpi = dpi; }
    void SetSafeArea(Rect area) { m_safeArea = area; }
    void SetOrientation(ScreenOrientation o) { m_orientation = o; }

private:
    int m_width = kDefaultWidth;
    int m_height = kDefaultHeight;
    float m_dpi = kDefaultDpi;
    Rect m_safeArea{0.0f, 0.0f, static_cast<float>(kDefaultWidth),
                    static_cast<float>(kDefaultHeight)};
    ScreenOrientation m_orientation = ScreenOrientation::Portrait;
};

}  // namespace rk::engine
