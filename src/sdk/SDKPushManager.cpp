/*
 * Receives push events as the SDK's delegate and stores them for the scripts to poll. A received
 * message, a clicked one and the token each overwrite their previous value, so nothing is queued.
 * The authorization answers instead go straight to one-shot callbacks, which must be set before
 * the answer arrives.
 */
#include "sdk/SDKPushManager.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "sdk/SdkBridge.h"

namespace rk {

namespace Log = engine::Log;
using engine::QSPush;

void SDKPushManager::Start() {
    QSPush::Instance().SetDelegate(this);
}

void SDKPushManager::OnDestroy() {
    // Gives up the delegate role only if it still holds it, so a successor's registration
    // survives.
    if (QSPush::Instance().Delegate() == this) QSPush::Instance().SetDelegate(nullptr);
    requestInAppNotificationAuthorizationCallBack = nullptr;
    getAppNotificationAuthorizationStatusCallBack = nullptr;
    ComponentSingleton::OnDestroy();
}

std::string SDKPushManager::GetReceiveNotificationMessage() const {
    // Both fields must be empty to count as nothing stored: a message with an empty channel still
    // yields JSON. The foreground flag is not part of that text.
    if (ReceiveNotificationChannel.empty() && ReceiveNotificationMessage.empty()) return "";
    nlohmann::ordered_json j;
    j["channel"] = ReceiveNotificationChannel;
    j["message"] = ReceiveNotificationMessage;
    return j.dump();
}

// Resets the last received message only; the clicked message and the token stay.
void SDKPushManager::ClearReceiveNotificationMessage() {
    ReceiveNotificationChannel.clear();
    ReceiveNotificationMessage.clear();
    ReceiveNotificationIsAppInForeground = false;
}

void SDKPushManager::OnReceiveNotificationMessage(const std::string& channel,
                                                  bool isAppInForeground,
                                                  const std::string& message) {
    ReceiveNotificationChannel = channel;
    ReceiveNotificationIsAppInForeground = isAppInForeground;
    ReceiveNotificationMessage = message;
    Log::Info("xxx OnReceiveNotificationMessage" + channel + "-" + (isAppInForeground ? "1" : "0") +
              "-" + message);
}

// Kept apart from the received message, so a click does not change what
// GetReceiveNotificationMessage returns.
void SDKPushManager::OnPushNotificationClickBack(const std::string& message) {
    PushNotificationClickBack = message;
}

void SDKPushManager::OnNotificationAuthorizationStatus(int status) {
    sdkbridge::CallOnce("SDKPushManager.requestInAppNotificationAuthorizationCallBack",
                        requestInAppNotificationAuthorizationCallBack, status);
}

void SDKPushManager::OnGetNotificationAuthorizationStatus(int status) {
    sdkbridge::CallOnce("SDKPushManager.getAppNotificationAuthorizationStatusCallBack",
                        getAppNotificationAuthorizationStatusCallBack, status);
}

void SDKPushManager::OnSdkPushRegisterReadyMessage(bool isRegister, const std::string& pushToken) {
    SdkPushRegisterReadyMessage = pushToken;
    // The token addresses this device: only its arrival is logged.
    Log::Info(std::string("xxx OnSdkPushRegisterReadyMessage isRegister: ") +
              sdkbridge::BoolText(isRegister) + ", push token received");
}

}  // namespace rk
