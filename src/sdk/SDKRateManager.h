#pragma once
// Opens the app's store page so the player can rate the game.
#include "core/ComponentSingleton.h"
#include "engine/sdk/QSServices.h"

namespace rk {

class SDKRateManager : public ComponentSingleton<SDKRateManager> {
public:
    RK_COMPONENT_NOCOPY(SDKRateManager)
    void gotoAppStore() { engine::QSAppRating::gotoAppStore(); }
};

}  // namespace rk
