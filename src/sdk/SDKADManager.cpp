/*
 * Stands between the ad SDK and the scripts. Script requests are forwarded to the QSAdvertising
 * instance, and the SDK answers through the delegate methods, which works from Start, where this
 * object registers itself, until OnDestroy. Plain ad events go to adCallBack as text. A revenue
 * notice is turned into JSON and shown to customString, whose answer travels back to the SDK
 * inside the notice.
 */
#include "sdk/SDKADManager.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "sdk/SdkBridge.h"

namespace rk {

namespace Log = engine::Log;
using engine::QSAdvertising;

std::string SDKADManager::DecimalText(double value) {
    // Ad revenues are often tiny (0.0000123): plain digits, never an exponent, and the
    // shortest text that reads back as the same double.
    if (!std::isfinite(value)) return "0";
    // Fixed notation can be long: the smallest positive double, 5e-324, takes 326 characters, and
    // the largest has 309 digits, so a buffer sized for ordinary amounts would fail. to_chars
    // writes no closing zero, which is why the string is built from the end pointer. 1.23e-05
    // gives "0.0000123".
    char buf[512];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

void SDKADManager::Start() {
    QSAdvertising::Instance().SetDelegate(this);
}

// Clears the delegate just when it is still this object, so a successor that has already
// registered keeps its place. The SDK would otherwise hold a pointer to a destroyed component.
void SDKADManager::OnDestroy() {
    if (QSAdvertising::Instance().Delegate() == this)
        QSAdvertising::Instance().SetDelegate(nullptr);
    Dispose();
    ComponentSingleton::OnDestroy();
}

void SDKADManager::SetCustomDataCallback(script::OnCallBackStringReturnString callBack) {
    Log::Info(std::string("xxx SetCustomDataCallback callBack == null is ") +
              sdkbridge::BoolText(!callBack) + " ");
    customString = std::move(callBack);
}

// Drops the script functions but leaves the delegate registered, so later revenue notices still
// arrive and go back without script data.
void SDKADManager::Dispose() {
    adCallBack = nullptr;
    customString = nullptr;
}

void SDKADManager::Install() {
    Log::Info("SDKADManager Install");
    QSAdvertising::Instance().Install();
}

bool SDKADManager::IsModuleInstalled(int type) const {
    return QSAdvertising::Instance().IsModuleInstalled(type);
}

void SDKADManager::LoadAd(int type, int duty, const std::string& adunitId) {
    QSAdvertising::Instance().LoadAd(type, duty, adunitId);
}

void SDKADManager::ShowAd(int type, int duty, const std::string& adunitId) {
    QSAdvertising::Instance().ShowAd(type, duty, adunitId);
}

void SDKADManager::LoadRewardAd(int type, const std::string& adunitId) {
    QSAdvertising::Instance().LoadRewardAd(type, adunitId);
}

void SDKADManager::ShowRewardAd(int type, const std::string& adunitId) {
    QSAdvertising::Instance().ShowRewardAd(type, adunitId);
}

bool SDKADManager::HasAdLoaded(int type, int duty, const std::string& adunitId) const {
    return QSAdvertising::Instance().HasAdLoaded(type, duty, adunitId);
}

void SDKADManager::ShowMaxDebuggerTool() {
    QSAdvertising::Instance().ShowMaxDebuggerTool();
}

void SDKADManager::OnAdvertisingCommon(const std::string& result) {
    sdkbridge::CallKept("SDKADManager.adCallBack", adCallBack, result);
}

// ordered_json keeps the order of insertion, whereas the plain json type sorts its keys, so the
// assignments below fix the order in the text. The amount is stored as a string, which keeps the
// JSON writer from choosing its own number format.
std::string SDKADManager::NoticeText(const engine::QSAdIncomeNoticeData& d) {
    auto text = [](const std::optional<std::string>& v) { return v.value_or(""); };
    nlohmann::ordered_json j;
    j["qs_ad_source"] = text(d.adSource);
    j["qs_rit_id"] = text(d.ritId);
    j["qs_id"] = text(d.id);
    j["qs_adunit_format"] = text(d.adunitFormat);
    j["qs_network_name"] = text(d.networkName);
    // The shortest decimal text that reads back as the same double.
    j["qs_amount_usd"] = DecimalText(d.amountUsd);
    j["qs_currency"] = text(d.currency);
    j["qs_ad_sdk_version"] = text(d.adSdkVersion);
    return j.dump();
}

engine::QSAdIncomeNoticeData SDKADManager::OnAdIncomeNotice(engine::QSAdIncomeNoticeData data,
                                                            const std::string& adunitId, int type) {
    std::string notice = NoticeText(data);
    // A function of a disposed script environment would answer an empty text: it counts as
    // not set.
    if (sdkbridge::IsLive(customString)) {
        // The call runs on a local copy, so a script that replaces the callback or calls Dispose
        // from inside it does not empty the function being run.
        script::OnCallBackStringReturnString cb = customString;
        // Guarded: a failing script must not keep the notice from going back to the SDK.
        script::RunGuarded("SDKADManager.customString", [&] {
            // The assignment happens after cb returns, so a script that throws leaves customData
            // as the SDK sent it.
            data.customData = cb(notice, adunitId, engine::QSAdvertisingDutyName(type));
        });
    } else {
        Log::Info("xxx customDelegate callback == null  ");
    }
    return data;
}

}  // namespace rk
