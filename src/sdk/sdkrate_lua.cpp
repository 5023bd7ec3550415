// Script surface of the rating bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKRateManager.h"

namespace rk {

void RegisterSdkRate(script::Registry& reg) {
    ManagerClass<SDKRateManager>(reg, "SDKRateManager")
        .Method("gotoAppStore", &SDKRateManager::gotoAppStore);
}

}  // namespace rk
