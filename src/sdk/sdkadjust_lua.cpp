// Script surface of the attribution bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKAdjustManager.h"

namespace rk {

// Publishes three attribution getters and Dispose; none takes arguments or a callback, so scripts
// read the values straight from the return.
void RegisterSdkAdjust(script::Registry& reg) {
    using M = SDKAdjustManager;
    ManagerClass<M>(reg, "SDKAdjustManager")
        .Method("GetCampaign", &M::GetCampaign)
        .Method("GetADID", &M::GetADID)
        .Method("GetIsHighQualityUserFromAds", &M::GetIsHighQualityUserFromAds)
        .Method("Dispose", &M::Dispose);
}

}  // namespace rk
