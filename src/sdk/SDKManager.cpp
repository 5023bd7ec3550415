/*
 * Starts the SDK and turns its install answer into a single script call. Init must run before
 * OnInstall, because it registers the delegate through which success and error come back.
 * Attribution getters hold nothing here and ask SDKAdjustManager each time.
 */
#include "sdk/SDKManager.h"

#include "engine/Log.h"
#include "sdk/SDKAdjustManager.h"
#include "sdk/SdkBridge.h"

namespace rk {

void SDKManager::Init() {
    engine::QSSdk::Instance().SetDelegate(this);
    engine::QSSdk::Instance().setGameLanguage(engine::QSLanguage::English);
}

void SDKManager::OnInstall(script::OnCallBackBoolString callBack) {
    engine::Log::Info("xxx tarnwick sdk OnInstall");
    // Stored before Install so that an answer arriving during that call already finds it.
    OnInstallCallBack = std::move(callBack);
    engine::QSSdk::Instance().Install();
}

void SDKManager::OnSdkInstallSuccess(const std::string& config) {
    engine::Log::Info("xxx OnSdkInstallSuccess");
    sdkbridge::CallOnce("SDKManager.OnInstallCallBack", OnInstallCallBack, true, config);
}

void SDKManager::OnSdkInstallError(const engine::QSError& error) {
    engine::Log::Error("xxx OnSdkInstallError  error: " + std::to_string(error.GetErrorCode()) +
                       ".");
    // On failure the text argument is the error code in decimal, where success passes the config.
    sdkbridge::CallOnce("SDKManager.OnInstallCallBack", OnInstallCallBack, false,
                        std::to_string(error.GetErrorCode()));
}

void SDKManager::SetSDKDebug(bool value) {
    engine::Wrapper::SetDebugMode(value);
}

std::optional<std::string> SDKManager::GetADID() const {
    SDKAdjustManager* adjust = SDKAdjustManager::Instance();
    // Without an attribution manager the result is nullopt, the same as for an answer that has not
    // come yet.
    return adjust ? adjust->GetADID() : std::nullopt;
}

std::optional<std::string> SDKManager::GetCampaign() const {
    SDKAdjustManager* adjust = SDKAdjustManager::Instance();
    return adjust ? adjust->GetCampaign() : std::nullopt;
}

bool SDKManager::IsHighQualityUserFromAds() const {
    SDKAdjustManager* adjust = SDKAdjustManager::Instance();
    return adjust && adjust->GetIsHighQualityUserFromAds();
}

void SDKManager::OnDestroy() {
    if (engine::QSSdk::Instance().Delegate() == this)
        engine::QSSdk::Instance().SetDelegate(nullptr);
    OnInstallCallBack = nullptr;
    // The check keeps a newer instance registered if its Awake ran before this one was destroyed.
    if (ms_Instance == this) ms_Instance = nullptr;
}

}  // namespace rk
