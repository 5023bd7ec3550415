// Start-up with the SDK: the thirteen bridges register with their services, and a login view
// signs in through the account bridge on the desktop SDK.
#include "app/AppLaunch.h"
#include "app/LuaManager.h"
#include "base/MacroDefinition.h"
#include "engine/sdk/QSAccount.h"
#include "engine/sdk/QSAdvertising.h"
#include "engine/sdk/QSPayment.h"
#include "engine/sdk/QSServices.h"
#include "sdk/SdkBridges.h"
#include "support/AppFixture.h"

namespace rk::test {

namespace {

// Runs as the start script. The session arrives as text, and the pattern takes only the Twid out
// of it, so a run with Twid 31337 prints "script: signed in true 31337".
const char* kLoginView = R"lua(
GameStartMain = {}
function GameStartMain.StartGameMain()
    SDKAccountManager.Instance:OnLogin(function(ok, session)
        print("script: signed in " .. tostring(ok) .. " " .. session:match('"Twid":"([^"]*)"'))
    end)
end
)lua";

class StartupBridgesTest : public AppTest {
protected:
    // The base constructor has already made the temp root, so the script can be written here,
    // before any test body launches the app.
    StartupBridgesTest() { WriteFile(LooseScripts() / "Unpack" / "GameStartMain.lua", kLoginView); }
    ScopedSwitch looseScripts{BuildSwitch::LUA_FROM_AB, false};
    ScopedSwitch android{BuildSwitch::ENGINE_ANDROID, true};
};

}  // namespace

TEST_F(StartupBridgesTest, TheBridgesRegisterAndTheLoginViewSignsInThroughTheAccountBridge) {
    // Replaces the empty scenario set by the fixture, and must come before AppLaunch so the login
    // finds its answer.
    Scenario(R"({"QSAccount.Login": {"value": {"Twid": "31337", "sessionKey": "SK-hidden"},
                                     "delayFrames": 2}})");
    auto* rootObject = engine::SceneObject::Create("AppRoot");
    rootObject->AddComponent<AppLaunch>();
    // Eight frames cover start-up and the two-frame delay of the login answer.
    Frames(8);
    EXPECT_EQ(engine::QSAccount::Instance().Delegate(), SDKAccountManager::Instance());
    EXPECT_EQ(engine::QSRemoveAccount::Instance().Delegate(), SDKRemoveAccountManager::Instance());
    EXPECT_EQ(engine::QSPayment::Instance().Delegate(), SDKPaymentManager::Instance());
    EXPECT_EQ(engine::QSAdvertising::Instance().Delegate(), SDKADManager::Instance());
    EXPECT_EQ(engine::QSFirebaseDynamicLink::Instance().Delegate(), SDKFirebaseManager::Instance());
    EXPECT_EQ(engine::QSPush::Instance().Delegate(), SDKPushManager::Instance());
    EXPECT_EQ(engine::QSFacebook::Instance().Delegate(), SDKShareManager::Instance());
    EXPECT_EQ(engine::QSSurvey::Instance().Delegate(), SDKSurvey::Instance());
    EXPECT_EQ(engine::QSSdkUtils::Instance().Delegate(), SDKUtilsManager::Instance());
    // Two null pointers would also pass the first comparison above, so this rules that out for the
    // account bridge.
    EXPECT_NE(SDKAccountManager::Instance(), nullptr);
    // A count of exactly one also catches a bridge that subscribes twice.
    EXPECT_EQ(engine::QSSmartHelp::Instance().OnShowSmartHelpView.Count(), 1u);
    EXPECT_EQ(SDKAdjustManager::Instance()->GetCampaign(), "organic");
    // Comparing the whole list means a second run of the callback fails too.
    EXPECT_EQ(LinesStartingWith({"script: "}),
              std::vector<std::string>{"script: signed in true 31337"});
    EXPECT_FALSE(log.Contains("SK-hidden"));
}

}  // namespace rk::test
