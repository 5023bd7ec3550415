#pragma once
// The toolkit's slider with press and release callbacks for the scripts. A press or release
// only calls the matching callback (guarded, logged under its field name): the slider's own
// press handling does not run, so a press does not move the value; a drag still does.
// Callbacks are emptied by Clear and when the component is destroyed. Main thread only.
#include "engine/ui/Slider.h"
#include "script/Callback.h"

namespace rk {

class UISlider : public engine::Slider {
    RK_COMPONENT(UISlider)

    script::OnCallBack OnPointerUpCallBack;
    script::OnCallBack OnPointerDownCallBack;

    void SetOnPointerUpCallBack(script::OnCallBack callback) {
        OnPointerUpCallBack = std::move(callback);
    }
    void SetOnPointerDownCallBack(script::OnCallBack callback) {
        OnPointerDownCallBack = std::move(callback);
    }
    void Clear();

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;

protected:
    void OnDestroy() override { Clear(); }
};

}  // namespace rk
