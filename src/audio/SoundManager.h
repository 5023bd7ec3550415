#pragma once
// The sound manager's component on the root scene object; players and music come with audio.
#include "core/ComponentSingleton.h"

namespace rk {

class SoundManager : public ComponentSingleton<SoundManager> {
public:
    RK_COMPONENT_NOCOPY(SoundManager)
};

}  // namespace rk
