/*
 * Maps SDK event names to code that unpacks the JSON value and calls the facade concerned. A
 * raised event waits in the Sdk queue as a reply; when Sdk::Pump runs it, DispatchSdkEvent finds
 * the name in one static table and calls its handler on the pumping thread. Handlers fetch the
 * facade through Instance() at that moment, so they act on the delegate or subscribers present on
 * delivery, not when the event was raised. ResetSdkServices is the last step of Sdk::Reset, when
 * the queues are empty and the backend is gone.
 */
#include "engine/sdk/SdkEvents.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/sdk/QSAccount.h"
#include "engine/sdk/QSAdvertising.h"
#include "engine/sdk/QSPayment.h"
#include "engine/sdk/QSSdk.h"
#include "engine/sdk/QSServices.h"

namespace rk::engine {

using namespace sdkjson;

namespace {

using Handler = void (*)(const nlohmann::json&);

// {"error": {"code": .., "message": ..}} in an event value; absent gives nullopt.
std::optional<QSError> ErrorIn(const nlohmann::json& v) {
    // The order of the tests matters: contains() must pass before the const operator[] may be
    // used, because that operator does not insert a missing key. An explicit null counts as no
    // error.
    if (!v.is_object() || !v.contains("error") || v["error"].is_null()) return std::nullopt;
    const auto& e = v["error"];
    return QSError(Int(e, "code"), Text(e, "message"));
}

// The number is passed on as it stands; it is not checked here against the states a delegate
// knows.
int Status(const nlohmann::json& v) {
    return static_cast<int>(Int(v, "status"));
}

// Built on first use and constant afterwards. The lambdas capture nothing, which lets them convert
// to the plain function pointers of Handler. To add an event, add a row: dispatch and
// SdkEventNames both read this table. Names must be unique, since dispatch stops at the first
// match.
const std::vector<std::pair<std::string, Handler>>& Handlers() {
    static const std::vector<std::pair<std::string, Handler>> kHandlers = {
        {"QSAccount.OnCloseUserCenter",
         [](const nlohmann::json&) {
             // With no delegate set the event is dropped; it is not kept for a delegate that
             // arrives later. The other delegate handlers below do the same.
             if (auto* d = QSAccount::Instance().Delegate()) d->OnCloseUserCenter();
         }},
        {"QSAdvertising.OnAdIncomeNotice",
         [](const nlohmann::json& v) {
             // Income goes to the facade itself instead of a delegate. The value is one flat
             // object: the notice data, the ad unit and the type are all read from it.
             QSAdvertising::Instance().NoticeIncome(QSAdIncomeNoticeData::FromJson(v),
                                                    Text(v, "adunitId"),
                                                    static_cast<int>(Int(v, "type")));
         }},
        {"QSAdvertising.OnAdvertisingCommon",
         [](const nlohmann::json& v) {
             if (auto* d = QSAdvertising::Instance().Delegate())
                 d->OnAdvertisingCommon(TextOf(v, ""));
         }},
        {"QSFirebaseDynamicLink.OnDynamicLinkCommon",
         [](const nlohmann::json& v) {
             if (auto* d = QSFirebaseDynamicLink::Instance().Delegate())
                 d->OnDynamicLinkCommon(TextOf(v, ""));
         }},
        {"QSPush.OnGetNotificationAuthorizationStatus",
         [](const nlohmann::json& v) {
             if (auto* d = QSPush::Instance().Delegate())
                 d->OnGetNotificationAuthorizationStatus(Status(v));
         }},
        {"QSPush.OnNotificationAuthorizationStatus",
         [](const nlohmann::json& v) {
             if (auto* d = QSPush::Instance().Delegate())
                 d->OnNotificationAuthorizationStatus(Status(v));
         }},
        {"QSPush.OnPushNotificationClickBack",
         [](const nlohmann::json& v) {
             if (auto* d = QSPush::Instance().Delegate())
                 d->OnPushNotificationClickBack(Text(v, "message"));
         }},
        {"QSPush.OnReceiveNotificationMessage",
         [](const nlohmann::json& v) {
             if (auto* d = QSPush::Instance().Delegate())
                 d->OnReceiveNotificationMessage(Text(v, "channel"), Bool(v, "isAppInForeground"),
                                                 Text(v, "message"));
         }},
        {"QSPush.OnSdkPushRegisterReadyMessage",
         [](const nlohmann::json& v) {
             if (auto* d = QSPush::Instance().Delegate())
                 d->OnSdkPushRegisterReadyMessage(Bool(v, "isRegister", true),
                                                  Text(v, "pushToken"));
         }},
        {"QSRemoveAccount.OnRequestDeleteAccountEmailVerificationCodeCallback",
         [](const nlohmann::json& v) {
             auto* d = QSRemoveAccount::Instance().Delegate();
             // Leaves before the value is parsed, so malformed data cannot throw when nobody
             // listens.
             if (!d) return;
             auto error = ErrorIn(v);
             std::optional<QSRemovalAccountInfo> info;
             if (v.is_object() && v.contains("info") && !v["info"].is_null())
                 info = QSRemovalAccountInfo::FromJson(v["info"]);
             // Info and error are read independently, so the delegate may get either, both or
             // neither, with null for an absent one. Both pointers refer to locals of this
             // handler: a delegate must copy what it needs after returning.
             d->OnRequestDeleteAccountEmailVerificationCodeCallback(info ? &*info : nullptr,
                                                                    error ? &*error : nullptr);
         }},
        {"QSSdkUtils.OnFetchCountryCodeResult",
         [](const nlohmann::json& v) {
             if (auto* d = QSSdkUtils::Instance().Delegate())
                 d->OnFetchCountryCodeResult(OptText(v, "countryCode"));
         }},
        {"QSSdkUtils.OnRequestIDFATrackingAuthorization",
         [](const nlohmann::json& v) {
             if (auto* d = QSSdkUtils::Instance().Delegate())
                 d->OnRequestIDFATrackingAuthorization(Status(v));
         }},
        {"QSSdkUtils.OnRequestPermissionResult",
         [](const nlohmann::json& v) {
             if (auto* d = QSSdkUtils::Instance().Delegate())
                 d->OnRequestPermissionResult(Text(v, "result"));
         }},
        {"QSSmartHelp.OnCloseSmartHelpView",
         [](const nlohmann::json& v) {
             auto error = ErrorIn(v);
             // Subscribers share a pointer to the local error, or null when the value has none. It
             // is gone once the handler returns, so they must not store it.
             QSSmartHelp::Instance().OnCloseSmartHelpView.Raise(error ? &*error : nullptr);
         }},
        {"QSSmartHelp.OnReceiveSmartHelpMessage",
         [](const nlohmann::json& v) {
             auto error = ErrorIn(v);
             QSSmartHelp::Instance().OnReceiveSmartHelpMessage.Raise(
                 static_cast<int>(Int(v, "count")), error ? &*error : nullptr);
         }},
        {"QSSmartHelp.OnShowSmartHelpView",
         [](const nlohmann::json& v) {
             auto error = ErrorIn(v);
             QSSmartHelp::Instance().OnShowSmartHelpView.Raise(error ? &*error : nullptr);
         }},
    };
    return kHandlers;
}

}  // namespace

// Names are compared exactly, including case. An exception thrown by a handler is not caught here:
// it leaves through the queued reply, and Sdk::Pump logs it and carries on with the next due
// answer.
void DispatchSdkEvent(const std::string& event, const nlohmann::json& value) {
    for (const auto& [name, handler] : Handlers()) {
        if (name == event) {
            handler(value);
            return;
        }
    }
    Log::Error("sdk: unknown event '" + event + "'");
}

std::vector<std::string> SdkEventNames() {
    std::vector<std::string> names;
    for (const auto& [name, _] : Handlers()) names.push_back(name);
    // Keeps the sorted order promised to callers independent of the order of rows in the table.
    std::sort(names.begin(), names.end());
    return names;
}

// Nothing enumerates the facades, so one that gains state or a delegate needs its own line here;
// otherwise these would carry over into the next run.
void ResetSdkServices() {
    QSSdk::Instance().Reset();
    QSLottieSplash::Instance().SetDelegate(nullptr);
    QSAccount::Instance().Reset();
    QSRemoveAccount::Instance().Reset();
    QSPayment::Instance().Reset();
    QSAdvertising::Instance().Reset();
    QSAttribution::Instance().Reset();
    QSFirebaseDynamicLink::Instance().Reset();
    QSPush::Instance().Reset();
    QSFacebook::Instance().Reset();
    QSSmartHelp::Instance().Reset();
    QSSurvey::Instance().Reset();
    QSSdkUtils::Instance().Reset();
}

}  // namespace rk::engine
