/*
 * Shows surveys through the SDK and reports each submission to one stored script callback. Both
 * results go through CallKept, which runs a copy and leaves the field filled, so the callback can
 * fire again for later submissions until it is replaced or cleared.
 */
#include "sdk/SDKSurvey.h"

#include "sdk/SdkBridge.h"

namespace rk {

using engine::QSSurvey;

void SDKSurvey::Start() {
    QSSurvey::Instance().SetDelegate(this);
}

void SDKSurvey::OnDestroy() {
    // Another delegate set since Start is left alone.
    if (QSSurvey::Instance().Delegate() == this) QSSurvey::Instance().SetDelegate(nullptr);
    Dispose();
    ComponentSingleton::OnDestroy();
}

void SDKSurvey::ShowSurvey(const std::string& collectorHash, const std::string& paramsJson,
                           script::OnCallBackBoolString callBack) {
    OnSurveySubmitCallBack = std::move(callBack);
    QSSurvey::Instance().showSurvey(collectorHash, paramsJson);
}

void SDKSurvey::OnSurveySubmitSuccess(const std::string& msg) {
    sdkbridge::CallKept("SDKSurvey.OnSurveySubmitCallBack", OnSurveySubmitCallBack, true, msg);
}

// Scripts get the whole error as JSON text, not just its code.
void SDKSurvey::OnSurveySubmitFail(const engine::QSError& error) {
    sdkbridge::CallKept("SDKSurvey.OnSurveySubmitCallBack", OnSurveySubmitCallBack, false,
                        error.ToJsonString());
}

}  // namespace rk
