#pragma once
// The notch and safe-area adapter: two opaque yellow bars along the device's top and bottom edges,
// marking what screen cut-outs may cover, drawn in the engine's immediate-mode GUI pass on top of
// everything else. Start-up adds it when an adapter flag is set and passes the flags in. Main
// thread.
#include <memory>
#include <vector>

#include "core/ComponentSingleton.h"
#include "engine/Math.h"
#include "engine/gui/ImmediateGui.h"

namespace rk {

class ScreenAdapter : public ComponentSingleton<ScreenAdapter> {
public:
    RK_COMPONENT_NOCOPY(ScreenAdapter)

    void SetData(bool adapterlandScapeLeft, bool adapterlandScapeRight, bool adapterPortrait) {
        AdapterlandScapeLeft = adapterlandScapeLeft;
        AdapterlandScapeRight = adapterlandScapeRight;
        AdapterPortrait = adapterPortrait;
    }

    // The bars for a screen of width x height pixels (origin top left): none, or top then bottom.
    std::vector<engine::Rect> Bars(float width, float height) const;

    bool AdapterlandScapeLeft = false;
    bool AdapterlandScapeRight = false;
    bool AdapterPortrait = false;
    float topHeight = 60.0f;
    float bottomHeight = 50.0f;
    engine::GuiStyle style;
    std::shared_ptr<engine::Texture> tex2D;

protected:
    void Awake() override;
    void OnGUI() override;
};

}  // namespace rk
