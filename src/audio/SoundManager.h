#pragma once
// The sound manager's component on the root scene object; players and music come with audio.
#include "engine/Component.h"

namespace rk {

class SoundManager : public engine::Component {
public:
    RK_COMPONENT_NOCOPY(SoundManager)
    static SoundManager* Instance() { return ms_Instance; }

protected:
    void Awake() override { ms_Instance = this; }
    void OnDestroy() override {
        if (ms_Instance == this) ms_Instance = nullptr;
    }

private:
    static inline SoundManager* ms_Instance = nullptr;
};

}  // namespace rk
