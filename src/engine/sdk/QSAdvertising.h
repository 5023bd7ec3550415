#pragma once
// The SDK's advertising, attribution and deep-link services. Ad and link events reach their
// delegate as one text each; the attribution service is subscribed to.
#include <optional>
#include <set>
#include <string>

#include "engine/sdk/QSSdk.h"
#include "engine/sdk/QSTypes.h"
#include "engine/sdk/SdkEvents.h"

namespace rk::engine {

class QSAdvertisingDelegate {
public:
    virtual ~QSAdvertisingDelegate() = default;
    virtual void OnAdvertisingCommon(const std::string& result) {}
    // The SDK asks for the game's data for an ad-revenue notice and takes the notice back.
    virtual QSAdIncomeNoticeData OnAdIncomeNotice(QSAdIncomeNoticeData data,
                                                  const std::string& adunitId, int type) {
        return data;
    }
};

class QSAdvertising {
public:
    static QSAdvertising& Instance();
    void SetDelegate(QSAdvertisingDelegate* d);
    QSAdvertisingDelegate* Delegate() const { return m_delegate; }

    void Install();
    bool IsModuleInstalled(int type) const;
    // Each answered by ad events through OnAdvertisingCommon.
    void LoadAd(int type, int duty, const std::string& adunitId);
    void ShowAd(int type, int duty, const std::string& adunitId);
    void LoadRewardAd(int type, const std::string& adunitId);
    void ShowRewardAd(int type, const std::string& adunitId);
    // What the SDK says, or else whether a load of this ad succeeded and it was not shown since.
    bool HasAdLoaded(int type, int duty, const std::string& adunitId) const;
    void ShowMaxDebuggerTool();

    // The SDK's side of an ad-revenue notice: the delegate fills it, the SDK is told the result.
    void NoticeIncome(QSAdIncomeNoticeData data, const std::string& adunitId, int type);
    void Reset();

private:
    void SendAd(const std::string& request, int type, int duty, const std::string& adunitId,
                bool load);

    QSAdvertisingDelegate* m_delegate = nullptr;
    std::set<std::string> m_loaded;
};

// The attribution service: the install's campaign, advertising id and high-quality flag.
class QSAttribution {
public:
    static QSAttribution& Instance();
    SdkEvent<std::optional<std::string>> OnRequestCampaign;
    SdkEvent<std::optional<std::string>> OnRequestADID;
    SdkEvent<bool> OnRequestIsHighQualityUserFromAds;

    void RequestCampaign();
    void RequestADID();
    void RequestIsHighQualityUserFromAds();
    void Reset();
};

class QSFirebaseDynamicLinkDelegate {
public:
    virtual ~QSFirebaseDynamicLinkDelegate() = default;
    virtual void OnDynamicLinkCommon(const std::string& result) {}
};

class QSFirebaseDynamicLink {
public:
    static QSFirebaseDynamicLink& Instance();
    void SetDelegate(QSFirebaseDynamicLinkDelegate* d);
    QSFirebaseDynamicLinkDelegate* Delegate() const { return m_delegate; }
    // Each answered by one OnDynamicLinkCommon text.
    void BuildShortDynamicLink(const std::string& payload);
    void RequestPayload();
    void ShareToMessenger(const std::string& payload);
    void Reset() { m_delegate = nullptr; }

private:
    void SendLink(const std::string& request, const nlohmann::json& args, nlohmann::json byDefault);
    QSFirebaseDynamicLinkDelegate* m_delegate = nullptr;
};

// Analytics channels: the maker's BI, real-user monitoring and the game-analytics service.
class QSBi {
public:
    static void TraceEvent(const std::string& eventName, const std::string& paramJson);
};

class QSRum {
public:
    static void TraceData(const std::string& eventName, const std::string& paramJson);
    static void TraceServiceMonitoring(const std::string& serviceName, const std::string& httpUrl,
                                       const std::string& httpStatus, int httpLatency,
                                       int requestSize, int responseSize);
};

class QSThinkingGame {
public:
    static void UserSet(QSUserTraceType type, const std::string& paramsJson);
    static void TraceEvent(const std::string& eventName, const std::string& paramsJson);
    static std::string GetDistinctId();
};

}  // namespace rk::engine
