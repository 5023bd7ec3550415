#pragma once
// The notch and safe-area adapter. It keeps the adapter flags it is given; drawing comes with the
// immediate-mode GUI pass.
#include "core/ComponentSingleton.h"

namespace rk {

class ScreenAdapter : public ComponentSingleton<ScreenAdapter> {
public:
    RK_COMPONENT_NOCOPY(ScreenAdapter)
    void SetData(bool adapterlandScapeLeft, bool adapterlandScapeRight, bool adapterPortrait) {
        AdapterlandScapeLeft = adapterlandScapeLeft;
        AdapterlandScapeRight = adapterlandScapeRight;
        AdapterPortrait = adapterPortrait;
    }
    bool AdapterlandScapeLeft = false;
    bool AdapterlandScapeRight = false;
    bool AdapterPortrait = false;
};

}  // namespace rk
