// Script surface of the dynamic-link bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKFirebaseManager.h"

namespace rk {

// Publishes dynamic link building, payload requests and sharing to Messenger.
void RegisterSdkFirebase(script::Registry& reg) {
    using M = SDKFirebaseManager;
    // RequestPayload and BuildShortDynamicLink take no callback of their own; the only one bound
    // here is set through SetDynamicLinkCallBack.
    ManagerClass<M>(reg, "SDKFirebaseManager")
        .Method("SetDynamicLinkCallBack", &M::SetDynamicLinkCallBack, {"callBack"})
        .Method("BuildShortDynamicLink", &M::BuildShortDynamicLink, {"payload"})
        .Method("RequestPayload", &M::RequestPayload)
        .Method("ShareToMessenger", &M::ShareToMessenger, {"payLoad"})
        .Method("Dispose", &M::Dispose)
        .Method("OnDynamicLinkCommon", &M::OnDynamicLinkCommon, {"result"})
        .Field("dynamicLinkCallBack", &M::dynamicLinkCallBack);
}

}  // namespace rk
