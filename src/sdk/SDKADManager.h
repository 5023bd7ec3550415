#pragma once
// Ads for the scripts: load and show forward to the SDK, every ad event reaches one script
// callback as a text, and the scripts may attach their data to each ad-revenue notice.
#include <string>

#include "core/ComponentSingleton.h"
#include "engine/sdk/QSAdvertising.h"
#include "script/Callback.h"

namespace rk {

class SDKADManager : public ComponentSingleton<SDKADManager>, public engine::QSAdvertisingDelegate {
public:
    RK_COMPONENT_NOCOPY(SDKADManager)

    void SetADCallBack(script::OnCallBackString callBack) { adCallBack = std::move(callBack); }
    void SetCustomDataCallback(script::OnCallBackStringReturnString callBack);
    void Dispose();
    void Install();
    bool IsModuleInstalled(int type) const;
    void LoadAd(int type, int duty, const std::string& adunitId);
    void ShowAd(int type, int duty, const std::string& adunitId);
    void LoadRewardAd(int type, const std::string& adunitId);
    void ShowRewardAd(int type, const std::string& adunitId);
    bool HasAdLoaded(int type, int duty, const std::string& adunitId) const;
    void ShowMaxDebuggerTool();
    bool IsShouldShowConsentRevocation(int) const { return false; }
    void ShowConsentRevocation(int) {}

    // The notice's text: eight text members in a fixed order, absent ones empty.
    static std::string NoticeText(const engine::QSAdIncomeNoticeData& data);
    // A double as plain decimal digits, the shortest that read back as the same value.
    static std::string DecimalText(double value);

    // The SDK's side.
    void OnAdvertisingCommon(const std::string& result) override;
    engine::QSAdIncomeNoticeData OnAdIncomeNotice(engine::QSAdIncomeNoticeData data,
                                                  const std::string& adunitId, int type) override;

    script::OnCallBackString adCallBack;
    script::OnCallBackStringReturnString customString;

protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace rk
