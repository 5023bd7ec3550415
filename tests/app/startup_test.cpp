// The start-up sequence: manager order, splash outcomes, hand-over to the scripts, back key and
// tear-down. Scripts are loose files here; the packaged path is in luamanager_test.cpp.
#include <gtest/gtest.h>

#include "app/AppLaunch.h"
#include "app/LuaManager.h"
#include "assets/AssetLoadController.h"
#include "base/MacroDefinition.h"
#include "core/MessageCenter.h"
#include "device/DeviceLevelManager.h"
#include "device/ScreenAdapter.h"
#include "engine/Input.h"
#include "io/DownloadManager.h"
#include "io/HttpHelper.h"
#include "script/LuaEnv.h"
#include "sdk/SDKManager.h"
#include "support/AppFixture.h"

namespace rk::test {

namespace {

// The print at the top marks the loading of the module and the one in StartGameMain marks the
// request for the login view, so the log can tell the two steps apart.
const char* kGameStartMain = R"(
print("script: GameStartMain loaded")
GameStartMain = {}
function GameStartMain.StartGameMain()
    print("script: login view")
    if GameStartMain.onLogin then GameStartMain.onLogin() end
end
)";

// DeviceInfoUtil is defined by this module too, so an adapter line can appear only after AppMain
// has been loaded, that is after StartGame.
const char* kAppMain = R"(
print("script: AppMain loaded")
AppMain = {}
function AppMain.Start() print("script: AppMain.Start") end
function AppMain.OnApplicationPause() print("script: pause") end
function AppMain.OnApplicationUnPause() print("script: unpause") end
function AppMain.OnApplicationQuit() print("script: quit") end
DeviceInfoUtil = {}
function DeviceInfoUtil.UpdateAdapter(mode) print("script: adapter " .. mode) end
)";

// Runs the real AppLaunch component with two small scripts in place of the application's own. Boot
// creates it, and Frames moves the sequence on; much of the start-up waits for the next frame, so
// the frame counts in the tests are part of what is checked.
class StartupTest : public AppTest {
protected:
    StartupTest() {
        WriteFile(LooseScripts() / "Unpack" / "GameStartMain.lua", kGameStartMain);
        WriteFile(LooseScripts() / "AppLogic" / "AppMain.lua", kAppMain);
    }
    // The callback runs after the component was created and before its first frame. Flags set
    // there are therefore in place when the component starts and adds its managers.
    AppLaunch* Boot(std::function<void(AppLaunch&)> author = nullptr) {
        auto* rootObject = engine::SceneObject::Create("AppRoot");
        auto* app = rootObject->AddComponent<AppLaunch>();
        if (author) author(*app);
        return app;
    }
    // LuaManager has no instance until the first frame after Boot, so call Frames before using
    // this.
    void Run(const std::string& lua) { LuaManager::Instance()->GetLuaEnv()->DoString(lua); }
    std::vector<std::string> ScriptLines() const { return LinesStartingWith({"script: "}); }

    // As a member it is set before the constructor body runs and stays in force for the whole
    // test, including the first frame that creates the script host.
    ScopedSwitch looseScripts{BuildSwitch::LUA_FROM_AB, false};
};

// Lets a test run its own code at the moment the object's components are torn down.
struct Probe : engine::Component {
    RK_COMPONENT_NOCOPY(Probe)
    std::function<void()> onDestroy;
    // The function is called without a check, and an empty std::function throws, so set onDestroy
    // before the object is destroyed.
    void OnDestroy() override { onDestroy(); }
};

// Names come back in index order, which the order test compares directly with its expected list.
std::vector<std::string> ComponentNames(engine::SceneObject* o) {
    std::vector<std::string> names;
    for (size_t i = 0; i < o->ComponentCount(); ++i)
        names.emplace_back(o->ComponentAt(i)->TypeName());
    return names;
}

}  // namespace

// Creation alone sets the instance and the client mode; the managers are still absent because they
// are added when the component starts.
TEST_F(StartupTest, CreationSetsTheInstanceAndTheThreadedHttpClient) {
    // Turned off first, so that the value true found later must come from the creation of
    // AppLaunch and not from an earlier state.
    HttpHelper::SetHttpThreaded(false);
    AppLaunch* app = Boot();
    EXPECT_EQ(AppLaunch::Instance(), app);
    EXPECT_TRUE(HttpHelper::IsHttpThreaded());
    EXPECT_EQ(LuaManager::Instance(), nullptr) << "managers come when the component starts";
    EXPECT_TRUE(log.Contains("xxx AppLaunch Awake tickCount= "));
}

