#pragma once
// The start-up component that the first scene carries on its root scene object. It adds every
// manager to its own scene object in a fixed order, brings the SDK and its splash up, hands over
// to the script host, forwards the back key and tears the managers down when destroyed.
#include "engine/Component.h"
#include "engine/Routine.h"
#include "script/Callback.h"

namespace rk {

class AppLaunch : public engine::Component {
public:
    RK_COMPONENT_NOCOPY(AppLaunch)
    static AppLaunch* Instance() { return ms_Instance; }

    // Authored on the scene object (the runner takes them from reelkit.json).
    bool AdapterlandScapeLeft = false;
    bool AdapterlandScapeRight = false;
    bool AdapterPortrait = false;
    bool isLuaProfiler = false;
    script::OnCallBack OnClickEsc;

    void InitSplash(script::OnCallBack onCallBack);
    void StartNext();
    void OnStartShowLoginMainView();
    void StartGame();
    void InitSceneObject();
    void SetOnClickESCCallback(script::OnCallBack callBack) { OnClickEsc = std::move(callBack); }
    void Dispose();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine OnStartShowLoginMainViewCallBack();
    engine::Routine StartGameCallBack();

    static inline AppLaunch* ms_Instance = nullptr;
    engine::SceneObject* _sceneObject = nullptr;
};

// Adds the start-up component to the first scene's root object, with the adapter flags and the
// profiler flag from the run-time settings.
AppLaunch* AttachStartup(engine::SceneObject* root);

}  // namespace rk
