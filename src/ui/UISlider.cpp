/*
 * Fires the press or release callback if one is set and otherwise ignores the pointer event, whose
 * data is not passed on.
 */
#include "ui/UISlider.h"

namespace rk {

void UISlider::Clear() {
    OnPointerUpCallBack.Reset();
    OnPointerDownCallBack.Reset();
}

void UISlider::OnPointerDown(engine::PointerEventData& data) {
    if (OnPointerDownCallBack) OnPointerDownCallBack.Guarded("UISlider.OnPointerDownCallBack");
}

void UISlider::OnPointerUp(engine::PointerEventData& data) {
    if (OnPointerUpCallBack) OnPointerUpCallBack.Guarded("UISlider.OnPointerUpCallBack");
}

}  // namespace rk
