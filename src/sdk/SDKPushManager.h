#pragma once
// Push messages for the scripts: the last received message, the last clicked one, the push
// token, and the two notification-authorisation answers (one-shot callbacks).
#include <string>

#include "core/ComponentSingleton.h"
#include "engine/sdk/QSServices.h"
#include "script/Callback.h"

namespace rk {

class SDKPushManager : public ComponentSingleton<SDKPushManager>, public engine::QSPushDelegate {
public:
    RK_COMPONENT_NOCOPY(SDKPushManager)

    // The empty text when nothing is stored, else {"channel": .., "message": ..}.
    std::string GetReceiveNotificationMessage() const;
    void ClearReceiveNotificationMessage();
    void SetRequestInAppNotificationAuthorizationCallBack(script::OnCallBackInt callBack) {
        requestInAppNotificationAuthorizationCallBack = std::move(callBack);
    }
    void SetGetAppNotificationAuthorizationStatusCallBack(script::OnCallBackInt callBack) {
        getAppNotificationAuthorizationStatusCallBack = std::move(callBack);
    }

    // The SDK's side.
    void OnReceiveNotificationMessage(const std::string& channel, bool isAppInForeground,
                                      const std::string& message) override;
    void OnPushNotificationClickBack(const std::string& message) override;
    void OnNotificationAuthorizationStatus(int status) override;
    void OnGetNotificationAuthorizationStatus(int status) override;
    void OnSdkPushRegisterReadyMessage(bool isRegister, const std::string& pushToken) override;

    std::string ReceiveNotificationChannel;
    std::string ReceiveNotificationMessage;
    bool ReceiveNotificationIsAppInForeground = false;
    std::string PushNotificationClickBack;
    std::string SdkPushRegisterReadyMessage;  // the push token (never logged)
    script::OnCallBackInt requestInAppNotificationAuthorizationCallBack;
    script::OnCallBackInt getAppNotificationAuthorizationStatusCallBack;

protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace rk
