#pragma once
// The install's attribution for the scripts: asks the attribution service once, when it starts,
// for the campaign, the advertising id and the high-quality-user flag, and keeps the answers.
#include <optional>
#include <string>

#include "core/ComponentSingleton.h"

namespace rk {

class SDKAdjustManager : public ComponentSingleton<SDKAdjustManager> {
public:
    RK_COMPONENT_NOCOPY(SDKAdjustManager)

    // Absent until the service answered.
    std::optional<std::string> GetCampaign() const;
    std::optional<std::string> GetADID() const;
    bool GetIsHighQualityUserFromAds() const;
    void Dispose();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Unsubscribe();

    std::optional<std::string> _campaign;
    std::optional<std::string> _adid;
    bool _isHighQualityUserFromAds = false;
    int m_tokens[3] = {0, 0, 0};
};

}  // namespace rk
