/*
 * Registers itself as the dynamic link delegate in Start, forwards link requests, and passes each
 * result text to a script callback that stays set for later events.
 */
#include "sdk/SDKFirebaseManager.h"

#include "sdk/SdkBridge.h"

namespace rk {

using engine::QSFirebaseDynamicLink;

void SDKFirebaseManager::Start() {
    QSFirebaseDynamicLink::Instance().SetDelegate(this);
}

void SDKFirebaseManager::OnDestroy() {
    // Clears the delegate only while it is still this object, so a delegate registered by someone
    // else in the meantime is left alone.
    if (QSFirebaseDynamicLink::Instance().Delegate() == this)
        QSFirebaseDynamicLink::Instance().SetDelegate(nullptr);
    Dispose();
    ComponentSingleton::OnDestroy();
}

void SDKFirebaseManager::BuildShortDynamicLink(const std::string& payload) {
    QSFirebaseDynamicLink::Instance().BuildShortDynamicLink(payload);
}

void SDKFirebaseManager::RequestPayload() {
    QSFirebaseDynamicLink::Instance().RequestPayload();
}

void SDKFirebaseManager::ShareToMessenger(const std::string& payLoad) {
    QSFirebaseDynamicLink::Instance().ShareToMessenger(payLoad);
}

void SDKFirebaseManager::OnDynamicLinkCommon(const std::string& result) {
    sdkbridge::CallKept("SDKFirebaseManager.dynamicLinkCallBack", dynamicLinkCallBack, result);
}

}  // namespace rk
