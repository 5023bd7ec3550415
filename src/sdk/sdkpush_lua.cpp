// Script surface of the push bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKPushManager.h"

namespace rk {

// Binds SDKPushManager into the script registry as one chained registration that serves two sides.
// Scripts read or clear the received message and hand over their authorization callbacks, while
// the On... entries take what the SDK reports: a message, a click, an authorization status or a
// push token. The received values and the callback slots are bound as fields too, so script code
// can reach them without going through the methods.
void RegisterSdkPush(script::Registry& reg) {
    using M = SDKPushManager;
    // The quoted strings are the script-side names and are independent of the C++ identifiers, so
    // a member renamed in C++ needs its string left unchanged. Braces name a method's arguments.
    ManagerClass<M>(reg, "SDKPushManager")
        .Method("GetReceiveNotificationMessage", &M::GetReceiveNotificationMessage)
        .Method("ClearReceiveNotificationMessage", &M::ClearReceiveNotificationMessage)
        .Method("SetRequestInAppNotificationAuthorizationCallBack",
                &M::SetRequestInAppNotificationAuthorizationCallBack, {"callBack"})
        .Method("SetGetAppNotificationAuthorizationStatusCallBack",
                &M::SetGetAppNotificationAuthorizationStatusCallBack, {"callBack"})
        // The SDK's side of the table.
        .Method("OnReceiveNotificationMessage", &M::OnReceiveNotificationMessage,
                {"channel", "isAppInForeground", "message"})
        .Method("OnPushNotificationClickBack", &M::OnPushNotificationClickBack, {"message"})
        .Method("OnNotificationAuthorizationStatus", &M::OnNotificationAuthorizationStatus,
                {"status"})
        .Method("OnGetNotificationAuthorizationStatus", &M::OnGetNotificationAuthorizationStatus,
                {"status"})
        .Method("OnSdkPushRegisterReadyMessage", &M::OnSdkPushRegisterReadyMessage,
                {"isRegister", "pushToken"})
        .Field("ReceiveNotificationChannel", &M::ReceiveNotificationChannel)
        .Field("ReceiveNotificationMessage", &M::ReceiveNotificationMessage)
        .Field("ReceiveNotificationIsAppInForeground", &M::ReceiveNotificationIsAppInForeground)
        .Field("PushNotificationClickBack", &M::PushNotificationClickBack)
        .Field("SdkPushRegisterReadyMessage", &M::SdkPushRegisterReadyMessage)
        .Field("requestInAppNotificationAuthorizationCallBack",
               &M::requestInAppNotificationAuthorizationCallBack)
        .Field("getAppNotificationAuthorizationStatusCallBack",
               &M::getAppNotificationAuthorizationStatusCallBack);
}

}  // namespace rk
