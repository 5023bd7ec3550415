#pragma once
// Base of the interactive widgets (sliders, dropdowns): the interactable flag, the canvas groups
// above that can switch interaction off, and the pressed / hovered state pointer events leave.
// Main thread only.
#include "engine/Component.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"

namespace rk::engine {

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    Selectable() { SetNoFrameCalls(); }

    // The widget's own flag.
    bool interactable() const { return m_interactable; }
    void SetInteractable(bool on);
    // The own flag, the canvas groups above (up to one that ignores its parents) and being
    // active and enabled.
    bool IsInteractable() const;
    // Whether every enabled canvas group on this object and its ancestors lets interaction
    // through, stopping after a group that ignores its parents.
    static bool GroupsAllowInteraction(const Transform* t);

    // The graphic that shows the widget's state (optional).
    Ref<Graphic> targetGraphic;

    bool isPointerDown() const { return m_pointerDown; }
    bool isPointerInside() const { return m_pointerInside; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerEnter(PointerEventData& data) override { m_pointerInside = true; }
    void OnPointerExit(PointerEventData& data) override { m_pointerInside = false; }

    void RemapReferences(const ReferenceRemap& remap) override;

protected:
    void OnDisable() override;

private:
    bool m_interactable = true;
    bool m_pointerDown = false;
    bool m_pointerInside = false;
};

}  // namespace rk::engine