// Compares the complete list, so a manager that is added, dropped or moved fails the test until
// the list is updated.
TEST_F(StartupTest, ManagersAreAddedInTheFixedOrder) {
    AppLaunch* app = Boot();
    Frames(1);
    std::vector<std::string> expected = {"Transform",
                                         "AppLaunch",
                                         "MessageCenter",
                                         "LuaManager",
                                         "AssetLoadController",
                                         "SoundManager",
                                         "CoroutineHelper",
                                         "TimerManager",
                                         "NativeCenter",
                                         "ThreadNotification",
                                         "SDKAccountManager",
                                         "SDKAdjustManager",
                                         "SDKDataStatisticsManager",
                                         "SDKPaymentManager",
                                         "SDKShareManager",
                                         "SDKFAQManager",
                                         "SDKRateManager",
                                         "SDKSurvey",
                                         "SDKADManager",
                                         "SDKFirebaseManager",
                                         "SDKUtilsManager",
                                         "SDKPushManager",
                                         "SDKRemoveAccountManager",
                                         "SDKManager",
                                         "SplashManager"};
    auto names = ComponentNames(app->sceneObject());
    // The object may or may not count its transform as a component. If it is not at the front of
    // the names, the expected entry is removed so that the rest still lines up.
    if (!names.empty() && names.front() != "Transform") expected.erase(expected.begin());
    EXPECT_EQ(names, expected);
}

// Follows one start-up frame by frame, then compares the marked log lines of host and scripts as
// one sequence.
TEST_F(StartupTest, TheWholeOrderFromCreationToTheGame) {
    Boot();
    Frames(1);  // start: managers, SDK, splash asked for; the answer comes next frame
    // Set to 0 after the first frame, so the 3 found after the second shows that grading happened
    // with the splash result.
    DeviceLevelManager::Instance().deviceLevel = 0;
    Frames(1);  // splash result: first package, first script; the login routine waits a frame
    EXPECT_EQ(DeviceLevelManager::Instance().GetDeviceLevel(), 3);  // graded (a desktop is 3)
    Frames(1);                                                      // login view
    Run("AppLaunch.Instance:StartGame()");
    Frames(1);
    // Both prefixes are collected in one call to keep the lines in the order they were logged; two
    // separate lists would lose the order between host and scripts.
    auto lines = LinesStartingWith({"xxx ", "script: "});
    std::vector<std::string> expected = {
        "xxx AppLaunch Awake tickCount= ", "xxx InitSplash start",
        "xxx SDKManager init finish  ",    "xxx SplashManager init start",
        "xxx SplashManager init finish",   "xxx InitSplash  ",
        "xxx ShowLottieSplash ",           "script: GameStartMain loaded",
        "xxx StartGameCallBack= ",         "script: login view",
        "script: AppMain loaded",          "script: AppMain.Start"};
    // The sizes must match before the loop, since it uses the index of one list to read the other.
    ASSERT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(lines);
    // A comparison by prefix, because some lines, such as the one with the tick count, end in a
    // value that changes from run to run.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
    EXPECT_TRUE(LuaManager::Instance()->HasGameStart());
}

// Two set-ups give the same short path: inside the editor, and with the SDK switched off.
TEST_F(StartupTest, EditorOrNoSdkSkipsTheSdkAndContinuesAtOnce) {
    for (BuildSwitch s : {BuildSwitch::ENGINE_EDITOR, BuildSwitch::UseSDK}) {
        // The comparison gives true for ENGINE_EDITOR and false for UseSDK, so the first pass
        // turns the editor on and the second turns the SDK off.
        ScopedSwitch pin(s, s == BuildSwitch::ENGINE_EDITOR);
        log.Clear();
        AppLaunch* app = Boot();
        Frames(1);
        EXPECT_TRUE(log.Contains("xxx InitSplash editor callback  "));
        // The two spaces at the end matter: the editor line has one space and then a word after
        // InitSplash, so it does not match this text.
        EXPECT_FALSE(log.Contains("xxx InitSplash  "));
        EXPECT_EQ(ScriptLines(), std::vector<std::string>{"script: GameStartMain loaded"});
        EXPECT_EQ(app->sceneObject()->GetComponent("SDKAccountManager"), nullptr);
        EXPECT_EQ(app->sceneObject()->GetComponent("SplashManager"), nullptr);
        // Removes the whole object, so that the next pass boots without the managers of this one.
        engine::DestroyImmediate(app->sceneObject());
    }
}

