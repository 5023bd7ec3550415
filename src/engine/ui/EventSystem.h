#pragma once
// The UI event system: at frame step 2, right after input is applied, it replays that frame's
// pointer samples in order and turns them into pointer events for the objects under the pointer:
// enter / exit (the hovered object and its ancestors), down / up / click, and the drag sequence
// (potential drag on press, begin-drag once the pointer moved more than pixelDragThreshold
// pixels from the press, drag on each move, end-drag after the release that ends it). A drag
// cancels the click. The current system is the last one enabled; only it dispatches.
// Pointer ids are the mouse buttons 0..2 (0 is the primary touch). Main thread only.
#include <array>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/EventData.h"

namespace rk::engine {

class EventSystem : public Component {
    RK_COMPONENT_NOCOPY(EventSystem)
    EventSystem() { SetNoFrameCalls(); }

    static EventSystem* current();

    int pixelDragThreshold = 10;
    // Seconds between two presses on the same object that still count as one multi-click.
    float multiClickTime = 0.3f;

    // Every graphic under the point, over all canvases with a GraphicRaycaster, front to back:
    // later-drawn canvases first, then later-drawn graphics first; index is set.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPoint) const;
    void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out) const;

    // The tracked state of a pointer (null before it was first used, or for an id outside 0..2).
    std::shared_ptr<PointerEventData> PointerData(int pointerId) const;
    // Whether the pointer is over a UI graphic that can be hit.
    bool IsPointerOverUi() const;
    // What the dispatch step does; public so a test can run it without a frame.
    void Process();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    PointerEventData& Data(int button);
    RaycastResult FirstHit(Vector2 position);
    void Move(Vector2 position);
    void Press(int button, Vector2 position);
    void Release(int button, Vector2 position);
    void Drag(PointerEventData& data);
    void Hover(PointerEventData& data, SceneObject* newEnter);

    std::array<std::shared_ptr<PointerEventData>, 3> m_pointers;
    std::array<bool, 3> m_pressed{};
    std::array<Ref<SceneObject>, 3> m_lastPress;
    Vector2 m_position;
    bool m_seenPointer = false;
    std::vector<RaycastResult> m_hits;  // reused by each raycast of the dispatch
    int m_hook = 0;
};

}  // namespace rk::engine
