#pragma once
// Dynamic links for the scripts: requests forward to the SDK, every link event reaches one
// script callback as a text.
#include <string>

#include "core/ComponentSingleton.h"
#include "engine/sdk/QSAdvertising.h"
#include "script/Callback.h"

namespace rk {

class SDKFirebaseManager : public ComponentSingleton<SDKFirebaseManager>,
                           public engine::QSFirebaseDynamicLinkDelegate {
public:
    RK_COMPONENT_NOCOPY(SDKFirebaseManager)

    void SetDynamicLinkCallBack(script::OnCallBackString callBack) {
        dynamicLinkCallBack = std::move(callBack);
    }
    void BuildShortDynamicLink(const std::string& payload);
    void RequestPayload();
    void ShareToMessenger(const std::string& payLoad);
    void Dispose() { dynamicLinkCallBack = nullptr; }

    void OnDynamicLinkCommon(const std::string& result) override;

    script::OnCallBackString dynamicLinkCallBack;

protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace rk
