#pragma once
// The notch and safe-area adapter. It keeps the adapter flags it is given; drawing comes with the
// immediate-mode GUI pass.
#include "engine/Component.h"

namespace rk {

class ScreenAdapter : public engine::Component {
public:
    RK_COMPONENT_NOCOPY(ScreenAdapter)
    static ScreenAdapter* Instance() { return ms_Instance; }
    void SetData(bool adapterlandScapeLeft, bool adapterlandScapeRight, bool adapterPortrait) {
        AdapterlandScapeLeft = adapterlandScapeLeft;
        AdapterlandScapeRight = adapterlandScapeRight;
        AdapterPortrait = adapterPortrait;
    }
    bool AdapterlandScapeLeft = false;
    bool AdapterlandScapeRight = false;
    bool AdapterPortrait = false;

protected:
    void Awake() override { ms_Instance = this; }
    void OnDestroy() override {
        if (ms_Instance == this) ms_Instance = nullptr;
    }

private:
    static inline ScreenAdapter* ms_Instance = nullptr;
};

}  // namespace rk
