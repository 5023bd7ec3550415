// Script surface of UISlider: the slider's members come from its base, the toolkit's Slider.
#include "engine/ComponentRegistry.h"
#include "script/ManagerClass.h"
#include "ui/UISlider.h"

namespace rk {

void RegisterUISlider(script::Registry& reg) {
    engine::RegisterComponentType<UISlider>("UISlider");
    reg.Class<UISlider>("UISlider", script::ObjectKind::Handle)
        .Base<engine::Slider>()
        .Field("OnPointerUpCallBack", &UISlider::OnPointerUpCallBack)
        .Field("OnPointerDownCallBack", &UISlider::OnPointerDownCallBack)
        .Method("SetOnPointerUpCallBack", &UISlider::SetOnPointerUpCallBack, {"callback"})
        .Method("SetOnPointerDownCallBack", &UISlider::SetOnPointerDownCallBack, {"callback"})
        .Method("Clear", &UISlider::Clear);
}

}  // namespace rk
