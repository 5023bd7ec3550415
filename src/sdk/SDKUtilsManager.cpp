/*
 * Passes utility requests to the SDK and its answers to the scripts. The country code is stored
 * for reading later and its callback is kept, while the tracking answer uses up its callback.
 */
#include "sdk/SDKUtilsManager.h"

#include "engine/Log.h"
#include "sdk/SdkBridge.h"

namespace rk {

namespace Log = engine::Log;
using engine::QSSdkUtils;

void SDKUtilsManager::Start() {
    QSSdkUtils::Instance().SetUtilsDelegate(this);
}

void SDKUtilsManager::OnDestroy() {
    if (QSSdkUtils::Instance().Delegate() == this) QSSdkUtils::Instance().SetUtilsDelegate(nullptr);
    requestCountryCodeCallBack = nullptr;
    requestIDFATrackingAuthorizationCallBack = nullptr;
    requestPermissionsCallBack = nullptr;
    ComponentSingleton::OnDestroy();
}

void SDKUtilsManager::RequestCountryCode(script::OnCallBack callBack) {
    requestCountryCodeCallBack = std::move(callBack);
    QSSdkUtils::Instance().RequestCountryCode();
}

void SDKUtilsManager::ShowCMPConsentView(script::OnCallBackInt callBack) {
    // Runs the callback directly and stores nothing, so no later answer follows; an empty callback
    // is skipped.
    if (callBack) callBack(2);
}

void SDKUtilsManager::OnFetchCountryCodeResult(const std::optional<std::string>& code) {
    Log::Info("[tarnsdk] OnFetchCountryCodeResult, countryCode: " + sdkbridge::OrNull(code) + ".");
    // Must come before the callback, which has no arguments: the script reads the new value
    // through GetCountryCode. With no code the log line says "null" but the stored text becomes
    // empty.
    countryCode = code.value_or("");
    sdkbridge::CallKept("SDKUtilsManager.requestCountryCodeCallBack", requestCountryCodeCallBack);
}

void SDKUtilsManager::OnRequestIDFATrackingAuthorization(int status) {
    sdkbridge::CallOnce("SDKUtilsManager.requestIDFATrackingAuthorizationCallBack",
                        requestIDFATrackingAuthorizationCallBack, status);
}

void SDKUtilsManager::OnRequestPermissionResult(const std::string&) {
    requestPermissionsCallBack = nullptr;
}

}  // namespace rk
