#pragma once
// The bridge to the app's own Android class; its calls come with the native bridge.
#include "engine/Component.h"

namespace rk {

class NativeCenter : public engine::Component {
public:
    RK_COMPONENT_NOCOPY(NativeCenter)
    static NativeCenter* Instance() { return ms_Instance; }

protected:
    void Awake() override { ms_Instance = this; }
    void OnDestroy() override {
        if (ms_Instance == this) ms_Instance = nullptr;
    }

private:
    static inline NativeCenter* ms_Instance = nullptr;
};

}  // namespace rk