// With both device switches off, the first script must already have run after one frame, without
// waiting for a splash answer.
TEST_F(StartupTest, WithTheSdkButNoDeviceTheSplashContinuesAtOnceWithoutAskingTheSdk) {
    ScopedSwitch android(BuildSwitch::ENGINE_ANDROID, false);
    ScopedSwitch ios(BuildSwitch::ENGINE_IOS, false);
    Boot();
    Frames(1);
    EXPECT_TRUE(log.Contains("xxx ShowLottieSplash callback"));
    EXPECT_EQ(ScriptLines(), std::vector<std::string>{"script: GameStartMain loaded"});
    // The cast to a reference throws if another backend is installed, so the test cannot pass by
    // looking at an empty list of the wrong object.
    auto& backend = dynamic_cast<engine::DesktopSdkBackend&>(engine::Sdk::Backend());
    for (const std::string& call : backend.Calls())
        EXPECT_NE(call, "QSLottieSplash.showLottieSplash");
}

// A failed splash still leads to the scripts. The frames beyond the needed ones give a second
// start time to show, and the exact list allows each line once.
TEST_F(StartupTest, SplashFailIsLoggedAndStartsTheScriptHostOnce) {
    Scenario(R"({"QSLottieSplash.showLottieSplash": {"error": 42, "message": "broken"}})");
    Boot();
    Frames(4);
    EXPECT_TRUE(log.Contains(R"(LottieSplashStatus.SplashFail{"code":42,"message":"broken"})"));
    EXPECT_EQ(ScriptLines(),
              (std::vector<std::string>{"script: GameStartMain loaded", "script: login view"}));
}

// The answer "Splashing" is neither success nor failure, so start-up stays where it is: the
// environment exists, but no script has printed a line.
TEST_F(StartupTest, ResultsOtherThanSuccessOrFailChangeNothing) {
    Scenario(R"({"QSLottieSplash.showLottieSplash": {"value": "Splashing"}})");
    Boot();
    Frames(5);
    EXPECT_TRUE(ScriptLines().empty());
    EXPECT_EQ(LuaManager::Instance()->GetLuaEnv() != nullptr, true);
}

// Either landscape flag gives the same landscape text, the portrait flag gives its own, and with
// no flag there is neither an adapter component nor a message to the scripts.
TEST_F(StartupTest, AdapterFlags) {
    struct Case {
        bool left, right, portrait;
        bool adapter;
        const char* told;  // adapter line the scripts see, or null
    };
    for (const Case& c : {Case{false, false, false, false, nullptr},
                          Case{true, false, true, true, "script: adapter AdapterlandScape"},
                          Case{false, true, false, true, "script: adapter AdapterlandScape"},
                          Case{false, false, true, true, "script: adapter AdapterPortrait"}}) {
        SCOPED_TRACE(::testing::Message() << c.left << c.right << c.portrait);
        log.Clear();
        // The flags are set through the callback because the adapter is created during the frames
        // that follow; setting them after those frames would be too late.
        AppLaunch* app = Boot([&](AppLaunch& a) {
            a.AdapterlandScapeLeft = c.left;
            a.AdapterlandScapeRight = c.right;
            a.AdapterPortrait = c.portrait;
        });
        Frames(3);
        // The adapter message is handled by AppMain's script, so the game has to be started before
        // the line can be looked for.
        Run("AppLaunch.Instance:StartGame()");
        Frames(1);
        auto* adapter = app->sceneObject()->GetComponent<ScreenAdapter>();
        EXPECT_EQ(adapter != nullptr, c.adapter);
        if (adapter) {
            EXPECT_EQ(adapter->AdapterlandScapeLeft, c.left);
            EXPECT_EQ(adapter->AdapterlandScapeRight, c.right);
            EXPECT_EQ(adapter->AdapterPortrait, c.portrait);
        }
        auto lines = LinesStartingWith({"script: adapter"});
        if (c.told)
            EXPECT_EQ(lines, std::vector<std::string>{c.told});
        else
            EXPECT_TRUE(lines.empty());
        engine::DestroyImmediate(app->sceneObject());
    }
}

