/*
 * Asks the attribution service for campaign, advertising id and user quality once at start, and
 * keeps the answers for scripts to read. Each answer arrives through a subscribed handler that
 * overwrites one cached field, and the getters return that cache without a new request. A getter
 * called before its answer arrives returns whatever the field holds at that time.
 */
#include "sdk/SDKAdjustManager.h"

#include "engine/Log.h"
#include "engine/sdk/QSAdvertising.h"
#include "sdk/SdkBridge.h"

namespace rk {

namespace Log = engine::Log;
using engine::QSAttribution;

void SDKAdjustManager::Start() {
    Log::Info("SDKAdjustManager Init");
    auto& service = QSAttribution::Instance();
    // The answers come frames later, when this component may be gone: it unsubscribes then.
    m_tokens[0] = service.OnRequestCampaign.Add([this](std::optional<std::string> campaign) {
        _campaign = std::move(campaign);
        Log::Info("SDKAdjustManager OnRequestCampaignCallback campaign:" + _campaign.value_or(""));
    });
    m_tokens[1] = service.OnRequestADID.Add([this](std::optional<std::string> adid) {
        _adid = std::move(adid);
        Log::Info("SDKAdjustManager OnRequestADIDCallback adid:" + _adid.value_or(""));
    });
    m_tokens[2] = service.OnRequestIsHighQualityUserFromAds.Add([this](bool high) {
        _isHighQualityUserFromAds = high;
        Log::Info(std::string("SDKAdjustManager OnRequestIsHighQualityUserFromAdsCallback "
                              "isHighQualityUserFromAds:") +
                  sdkbridge::BoolText(high));
    });
    // The requests follow the subscriptions so that even an immediate answer finds its handler.
    service.RequestCampaign();
    service.RequestADID();
    service.RequestIsHighQualityUserFromAds();
}

// Each token index must match the event it was issued by in Start. The handlers capture this, so
// they have to be removed before the object goes away.
void SDKAdjustManager::Unsubscribe() {
    auto& service = QSAttribution::Instance();
    service.OnRequestCampaign.Remove(m_tokens[0]);
    service.OnRequestADID.Remove(m_tokens[1]);
    service.OnRequestIsHighQualityUserFromAds.Remove(m_tokens[2]);
    m_tokens[0] = m_tokens[1] = m_tokens[2] = 0;
}

void SDKAdjustManager::OnDestroy() {
    Unsubscribe();
    ComponentSingleton::OnDestroy();
}

// The log prints an absent campaign and an empty one alike; the returned value keeps them apart.
std::optional<std::string> SDKAdjustManager::GetCampaign() const {
    Log::Info("SDKAdjustManager GetCampaign campaign:" + _campaign.value_or(""));
    return _campaign;
}

std::optional<std::string> SDKAdjustManager::GetADID() const {
    Log::Info("SDKAdjustManager GetADID adid:" + _adid.value_or(""));
    return _adid;
}

bool SDKAdjustManager::GetIsHighQualityUserFromAds() const {
    Log::Info(
        std::string("SDKAdjustManager GetIsHighQualityUserFromAds isHighQualityUserFromAds:") +
        sdkbridge::BoolText(_isHighQualityUserFromAds));
    return _isHighQualityUserFromAds;
}

// Resets the cache to empty texts, not to absent values, and keeps the subscriptions, so an answer
// that arrives afterwards fills the fields again.
void SDKAdjustManager::Dispose() {
    _campaign = "";
    _adid = "";
    _isHighQualityUserFromAds = false;
}

}  // namespace rk
