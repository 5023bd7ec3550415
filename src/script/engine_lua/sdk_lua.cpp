// Script surface of the platform SDK's main object, shared result types and enumerations.
#include "engine/sdk/QSSdk.h"
#include "script/EngineSurface.h"

namespace rk::script {

void RegisterEngineSdk(Registry& reg) {
    using engine::QSError;
    reg.Class<QSError>("QSError", ObjectKind::Plain)
        .Ctor<int64_t, std::string>({"code", "message"})
        .Method("GetErrorCode", &QSError::GetErrorCode)
        .Method("ToJsonString", &QSError::ToJsonString);

    // Its delegate is the framework's (the SDK manager), so scripts get no SetDelegate.
    using engine::QSSdk;
    reg.Class<QSSdk>("QSSdk", ObjectKind::Plain)
        .StaticProperty("Instance", [] { return &QSSdk::Instance(); })
        .Method("IsSdkInstalled", &QSSdk::IsSdkInstalled)
        .Method("setGameLanguage", &QSSdk::setGameLanguage, {"language"})
        .Method("Install", &QSSdk::Install);

    using S = engine::LottieSplashStatus;
    reg.Enum("LottieSplashStatus")
        .Value("Unkown", static_cast<int>(S::Unkown))
        .Value("Splashing", static_cast<int>(S::Splashing))
        .Value("SplashSuccess", static_cast<int>(S::SplashSuccess))
        .Value("SplashFail", static_cast<int>(S::SplashFail));

    auto languages = reg.Enum("QSLanguage");
    for (int i = 0; i <= static_cast<int>(engine::QSLanguage::Russian); ++i)
        languages.Value(engine::QSLanguageName(static_cast<engine::QSLanguage>(i)), i);
}

}  // namespace rk::script
