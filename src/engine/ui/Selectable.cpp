/*
 * Tracks whether a widget is pressed or hovered and whether it may react. A press counts only
 * while the widget is interactable, but a release always clears it, so the pressed state cannot
 * stick when interaction is switched off in between.
 */
#include "engine/ui/Selectable.h"

#include "engine/ReferenceRemap.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/CanvasGroup.h"

namespace rk::engine {

void Selectable::SetInteractable(bool on) {
    m_interactable = on;
    // Hover is kept, since the pointer has not moved.
    if (!on) m_pointerDown = false;
}

bool Selectable::GroupsAllowInteraction(const Transform* t) {
    return CanvasGroup::ForEachGroup(t, [](const CanvasGroup& g) { return g.interactable; });
}

bool Selectable::IsInteractable() const {
    return m_interactable && IsActiveAndEnabled() && GroupsAllowInteraction(transform());
}

void Selectable::OnPointerDown(PointerEventData& data) {
    if (!IsInteractable()) return;
    m_pointerDown = true;
}

void Selectable::OnPointerUp(PointerEventData& data) {
    m_pointerDown = false;
}

void Selectable::RemapReferences(const ReferenceRemap& remap) {
    remap(targetGraphic);
}

void Selectable::OnDisable() {
    m_pointerDown = false;
    m_pointerInside = false;
}

}  // namespace rk::engine
