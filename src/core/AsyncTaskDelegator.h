#pragma once
// The component that drives the async-task dispatch: one pass per frame (its Update), one last
// pass when it is disabled or the app quits. It lives on a scene object of its own named
// "AsyncTaskDelegator", kept across scene loads, made by CheckInstance. Main thread only.
#include "engine/Component.h"
#include "script/Callback.h"

namespace rk {

class AsyncTaskDelegator : public engine::Component {
    RK_COMPONENT_NOCOPY(AsyncTaskDelegator)

    // Finds or makes the delegator; a failure is logged and the next call tries again.
    static void CheckInstance();
    static bool IsCreated() { return s_isCreated.load(std::memory_order_acquire); }
    static AsyncTaskDelegator* Instance() { return s_instance; }

    // Told when the app is paused (true) or resumed (false), if set.
    static inline script::OnCallBackBool OnApplicationForegroundStateChanged;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnApplicationQuit() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    void QuitHandling();

    static inline std::atomic<bool> s_isCreated{false};
    static inline AsyncTaskDelegator* s_instance = nullptr;
};

}  // namespace rk
