// Script surface of the survey bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKSurvey.h"

namespace rk {

// Binds SDKSurvey into the script registry: scripts open a survey with a callback, and the outcome
// comes back through separate submit entries for success and failure.
void RegisterSdkSurvey(script::Registry& reg) {
    ManagerClass<SDKSurvey>(reg, "SDKSurvey")
        .Method("ShowSurvey", &SDKSurvey::ShowSurvey, {"collectorHash", "paramsJson", "callBack"})
        .Method("Dispose", &SDKSurvey::Dispose)
        .Method("OnSurveySubmitSuccess", &SDKSurvey::OnSurveySubmitSuccess, {"msg"})
        .Method("OnSurveySubmitFail", &SDKSurvey::OnSurveySubmitFail, {"error"})
        .Field("OnSurveySubmitCallBack", &SDKSurvey::OnSurveySubmitCallBack);
}

}  // namespace rk
