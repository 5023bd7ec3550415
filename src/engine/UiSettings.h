#pragma once
// Settings of the UI event system that the framework may change at run time. Owned by the
// Engine: Engine::Current().GetUiSettings(). Main thread only.

namespace rk::engine {

class UiSettings {
public:
    static constexpr int kDefaultPixelDragThreshold = 10;

    // Pixels a pointer must move with a button down before a drag begins.
    int PixelDragThreshold() const { return m_pixelDragThreshold; }
    // Negative values are stored as 0 (any movement starts a drag).
    void SetPixelDragThreshold(int pixels) { m_pixelDragThreshold = pixels < 0 ? 0 : pixels; }

private:
    int m_pixelDragThreshold = kDefaultPixelDragThreshold;
};

}  // namespace rk::engine
