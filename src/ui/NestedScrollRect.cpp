#include "ui/NestedScrollRect.h"

#include <cmath>

#include "engine/ReferenceRemap.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace rk {

using engine::PointerEventData;
using engine::ScrollRect;

bool NestedScrollRect::IsSideways(engine::Vector2 delta) {
    // The angle to (0, 1) lies in (45, 135) exactly when the move is more across than along;
    // compared directly, so a move of exactly 45 degrees is not tipped over by rounding.
    return std::fabs(delta.x) > std::fabs(delta.y);
}

void NestedScrollRect::Awake() {
    thisScrollRect = sceneObject()->GetComponent<ScrollRect>();
    if (!anotherScrollRect) anotherScrollRect = FindOuter();
}

ScrollRect* NestedScrollRect::FindOuter() const {
    int seen = 0;
    for (engine::Transform* t = transform(); t; t = t->Parent()) {
        engine::SceneObject* o = t->sceneObject();
        if (!o) continue;
        for (ScrollRect* s : o->GetComponents<ScrollRect>())
            if (++seen == 2) return s;
    }
    return nullptr;
}

ScrollRect* NestedScrollRect::Outer() {
    // Scripts may build the hierarchy after adding the component: look again while none is set.
    if (!anotherScrollRect) anotherScrollRect = FindOuter();
    if (!thisScrollRect) thisScrollRect = sceneObject()->GetComponent<ScrollRect>();
    ScrollRect* outer = anotherScrollRect.Get();
    return outer == thisScrollRect.Get() ? nullptr : outer;
}

void NestedScrollRect::OnBeginDrag(PointerEventData& data) {
    if (ScrollRect* outer = Outer()) outer->OnBeginDrag(data);
}

void NestedScrollRect::OnDrag(PointerEventData& data) {
    ScrollRect* outer = Outer();
    if (!outer) return;
    outer->OnDrag(data);
    if (isInit) return;
    ScrollRect* inner = thisScrollRect.Get();
    const bool sideways = IsSideways(data.delta);
    // Sideways: the horizontal one of the two scrolls; otherwise the vertical one.
    const bool innerScrolls = sideways ? !thisIsUpAndDown : thisIsUpAndDown;
    if (inner) inner->SetEnabled(innerScrolls);
    outer->SetEnabled(!innerScrolls);
    isInit = true;
}

void NestedScrollRect::OnEndDrag(PointerEventData& data) {
    ScrollRect* outer = Outer();
    if (outer) outer->OnEndDrag(data);
    if (ScrollRect* inner = thisScrollRect.Get()) inner->SetEnabled(true);
    if (outer) outer->SetEnabled(true);
    isInit = false;
}

void NestedScrollRect::RemapReferences(const engine::ReferenceRemap& remap) {
    remap(anotherScrollRect);
    remap(thisScrollRect);
}

}  // namespace rk
