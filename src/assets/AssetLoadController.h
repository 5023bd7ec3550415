#pragma once
// The asset loader (component on the root scene object). Its loads come with the asset storage;
// for now it holds its single instance and the clear-all that the tear-down calls.
#include "engine/Component.h"

namespace rk {

class AssetLoadController : public engine::Component {
public:
    RK_COMPONENT_NOCOPY(AssetLoadController)
    static AssetLoadController* Instance() { return ms_Instance; }
    // Cancels every request; nothing is in flight yet.
    void Clear() {}

protected:
    void Awake() override { ms_Instance = this; }
    void OnDestroy() override {
        if (ms_Instance == this) ms_Instance = nullptr;
    }

private:
    static inline AssetLoadController* ms_Instance = nullptr;
};

}  // namespace rk
