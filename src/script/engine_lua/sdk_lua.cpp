// Script surface of the platform SDK's main object, shared result types and enumerations.
#include "engine/sdk/QSSdk.h"
#include "engine/sdk/QSTypes.h"
#include "script/EngineSurface.h"

namespace rk::script {

// Enumerations are filled in here in two ways: some from literal numbers, others in loops that ask
// the engine for the name of each number. The loops keep the names in one place, but their bounds
// are fixed here and must grow along with the enumerations.
void RegisterEngineSdk(Registry& reg) {
    using engine::QSError;
    // The code is a 64-bit integer, so values beyond the range of int survive the trip from Lua.
    reg.Class<QSError>("QSError", ObjectKind::Plain)
        .Ctor<int64_t, std::string>({"code", "message"})
        .Method("GetErrorCode", &QSError::GetErrorCode)
        .Method("ToJsonString", &QSError::ToJsonString);

    // Its delegate is the framework's (the SDK manager), so scripts get no SetDelegate.
    using engine::QSSdk;
    // Instance hands out the address of the object the C++ side owns, so nothing is copied. No
    // constructor is registered, which leaves this as the way in.
    reg.Class<QSSdk>("QSSdk", ObjectKind::Plain)
        .StaticProperty("Instance", [] { return &QSSdk::Instance(); })
        .Method("IsSdkInstalled", &QSSdk::IsSdkInstalled)
        .Method("setGameLanguage", &QSSdk::setGameLanguage, {"language"})
        .Method("Install", &QSSdk::Install);

    using S = engine::LottieSplashStatus;
    // These numbers come from the C++ enum by cast, so they follow it if it is renumbered. The
    // strings are what scripts type, so their spelling has to stay.
    reg.Enum("LottieSplashStatus")
        .Value("Unkown", static_cast<int>(S::Unkown))
        .Value("Splashing", static_cast<int>(S::Splashing))
        .Value("SplashSuccess", static_cast<int>(S::SplashSuccess))
        .Value("SplashFail", static_cast<int>(S::SplashFail));

    // The SDK's enumerations that scripts pass as numbers.
    auto accountTypes = reg.Enum("QSAccountType");
    // Both ends are included, so 28 numbers are tried. An account type above 26 stays unknown to
    // scripts until this bound is raised.
    for (int i = -1; i <= 26; ++i) {
        std::string name = engine::QSAccountTypeName(i);
        // A number without a name comes back as its own digits. If 5 had none, the result would be
        // "5", equal to to_string(5), and the entry would be skipped.
        if (name != std::to_string(i)) accountTypes.Value(name, i);
    }
    auto removeStatus = reg.Enum("QSAccountRemoveGeneralStatus");
    // The values are listed one by one because -99 lies far from the rest. There is no filter
    // here, so each listed number needs a name.
    for (int i : {0, 1, 2, -99}) removeStatus.Value(engine::QSAccountRemoveGeneralStatusName(i), i);
    reg.Enum("QSAccountRegion").Value("QSAccountRegionGlobal", 0).Value("QSAccountRegionChina", 1);
    // The value 1 is not offered; the other numbers keep their places.
    reg.Enum("QSAdvertisingType")
        .Value("QSHuawei", 0)
        .Value("QSAdmob", 2)
        .Value("QSTopon", 3)
        .Value("QSMax", 4);
    auto duties = reg.Enum("QSAdvertisingDuty");
    // The range covers 0, 1 and 2.
    for (int i = 0; i <= 2; ++i) duties.Value(engine::QSAdvertisingDutyName(i), i);
    reg.Enum("QSDataChannelType")
        .Value("ALL", 0)
        .Value("ALL_NOINCLUDE_ADJUST", 1)
        .Value("ADJUST", 2);
    reg.Enum("QSUserTraceType").Value("USER_SET", 0);

    // The social network's results that reach scripts as objects.
    using engine::TarnwickSocialUser;
    reg.Class<TarnwickSocialUser>("TarnwickSocialUser", ObjectKind::Plain)
        .Field("id", &TarnwickSocialUser::id)
        .Field("name", &TarnwickSocialUser::name)
        .Field("email", &TarnwickSocialUser::email)
        .Field("pictureUrl", &TarnwickSocialUser::pictureUrl)
        .Method("ToJsonString", &TarnwickSocialUser::ToJsonString);
    using engine::TarnwickFBFriend;
    reg.Class<TarnwickFBFriend>("TarnwickFBFriend", ObjectKind::Plain)
        .Field("id", &TarnwickFBFriend::id)
        .Field("name", &TarnwickFBFriend::name)
        .Field("pictureUrl", &TarnwickFBFriend::pictureUrl)
        .Field("twid", &TarnwickFBFriend::twid)
        .Method("ToJsonString", &TarnwickFBFriend::ToJsonString);

    auto languages = reg.Enum("QSLanguage");
    // The loop relies on languages being numbered from 0 without gaps and on Russian being the
    // last. One added after it is left out until the bound changes.
    for (int i = 0; i <= static_cast<int>(engine::QSLanguage::Russian); ++i)
        languages.Value(engine::QSLanguageName(static_cast<engine::QSLanguage>(i)), i);
}

}  // namespace rk::script
