#pragma once
// Brings the platform SDK up: registers itself as the delegate of QSSdk and sets the game
// language; installs the SDK for the scripts. The install callback is one-shot.
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/sdk/QSSdk.h"
#include "script/Callback.h"

namespace rk {

class SDKManager : public engine::Component, public engine::QSSdkDelegate {
public:
    RK_COMPONENT_NOCOPY(SDKManager)
    static SDKManager* Instance() { return ms_Instance; }

    void Init();
    bool IsSdkInstalled() const { return engine::QSSdk::Instance().IsSdkInstalled(); }
    void OnInstall(script::OnCallBackBoolString callBack);
    void Dispose() { OnInstallCallBack = nullptr; }
    // Switches the SDK's debug mode.
    void SetSDKDebug(bool value);
    // The attribution answers (absent before the attribution manager has them).
    std::optional<std::string> GetADID() const;
    std::optional<std::string> GetCampaign() const;
    bool IsHighQualityUserFromAds() const;

    void OnSdkInstallSuccess(const std::string& config) override;
    void OnSdkInstallError(const engine::QSError& error) override;

    script::OnCallBackBoolString OnInstallCallBack;

protected:
    void Awake() override { ms_Instance = this; }
    void OnDestroy() override;

private:
    static inline SDKManager* ms_Instance = nullptr;
};

}  // namespace rk
