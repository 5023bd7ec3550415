#pragma once
// The bridge to the app's own Android class; its calls come with the native bridge.
#include "core/ComponentSingleton.h"

namespace rk {

class NativeCenter : public ComponentSingleton<NativeCenter> {
public:
    RK_COMPONENT_NOCOPY(NativeCenter)
};

}  // namespace rk
