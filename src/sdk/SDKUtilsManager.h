/*
 * Declares the delegate for the SDK's utility answers, together with the values and callbacks that
 * scripts use. The country code is both requested and stored here, whereas the tracking and
 * permission setters only store a callback and start no request.
 */
#pragma once
// The SDK's utility services for the scripts: the country code (a kept callback), tracking
// authorisation (one-shot), permissions and consent.
#include <optional>
#include <string>

#include "core/ComponentSingleton.h"
#include "engine/sdk/QSServices.h"
#include "script/Callback.h"

namespace rk {

class SDKUtilsManager : public ComponentSingleton<SDKUtilsManager>,
                        public engine::QSSdkUtilsDelegate {
public:
    RK_COMPONENT_NOCOPY(SDKUtilsManager)

    void RequestCountryCode(script::OnCallBack callBack);
    // Empty until the first answer with a code, and empty again after an answer without one. The
    // reference shows later updates too, so copy the text to keep a particular value.
    const std::string& GetCountryCode() const { return countryCode; }
    // Set it before the answer arrives, and again for each further answer, because the field is
    // emptied when the callback runs.
    void SetRequestIDFATrackingAuthorizationCallBack(script::OnCallBackInt callBack) {
        requestIDFATrackingAuthorizationCallBack = std::move(callBack);
    }
    void SetRequestPermissionsCallBack(script::OnCallBackString callBack) {
        requestPermissionsCallBack = std::move(callBack);
    }
    std::optional<std::string> GetAllCmpPurposeIdStatus() const { return std::nullopt; }
    int GetShowCMPCount() const { return showCMPCount; }
    // Answers 2 at once, before returning.
    void ShowCMPConsentView(script::OnCallBackInt callBack);

    // The SDK's side.
    void OnFetchCountryCodeResult(const std::optional<std::string>& code) override;
    void OnRequestIDFATrackingAuthorization(int status) override;
    void OnRequestPermissionResult(const std::string& result) override;

    std::string countryCode;
    int showCMPCount = 0;
    script::OnCallBack requestCountryCodeCallBack;
    script::OnCallBackInt requestIDFATrackingAuthorizationCallBack;
    script::OnCallBackString requestPermissionsCallBack;

protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace rk
