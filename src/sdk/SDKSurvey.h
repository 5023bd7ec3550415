/*
 * Declares the survey component, which is also the SDK's survey delegate and holds a single
 * callback for both success and failure.
 */
#pragma once
// Surveys for the scripts; the submit callback is kept for later surveys.
#include <string>

#include "core/ComponentSingleton.h"
#include "engine/sdk/QSServices.h"
#include "script/Callback.h"

namespace rk {

class SDKSurvey : public ComponentSingleton<SDKSurvey>, public engine::QSSurveyDelegate {
public:
    RK_COMPONENT_NOCOPY(SDKSurvey)

    void ShowSurvey(const std::string& collectorHash, const std::string& paramsJson,
                    script::OnCallBackBoolString callBack);
    // The only way besides a new ShowSurvey or a direct write to end the kept callback.
    void Dispose() { OnSurveySubmitCallBack = nullptr; }

    void OnSurveySubmitSuccess(const std::string& msg) override;
    void OnSurveySubmitFail(const engine::QSError& error) override;

    script::OnCallBackBoolString OnSurveySubmitCallBack;

protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace rk
