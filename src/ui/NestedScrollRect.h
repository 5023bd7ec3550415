#pragma once
// Sits on a scroll view inside another one: every drag is passed on to the outer view as well,
// and at the first move of a drag the direction decides which of the two scrolls until the drag
// ends (a sideways move, more across than along, goes to the horizontal one; a move up or down,
// including exactly 45 degrees, to the vertical one); the other is disabled meanwhile. Without an
// outer view (none set, none above) it leaves its own view alone, a plain scroll view. The views
// are held weakly. Main thread only.
#include "engine/Component.h"
#include "engine/ui/EventData.h"
#include "engine/ui/ScrollRect.h"

namespace rk {

class NestedScrollRect : public engine::Component,
                         public engine::IBeginDragHandler,
                         public engine::IDragHandler,
                         public engine::IEndDragHandler {
    RK_COMPONENT(NestedScrollRect)
    NestedScrollRect() { SetNoFrameCalls(); }
    // A copy keeps its views and direction; no drag is under way in it.
    NestedScrollRect(const NestedScrollRect& o)
        : engine::Component(o),
          anotherScrollRect(o.anotherScrollRect),
          thisIsUpAndDown(o.thisIsUpAndDown),
          thisScrollRect(o.thisScrollRect) {
        SetNoFrameCalls();
    }

    engine::Ref<engine::ScrollRect> anotherScrollRect;
    bool thisIsUpAndDown = false;
    bool isInit = false;
    engine::Ref<engine::ScrollRect> thisScrollRect;

    // Whether a drag whose first move is `delta` counts as sideways: its angle to straight up
    // lies strictly between 45 and 135 degrees (no move counts as up or down).
    static bool IsSideways(engine::Vector2 delta);

    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;

    void RemapReferences(const engine::ReferenceRemap& remap) override;

protected:
    void Awake() override;

private:
    // The second scroll view on this object and its parents, nearest first.
    engine::ScrollRect* FindOuter() const;
    engine::ScrollRect* Outer();
};

}  // namespace rk
