#pragma once
// The asset loader (component on the root scene object). Its loads come with the asset storage;
// for now it holds its single instance and the clear-all that the tear-down calls.
#include "core/ComponentSingleton.h"

namespace rk {

class AssetLoadController : public ComponentSingleton<AssetLoadController> {
public:
    RK_COMPONENT_NOCOPY(AssetLoadController)
    // Cancels every request; nothing is in flight yet.
    void Clear() {}
};

}  // namespace rk
