#pragma once
// The component that hosts the app's stepped routines: one-shot delayed calls for scripts (after
// seconds of game time, next frame, after frames, end of frame), each with a key that cancels it,
// and the routines other units start on Instance() (downloads, unzips). A component on the app's
// root object; Instance() is set when it is created. Main thread only.
#include <cstdint>
#include <unordered_map>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "script/Callback.h"

namespace rk {

class CoroutineHelper : public engine::Component {
    RK_COMPONENT_NOCOPY(CoroutineHelper)

    static CoroutineHelper* Instance() { return ms_Instance; }

    // Each returns the new key (from 1). The routine's first step runs inside the call.
    int32_t StartWaitForSecond(script::OnCallBack callBack, float second);
    int32_t StartWaitForNextFrame(script::OnCallBack callBack);
    // count <= 0 calls back at once, during this call.
    int32_t StartWaitForFrame(script::OnCallBack callBack, int32_t count);
    int32_t WaitForEndOfFrame(script::OnCallBack callBack);

    // Stops the key's routine and forgets the key; an unknown key changes nothing.
    void StopCoroutine(int32_t key);
    // Forgets every key and stops every routine on this component.
    void Clear();
    // Stops every routine on this component; the keys stay recorded.
    void OnStopAllCoroutines();

    size_t PendingCallbacks() const { return coroutineCallBackDic.size(); }
    size_t RecordedRoutines() const { return coroutineDic.size(); }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    int32_t Start(script::OnCallBack callBack,
                  engine::Routine (CoroutineHelper::*build)(int32_t, float), float arg);
    engine::Routine WaitForSecond(int32_t key, float second);
    engine::Routine WaitForNextFrame(int32_t key, float);
    engine::Routine WaitForFrame(int32_t key, float count);
    engine::Routine WaitForEndOfFrames(int32_t key, float);
    void Finish(int32_t key);

    static inline CoroutineHelper* ms_Instance = nullptr;
    int32_t coroutineIndex = 0;
    std::unordered_map<int32_t, script::OnCallBack> coroutineCallBackDic;
    std::unordered_map<int32_t, engine::RoutineHandle> coroutineDic;
};

}  // namespace rk