// Three presses: before a callback is set, while it is set, and after nil removed it. Just the
// middle one may print, so the count stays at 1 after the last press.
TEST_F(StartupTest, BackKeyReachesTheScriptCallbackOnlyOnceSet) {
    Boot();
    Frames(3);
    // Key down and key up are queued in separate frames, so the press is seen as held for one
    // frame and the next press starts from a released key.
    auto press = [&] {
        engine.GetInput().QueueKeyDown(engine::KeyCode::Escape);
        Frames(1);
        engine.GetInput().QueueKeyUp(engine::KeyCode::Escape);
        Frames(1);
    };
    press();
    Run(R"(AppLaunch.Instance:SetOnClickESCCallback(function() print("script: back") end))");
    press();
    EXPECT_EQ(LinesStartingWith({"script: back"}).size(), 1u);
    Run("AppLaunch.Instance:SetOnClickESCCallback(nil)");
    press();
    EXPECT_EQ(LinesStartingWith({"script: back"}).size(), 1u);
}

// The call itself starts nothing; AppMain.Start runs in the following frame. A second call is not
// ignored, so the count goes from 1 to 2.
TEST_F(StartupTest, StartGameTwiceRunsTheGameTwiceOneFrameAfterEachCall) {
    Boot();
    Frames(3);
    Run("AppLaunch.Instance:StartGame()");
    EXPECT_TRUE(LinesStartingWith({"script: AppMain.Start"}).empty());
    Frames(1);
    EXPECT_EQ(LinesStartingWith({"script: AppMain.Start"}).size(), 1u);
    Run("AppLaunch.Instance:StartGame()");
    Frames(1);
    EXPECT_EQ(LinesStartingWith({"script: AppMain.Start"}).size(), 2u);
}

// The first login view comes from the start-up itself and the second from the call, which also
// needs one more frame to take effect.
TEST_F(StartupTest, OnStartShowLoginMainViewShowsTheLoginAgain) {
    Boot();
    Frames(3);
    Run("AppLaunch.Instance:OnStartShowLoginMainView()");
    Frames(1);
    EXPECT_EQ(LinesStartingWith({"script: login view"}).size(), 2u);
}

// The error comes at the end of the file, after GameStartMain was assigned. Lua keeps globals set
// before an error, so the login function exists and start-up can still call it.
TEST_F(StartupTest, AScriptErrorDuringStartUpIsLoggedAndStartUpGoesOn) {
    WriteFile(LooseScripts() / "Unpack" / "GameStartMain.lua",
              "GameStartMain = {}\nfunction GameStartMain.StartGameMain() print('script: login "
              "view') end\nerror('boom at load')");
    Boot();
    Frames(3);
    EXPECT_TRUE(log.Contains("boom at load"));
    EXPECT_EQ(ScriptLines(), std::vector<std::string>{"script: login view"});
}

// The managers sit on an object of their own, and no frame runs after Boot, so AppLaunch is
// destroyed before it adds managers itself. Its tear-down must find the others through their
// instances and skip the absent asset loader.
TEST_F(StartupTest, TearDownBeforeTheAssetLoaderExistsStillClearsEverything) {
    // The script host and the log forwarder exist, the asset loader does not.
    auto* managers = engine::SceneObject::Create("Managers");
    MessageCenter* messages = managers->AddComponent<MessageCenter>();
    LuaManager* lua = managers->AddComponent<LuaManager>();
    // The function is defined before its name is handed to MessageCenter, and the check on
    // StackTrace below confirms that the handler was taken up.
    lua->GetLuaEnv()->DoString("function OnLog(m, t, k) end");
    messages->SetStackTraceMethonName("OnLog");
    ASSERT_TRUE(messages->StackTrace);
    ASSERT_EQ(AssetLoadController::Instance(), nullptr);
    // The counter is static and may already be above zero from other tests, so the result is
    // checked as a difference of one.
    int clears = DownloadManager::ClearCalls();
    AppLaunch* app = Boot();
    engine::DestroyImmediate(app->sceneObject());
    EXPECT_EQ(DownloadManager::ClearCalls(), clears + 1);
    EXPECT_EQ(lua->GetLuaEnv(), nullptr);
    EXPECT_FALSE(messages->StackTrace);
    EXPECT_EQ(AppLaunch::Instance(), nullptr);
}

