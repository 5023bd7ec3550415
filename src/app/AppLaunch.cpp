/*
 * Carries start-up from the first scene to the login view. AttachStartup adds the component and
 * then fills its flags from the settings; Awake stores the scene object that the later steps work
 * on, and Start adds the managers to it and waits for the splash. The splash callback runs
 * StartNext, which preloads the scripts and, a frame later, asks LuaManager for the login view.
 * Starting the game proper is a separate request through StartGame, also put off by a frame.
 */
#include "app/AppLaunch.h"

#include "app/LuaManager.h"
#include "app/SplashManager.h"
#include "assets/AssetLoadController.h"
#include "audio/SoundManager.h"
#include "base/MacroDefinition.h"
#include "base/SystemClock.h"
#include "core/AsyncTask.h"
#include "core/CoroutineHelper.h"
#include "core/MessageCenter.h"
#include "core/ThreadNotification.h"
#include "core/TimerManager.h"
#include "device/DeviceLevelManager.h"
#include "device/ScreenAdapter.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Settings.h"
#include "io/DownloadManager.h"
#include "io/HttpHelper.h"
#include "sdk/NativeCenter.h"
#include "sdk/SDKManager.h"
#include "sdk/SdkBridges.h"

namespace rk {

namespace Log = engine::Log;

void AppLaunch::Awake() {
    Log::Info("xxx AppLaunch Awake tickCount= " + std::to_string(SystemClock::TickCount()));
    ms_Instance = this;
    // InitSceneObject and InitSplash use this pointer without a null check, so it has to be stored
    // before either runs.
    _sceneObject = sceneObject();
    HttpHelper::SetHttpThreaded(true);
    AsyncTaskManager::Setup();
}

void AppLaunch::Start() {
    InitSceneObject();
    // The splash answers frames later, when this component may be gone.
    engine::Ref<AppLaunch> self(this);
    InitSplash([self] {
        if (AppLaunch* app = self.Get()) app->StartNext();
    });
}

// AttachStartup writes the three adapter flags after AddComponent has returned, so they are read
// here, from Start, and must not be relied on in Awake. One set flag is enough to add a
// ScreenAdapter; with all three false none is added.
void AppLaunch::InitSceneObject() {
    auto* go = _sceneObject;
    go->AddComponent<MessageCenter>();
    go->AddComponent<LuaManager>();
    go->AddComponent<AssetLoadController>();
    go->AddComponent<SoundManager>();
    go->AddComponent<CoroutineHelper>();
    go->AddComponent<TimerManager>();
    go->AddComponent<NativeCenter>();
    go->AddComponent<ThreadNotification>();
    if (AdapterlandScapeLeft || AdapterlandScapeRight || AdapterPortrait) {
        auto* adapter = go->AddComponent<ScreenAdapter>();
        adapter->SetData(AdapterlandScapeLeft, AdapterlandScapeRight, AdapterPortrait);
    }
    if (!MacroDefinition::ENGINE_EDITOR() && MacroDefinition::UseSDK()) {
        go->AddComponent<SDKAccountManager>();
        go->AddComponent<SDKAdjustManager>();
        go->AddComponent<SDKDataStatisticsManager>();
        go->AddComponent<SDKPaymentManager>();
        go->AddComponent<SDKShareManager>();
        go->AddComponent<SDKFAQManager>();
        go->AddComponent<SDKRateManager>();
        go->AddComponent<SDKSurvey>();
        go->AddComponent<SDKADManager>();
        go->AddComponent<SDKFirebaseManager>();
        go->AddComponent<SDKUtilsManager>();
        go->AddComponent<SDKPushManager>();
        go->AddComponent<SDKRemoveAccountManager>();
    }
}

// In the editor or without the SDK the callback runs before this method returns, so StartNext then
// happens inside Start. With the SDK it is moved into the SplashManager, after SDKManager has been
// initialised.
void AppLaunch::InitSplash(script::OnCallBack onCallBack) {
    Log::Info("xxx InitSplash start");
    if (!MacroDefinition::ENGINE_EDITOR() && MacroDefinition::UseSDK()) {
        auto* sdk = _sceneObject->AddComponent<SDKManager>();
        sdk->Init();
        Log::Info("xxx SDKManager init finish  ");
        auto* splash = _sceneObject->AddComponent<SplashManager>();
        splash->Init(std::move(onCallBack));
        Log::Info("xxx InitSplash  ");
        splash->ShowLottieSplash();
    } else {
        Log::Info("xxx InitSplash editor callback  ");
        if (onCallBack) onCallBack();
    }
}

void AppLaunch::StartNext() {
    if (LuaManager* lua = LuaManager::Instance()) lua->PreLoadLua();
    DeviceLevelManager::Instance().Init();
    StartRoutine(OnStartShowLoginMainViewCallBack());
}

// LuaManager is looked up after the wait, not before it, because it may have been destroyed during
// that frame.
engine::Routine AppLaunch::OnStartShowLoginMainViewCallBack() {
    co_await engine::WaitForNextFrame{};
    Log::Info("xxx StartGameCallBack= " + std::to_string(SystemClock::TickCount()));
    if (LuaManager* lua = LuaManager::Instance()) lua->StartShowLoginView();
}

engine::Routine AppLaunch::StartGameCallBack() {
    co_await engine::WaitForNextFrame{};
    if (LuaManager* lua = LuaManager::Instance()) lua->StartGame();
}

void AppLaunch::OnStartShowLoginMainView() {
    StartRoutine(OnStartShowLoginMainViewCallBack());
}

void AppLaunch::StartGame() {
    StartRoutine(StartGameCallBack());
}

void AppLaunch::Update() {
    // The Android back button arrives as Escape.
    if (OnClickEsc && engine::Engine::Current().GetInput().GetKeyDown(engine::KeyCode::Escape))
        OnClickEsc();
}

void AppLaunch::Dispose() {
    if (AssetLoadController* loader = AssetLoadController::Instance()) loader->Clear();
    DownloadManager::Clear();
}

// Loading and downloads are cleared while the script environment still exists; only then is
// LuaManager disposed of.
void AppLaunch::OnDestroy() {
    Dispose();
    if (LuaManager* lua = LuaManager::Instance()) lua->Dispose();
    if (MessageCenter* messages = MessageCenter::Instance()) messages->Clear();
    OnClickEsc = nullptr;
    // A newer component may have taken over ms_Instance in its Awake; the check keeps this one
    // from wiping it.
    if (ms_Instance == this) ms_Instance = nullptr;
}

AppLaunch* AttachStartup(engine::SceneObject* root) {
    auto* app = root->AddComponent<AppLaunch>();
    auto flag = [](const char* key) {
        // Only the exact texts "true" and "1" switch a flag on; a missing setting, or "True",
        // reads as false.
        auto v = engine::Settings::Get(key);
        return v && (*v == "true" || *v == "1");
    };
    app->AdapterlandScapeLeft = flag("AdapterlandScapeLeft");
    app->AdapterlandScapeRight = flag("AdapterlandScapeRight");
    app->AdapterPortrait = flag("AdapterPortrait");
    app->isLuaProfiler = flag("isLuaProfiler");
    return app;
}

}  // namespace rk
