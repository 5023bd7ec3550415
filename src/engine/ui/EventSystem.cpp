/*
 * Turns a frame's pointer samples into handler calls on scene objects. Enabled systems share one
 * list and each hooks the dispatch phase, but only the last in the list runs Process, which passes
 * samples to Move, Press and Release in order. Each of these updates a per-button record, raycasts
 * again and then runs handlers through ExecuteEvents. Press stores the press and drag targets that
 * Drag and Release later read, and Release clears them. Hover state is kept on pointer 0 alone.
 * Handlers may destroy objects or disable the system, so targets are held as Refs and read again
 * between calls.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/GraphicRaycaster.h"

namespace rk::engine {

namespace {
std::vector<EventSystem*>& EnabledSystems() {
    static std::vector<EventSystem*> systems;
    return systems;
}
}  // namespace

EventSystem* EventSystem::current() {
    const auto& list = EnabledSystems();
    return list.empty() ? nullptr : list.back();
}

void EventSystem::OnEnable() {
    EnabledSystems().push_back(this);
    // The check is made at dispatch time, so control passes on without new hooks: with A enabled
    // before B, B dispatches, and once B is disabled A takes over.
    m_hook = Engine::Current().AddFrameHook(FramePhase::PointerDispatch, [this] {
        if (current() == this) Process();
    });
}

void EventSystem::OnDisable() {
    std::erase(EnabledSystems(), this);
    // The engine may already be gone when a component is disabled during shutdown.
    if (Engine::Exists()) Engine::Current().RemoveFrameHook(m_hook);
    m_hook = 0;
}

void EventSystem::RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& out) const {
    out.clear();
    // Canvas by canvas in drawing order, each list back to front; reversing the whole makes it
    // front to back.
    for (Canvas* canvas : Canvas::ActiveCanvases()) {
        for (size_t i = 0; i < canvas->sceneObject()->ComponentCount(); ++i)
            if (auto* r = dynamic_cast<GraphicRaycaster*>(canvas->sceneObject()->ComponentAt(i)))
                if (r->IsActiveAndEnabled()) r->Raycast(screenPoint, out);
    }
    // If canvas A draws a1 then a2, and canvas B draws b1 after them, the list a1, a2, b1 becomes
    // b1, a2, a1 with indices 0, 1, 2.
    std::reverse(out.begin(), out.end());
    for (size_t i = 0; i < out.size(); ++i) out[i].index = static_cast<int>(i);
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<RaycastResult> out;
    RaycastAll(screenPoint, out);
    return out;
}

std::shared_ptr<PointerEventData> EventSystem::PointerData(int pointerId) const {
    if (pointerId < 0 || pointerId >= int(m_pointers.size())) return nullptr;
    return m_pointers[size_t(pointerId)];
}

bool EventSystem::IsPointerOverUi() const {
    return m_seenPointer && !RaycastAll(m_position).empty();
}

// Makes the record on first use; `button` must be 0 to 2. It starts at the last moved-to position,
// so the first delta is not measured from the origin.
PointerEventData& EventSystem::Data(int button) {
    auto& p = m_pointers[size_t(button)];
    if (!p) {
        p = std::make_shared<PointerEventData>();
        p->pointerId = button;
        p->position = m_position;
    }
    return *p;
}

RaycastResult EventSystem::FirstHit(Vector2 position) {
    RaycastAll(position, m_hits);
    return m_hits.empty() ? RaycastResult{} : m_hits.front();
}

void EventSystem::Process() {
    Input& input = Engine::Current().GetInput();
    bool moved = false;
    for (const Input::PointerSample& s : input.PointerSamplesThisFrame()) {
        // A handler run for an earlier sample may have disabled this system; the frame's remaining
        // samples are then dropped.
        if (!IsActiveAndEnabled()) return;
        switch (s.kind) {
            case Input::PointerSample::Kind::Move:
                Move(s.position);
                moved = true;
                break;
            case Input::PointerSample::Kind::ButtonDown:
                Press(s.button, s.position);
                break;
            case Input::PointerSample::Kind::ButtonUp:
                Release(s.button, s.position);
                break;
        }
    }
    // The UI may have moved under a still pointer.
    if (!moved && m_seenPointer && IsActiveAndEnabled()) {
        PointerEventData& data = Data(0);
        // Clears the delta left by the last move. Only enter and exit can follow from here, as
        // drag events are sent from Move alone.
        data.delta = {};
        data.pointerCurrentRaycast = FirstHit(m_position);
        Hover(data, data.pointerCurrentRaycast.sceneObject.Get());
    }
}

void EventSystem::Move(Vector2 position) {
    m_seenPointer = true;
    m_position = position;
    const RaycastResult hit = FirstHit(position);
    Data(0);  // the hover state lives on the primary pointer
    for (auto& p : m_pointers) {
        if (!p) continue;
        // Measured from each pointer's own position, since Press and Release update only the
        // record of their button.
        p->delta = position - p->position;
        p->position = position;
        p->pointerCurrentRaycast = hit;
    }
    // Enter and exit handlers run before the drag handlers of the same move. Data(0) above
    // guarantees that this record exists.
    Hover(*m_pointers[0], hit.sceneObject.Get());
    for (size_t b = 0; b < m_pointers.size(); ++b)
        if (m_pressed[b] && m_pointers[b]) Drag(*m_pointers[b]);
}

void EventSystem::Press(int button, Vector2 position) {
    // The first sample may be a press with no move before it. Moving first lets the enter handlers
    // run before the down handlers.
    if (!m_seenPointer) Move(position);
    PointerEventData& data = Data(button);
    const Vector2 delta = position - data.position;
    data.position = position;
    data.delta = delta;
    data.pointerCurrentRaycast = FirstHit(position);
    m_pressed[size_t(button)] = true;

    data.Reset();
    data.eligibleForClick = true;
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    SceneObject* over = data.pointerCurrentRaycast.sceneObject.Get();

    SceneObject* pressed =
        ExecuteEvents::ExecuteHierarchy(over, data, ExecuteEvents::pointerDownHandler);
    // Nothing takes the press: the object that would take the click stands in for it.
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);

    const float now = static_cast<float>(Engine::Current().GetClock().UnscaledTime());
    Ref<SceneObject>& last = m_lastPress[size_t(button)];
    // Each press is timed from the one before it, not from the first. With multiClickTime at 0.3,
    // presses on one object at 1.00, 1.20 and 1.45 s count 1, 2 and 3, and one at 2.00 s starts
    // again at 1. Pressing another object also starts again at 1.
    if (pressed && last.Get() == pressed && now - data.clickTime < multiClickTime)
        ++data.clickCount;
    else
        data.clickCount = 1;
    data.clickTime = now;
    // Kept apart from pointerPress, which Release clears, so the next press can still be compared
    // with this one.
    last = pressed;

    data.pointerPress = pressed;
    data.rawPointerPress = over;
    SceneObject* drag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
    data.pointerDrag = drag;
    if (drag) ExecuteEvents::Execute(drag, data, ExecuteEvents::initializePotentialDrag);
}

void EventSystem::Release(int button, Vector2 position) {
    PointerEventData& data = Data(button);
    const Vector2 delta = position - data.position;
    data.position = position;
    data.delta = delta;
    data.pointerCurrentRaycast = FirstHit(position);
    m_pressed[size_t(button)] = false;
    SceneObject* over = data.pointerCurrentRaycast.sceneObject.Get();

    // The up goes to whatever took the press, wherever the pointer is now; dragging still tells
    // it whether this release ends a drag.
    ExecuteEvents::Execute(data.pointerPress.Get(), data, ExecuteEvents::pointerUpHandler);
    SceneObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    // Read again after the up handler, which may have destroyed the object. A click needs the
    // object that took the press to be the click handler under the release too: pressing one
    // button and releasing over another clicks neither.
    SceneObject* pressed = data.pointerPress.Get();
    if (pressed && pressed == clickHandler && data.eligibleForClick)
        ExecuteEvents::Execute(pressed, data, ExecuteEvents::pointerClickHandler);
    else if (data.pointerDrag.Get() && data.dragging)
        ExecuteEvents::ExecuteHierarchy(over, data, ExecuteEvents::dropHandler);

    data.eligibleForClick = false;
    data.pointerPress = {};
    data.rawPointerPress = {};
    // The drop handler has already run by now, so a drag target hears of the end after the drop.
    // `dragging` and pointerDrag are cleared only after the end-drag handler, which can still read
    // them.
    if (data.dragging)
        ExecuteEvents::Execute(data.pointerDrag.Get(), data, ExecuteEvents::endDragHandler);
    data.dragging = false;
    data.pointerDrag = {};
}

void EventSystem::Drag(PointerEventData& data) {
    SceneObject* drag = data.pointerDrag.Get();
    if (!drag) return;
    if (!data.dragging) {
        const Vector2 d = data.position - data.pressPosition;
        const float threshold = static_cast<float>(pixelDragThreshold);
        // Squared lengths are compared, and the distance must exceed the threshold. With 10, a
        // move of (6, 8) gives 100 and does not start a drag; (8, 8) gives 128 and does.
        if (data.useDragThreshold && !(d.x * d.x + d.y * d.y > threshold * threshold)) return;
        ExecuteEvents::Execute(drag, data, ExecuteEvents::beginDragHandler);
        data.dragging = true;
        data.eligibleForClick = false;
    }
    // A press taken by another object than the drag ends now, as a release during a drag.
    SceneObject* pressed = data.pointerPress.Get();
    // For example, a button inside a draggable panel takes the press while the panel takes the
    // drag. The button gets its up here, and with pointerPress cleared Release finds no object to
    // click.
    if (pressed && pressed != data.pointerDrag.Get()) {
        ExecuteEvents::Execute(pressed, data, ExecuteEvents::pointerUpHandler);
        data.pointerPress = {};
        data.rawPointerPress = {};
    }
    // The move that begins a drag also sends its first drag event. The target is read again
    // because the handlers above may have destroyed it.
    ExecuteEvents::Execute(data.pointerDrag.Get(), data, ExecuteEvents::dragHandler);
}

void EventSystem::Hover(PointerEventData& data, SceneObject* newEnter) {
    SceneObject* oldEnter = data.pointerEnter.Get();
    if (newEnter && newEnter == oldEnter) return;
    if (!newEnter || !oldEnter) {
        // Leaving everything (or coming in from nothing): every hovered object gets its exit.
        const std::vector<Ref<SceneObject>> hovered = data.hovered;
        for (const Ref<SceneObject>& h : hovered)
            ExecuteEvents::Execute(h.Get(), data, ExecuteEvents::pointerExitHandler);
        data.hovered.clear();
        data.pointerEnter = {};
        if (!newEnter) return;
        oldEnter = nullptr;
    }
    // Ancestors common to both stay entered.
    Transform* common = nullptr;
    // Finds the lowest shared ancestor. Going from panel/rowA/label to panel/rowB, label and rowA
    // are left and rowB is entered, while panel gets neither event. Moving into a child of the old
    // object leaves nothing.
    for (Transform* a = oldEnter ? oldEnter->transform() : nullptr; a && !common; a = a->Parent())
        for (Transform* b = newEnter->transform(); b; b = b->Parent())
            if (a == b) {
                common = a;
                break;
            }
    // Both chains are taken before any handler runs: one may destroy part of them.
    auto chain = [common](SceneObject* from) {
        std::vector<Ref<SceneObject>> out;
        for (Transform* t = from ? from->transform() : nullptr; t && t != common; t = t->Parent())
            out.emplace_back(t->sceneObject());
        return out;
    };
    const std::vector<Ref<SceneObject>> leaving = chain(oldEnter);
    const std::vector<Ref<SceneObject>> entering = chain(newEnter);
    for (const Ref<SceneObject>& o : leaving) {
        ExecuteEvents::Execute(o.Get(), data, ExecuteEvents::pointerExitHandler);
        std::erase_if(data.hovered, [&o](const Ref<SceneObject>& h) { return h == o || !h; });
    }
    // Set between the two loops: exit handlers still see the old object in pointerEnter, and enter
    // handlers see the new one.
    data.pointerEnter = newEnter;
    for (const Ref<SceneObject>& o : entering) {
        // An earlier handler may have destroyed this object; it is then neither entered nor
        // recorded as hovered.
        if (!o) continue;
        ExecuteEvents::Execute(o.Get(), data, ExecuteEvents::pointerEnterHandler);
        data.hovered.push_back(o);
    }
}

}  // namespace rk::engine