// The splash answer arrives when the component that asked for it has gone. It must then neither
// grade the device nor start the scripts.
TEST_F(StartupTest, ASplashResultAfterAppLaunchIsDestroyedRunsNoContinuation) {
    Scenario(
        R"({"QSLottieSplash.showLottieSplash": {"value": "SplashSuccess", "delayFrames": 3}})");
    AppLaunch* app = Boot();
    engine::SceneObject* rootObject = app->sceneObject();
    Frames(1);  // splash asked for; the answer is three frames away
    DeviceLevelManager::Instance().deviceLevel = 0;  // so a later grading would show
    // Destroying just the component leaves the object and its SplashManager alive, so the late
    // answer is still delivered to something.
    engine::DestroyImmediate(app);  // the start-up component alone; the splash stays
    ASSERT_NE(rootObject->GetComponent("SplashManager"), nullptr);
    // Five frames are more than the three of the delay, so the answer has surely come by the time
    // of the checks.
    Frames(5);
    EXPECT_EQ(DeviceLevelManager::Instance().GetDeviceLevel(), 0);
    EXPECT_FALSE(log.Contains("xxx StartGameCallBack= "));
}

// The scenario lists two answers, which the two installs use up in order: first the value "cfg",
// then error 1002.
TEST_F(StartupTest, SdkInstallAnswersTheStoredCallbackOnceWithTheConfigOrTheErrorCode) {
    Scenario(R"({"QSSdk.Install": [{"value": "cfg"}, {"error": 1002, "message": "down"}]})");
    Boot();
    Frames(1);
    SDKManager* sdk = SDKManager::Instance();
    ASSERT_NE(sdk, nullptr);
    EXPECT_EQ(engine::QSSdk::Instance().Delegate(), sdk);
    EXPECT_EQ(engine::QSSdk::Instance().GameLanguage(), engine::QSLanguage::English);
    std::vector<std::pair<bool, std::string>> seen;
    // A new callback is stored for each pass because the previous one was cleared on its answer.
    // On an error the callback receives the code as the text "1002"; the message "down" is not
    // passed to it.
    for (int i = 0; i < 2; ++i) {
        sdk->OnInstall([&](bool ok, std::string text) { seen.emplace_back(ok, text); });
        Frames(1);
        EXPECT_FALSE(sdk->OnInstallCallBack) << "one-shot";
    }
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::string>>{{true, "cfg"}, {false, "1002"}}));
    EXPECT_TRUE(log.Contains("xxx tarnwick sdk OnInstall"));
    EXPECT_TRUE(log.Contains("xxx OnSdkInstallSuccess"));
    EXPECT_TRUE(log.Contains("xxx OnSdkInstallError  error: 1002."));
}

// Checks the order of tear-down as well as its result: the scripts and the log handler must be
// gone before later components are destroyed.
TEST_F(StartupTest, TearDownDisposesTheScriptsAndDropsTheLogHandler) {
    AppLaunch* app = Boot();
    Frames(3);
    Run("function OnLog(m, t, k) end");
    MessageCenter::Instance()->SetStackTraceMethonName("OnLog");
    EXPECT_TRUE(MessageCenter::Instance()->StackTrace);
    LuaManager* lua = LuaManager::Instance();
    MessageCenter* messages = MessageCenter::Instance();
    // The tear-down of AppLaunch runs first among the object's components.
    bool disposedBeforeOthers = false;
    // Added last, after the managers, so its OnDestroy sees the state that AppLaunch has already
    // left behind.
    auto* probe = app->sceneObject()->AddComponent<Probe>();
    // The lambda refers to local variables of this test, which works because the object is
    // destroyed before the test body ends.
    probe->onDestroy = [&] {
        disposedBeforeOthers = lua->GetLuaEnv() == nullptr && !messages->StackTrace;
    };
    engine::DestroyImmediate(app->sceneObject());
    EXPECT_TRUE(disposedBeforeOthers);
}

}  // namespace rk::test
