/*
 * Sends the splash, install, language and tracing requests, and turns the splash and install
 * answers into delegate calls. Both callbacks go through Instance() when the answer arrives, so
 * they follow later changes of delegate. QSSdk also keeps the language and the installed flag
 * locally; its Reset restores those and drops its own delegate, but leaves the one of
 * QSLottieSplash alone.
 */
#include "engine/sdk/QSSdk.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/sdk/SdkAnswer.h"
#include "engine/sdk/SdkBackend.h"

namespace rk::engine {

// The dump escapes quotes and line breaks in the message, so the result stays parseable JSON.
std::string QSError::ToJsonString() const {
    nlohmann::ordered_json j;
    j["code"] = m_code;
    j["message"] = m_message;
    return j.dump();
}

const char* QSLanguageName(QSLanguage language) {
    // Indexed by the enum's value, so the order must match QSLanguage: 3 gives "Japanese". A new
    // language needs an entry at the same position in both.
    static const char* kNames[] = {
        "English", "ChineseSimplified", "ChineseTraditional", "Japanese", "Korean", "German",
        "French",  "Spanish",           "Portuguese",         "Russian"};
    int i = static_cast<int>(language);
    // An enum can hold a number outside its named values through a cast; 10 gives "Unknown"
    // instead of reading past the table.
    return i >= 0 && i < static_cast<int>(std::size(kNames)) ? kNames[i] : "Unknown";
}

namespace {

// Accepts a number, a name or null. Names are compared letter by letter, so "splashing" does not
// match "Splashing".
LottieSplashStatus StatusFrom(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        int v = value.get<int>();
        // 2 gives SplashSuccess, while 7 passes the check by and ends at the log line below.
        if (v >= 0 && v <= 3) return static_cast<LottieSplashStatus>(v);
    } else if (value.is_string()) {
        static const std::pair<const char*, LottieSplashStatus> kNames[] = {
            {"Unkown", LottieSplashStatus::Unkown},
            {"Splashing", LottieSplashStatus::Splashing},
            {"SplashSuccess", LottieSplashStatus::SplashSuccess},
            {"SplashFail", LottieSplashStatus::SplashFail}};
        for (auto& [name, status] : kNames)
            if (value.get<std::string>() == name) return status;
    } else if (value.is_null()) {
        // An answer without a value counts as a finished splash.
        return LottieSplashStatus::SplashSuccess;
    }
    Log::Error("sdk: unknown splash status " + value.dump() + ", taken as Unkown");
    return LottieSplashStatus::Unkown;
}

}  // namespace

QSLottieSplash& QSLottieSplash::Instance() {
    static QSLottieSplash instance;
    return instance;
}

void QSLottieSplash::showLottieSplash() {
    Sdk::Send("QSLottieSplash.showLottieSplash", nullptr, [](const SdkAnswer& a) {
        // The delegate is looked up when the answer arrives: it may have changed or gone.
        QSLottieSplashDelegate* d = Instance().m_delegate;
        if (!d) return;
        // The delegate gets an error object in both cases; on success it has code 0 and an empty
        // message.
        if (a.ok)
            d->OnSplashResult(StatusFrom(a.value), QSError());
        else
            d->OnSplashResult(LottieSplashStatus::SplashFail, QSError(a.errorCode, a.errorMessage));
    });
}

QSSdk& QSSdk::Instance() {
    static QSSdk instance;
    return instance;
}

void QSSdk::setGameLanguage(QSLanguage language) {
    // Stored at once, without waiting for an answer. The request carries the name, such as
    // "Korean", not the number.
    m_language = language;
    Sdk::Send("QSSdk.setGameLanguage", {{"language", QSLanguageName(language)}}, nullptr);
}

void QSSdk::Install() {
    Sdk::Send("QSSdk.Install", nullptr, [](const SdkAnswer& a) {
        // Set before the delegate lookup, so the installation is recorded even when nobody
        // listens, and a handler that asks IsSdkInstalled gets true. A later failed install does
        // not clear it.
        if (a.ok) Instance().m_installed = true;
        QSSdkDelegate* d = Instance().m_delegate;
        if (!d) return;
        // A string is passed on as it is, since dump() would wrap it in quotes. Null becomes "{}",
        // and other values are dumped to JSON text.
        if (a.ok)
            d->OnSdkInstallSuccess(a.value.is_string() ? a.value.get<std::string>()
                                   : a.value.is_null() ? std::string("{}")
                                                       : a.value.dump());
        else
            d->OnSdkInstallError(QSError(a.errorCode, a.errorMessage));
    });
}

void QSSdk::LogUserInfoUpdate(const std::string& serverId, const std::string& userId,
                              const std::string& userName, const std::string& userLevel,
                              const std::string& userVipLevel, bool isPaidUser) {
    Sdk::Send("QSSdk.LogUserInfoUpdate",
              {{"serverId", serverId},
               {"userId", userId},
               {"userName", userName},
               {"userLevel", userLevel},
               {"userVipLevel", userVipLevel},
               {"isPaidUser", isPaidUser}},
              nullptr);
}

void QSSdk::startGameServer() {
    Sdk::Send("QSSdk.startGameServer", nullptr, nullptr);
}

void QSSdk::endGameServer() {
    Sdk::Send("QSSdk.endGameServer", nullptr, nullptr);
}

void QSSdk::TraceData(const std::string& eventName, const std::string& paramJson,
                      QSDataChannelType channel) {
    Sdk::Send("QSSdk.TraceData",
              {{"eventName", eventName},
               {"paramJson", paramJson},
               {"channel", static_cast<int>(channel)}},
              nullptr);
}

// Each call queries the SDK again; nothing is cached here.
std::string QSSdk::GetStringResource(const std::string& key) {
    return sdkjson::TextOf(Sdk::Query("QSSdk.GetStringResource", {{"key", key}}), "");
}

// Restores local fields only. The SDK is not told that the language went back to English.
void QSSdk::Reset() {
    m_delegate = nullptr;
    m_installed = false;
    m_language = QSLanguage::English;
}

void Wrapper::SetDebugMode(bool value) {
    Sdk::Send("Wrapper.SetDebugMode", {{"value", value}}, nullptr);
}

}  // namespace rk::engine
