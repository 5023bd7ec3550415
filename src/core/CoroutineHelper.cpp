/*
 * Runs script callbacks after a delay in seconds, in frames or at the end of a frame, each under
 * an integer key that can cancel it. The public starters go through Start, which stores the
 * callback, starts the matching routine and records its handle. When its wait is over, the routine
 * calls Finish, which looks the callback up by key, so removing the key's entry is enough to
 * silence it.
 */
#include "core/CoroutineHelper.h"

namespace rk {

void CoroutineHelper::Awake() {
    ms_Instance = this;
}

void CoroutineHelper::OnDestroy() {
    if (ms_Instance == this) ms_Instance = nullptr;
}

int32_t CoroutineHelper::Start(script::OnCallBack callBack,
                               engine::Routine (CoroutineHelper::*build)(int32_t, float),
                               float arg) {
    int32_t key = ++coroutineIndex;
    // Stored before the routine starts, because its first step may already reach Finish, which
    // would take a missing entry for a cancelled key.
    coroutineCallBackDic[key] = std::move(callBack);
    engine::RoutineHandle handle = StartRoutine((this->*build)(key, arg));
    // Recorded after the first step, so a routine that finished at once stays recorded.
    coroutineDic[key] = handle;
    return key;
}

int32_t CoroutineHelper::StartWaitForSecond(script::OnCallBack callBack, float second) {
    return Start(std::move(callBack), &CoroutineHelper::WaitForSecond, second);
}

int32_t CoroutineHelper::StartWaitForNextFrame(script::OnCallBack callBack) {
    return Start(std::move(callBack), &CoroutineHelper::WaitForNextFrame, 0);
}

int32_t CoroutineHelper::StartWaitForFrame(script::OnCallBack callBack, int32_t count) {
    return Start(std::move(callBack), &CoroutineHelper::WaitForFrame, static_cast<float>(count));
}

int32_t CoroutineHelper::WaitForEndOfFrame(script::OnCallBack callBack) {
    return Start(std::move(callBack), &CoroutineHelper::WaitForEndOfFrames, 0);
}

engine::Routine CoroutineHelper::WaitForSecond(int32_t key, float second) {
    co_await engine::WaitForSeconds{second};
    Finish(key);
}

engine::Routine CoroutineHelper::WaitForNextFrame(int32_t key, float) {
    co_await engine::WaitForNextFrame{};
    Finish(key);
}

engine::Routine CoroutineHelper::WaitForFrame(int32_t key, float count) {
    // A count of 3 arrives as 3.0 and gives three one-frame waits; zero or less skips the loop, so
    // the callback runs during StartRoutine, before the caller has the key.
    auto left = static_cast<int32_t>(count);
    while (left > 0) {
        --left;
        co_await engine::WaitForNextFrame{};
    }
    Finish(key);
}

engine::Routine CoroutineHelper::WaitForEndOfFrames(int32_t key, float) {
    co_await engine::WaitForEndOfFrame{};
    Finish(key);
}

void CoroutineHelper::Finish(int32_t key) {
    auto it = coroutineCallBackDic.find(key);
    if (it == coroutineCallBackDic.end()) return;  // cancelled
    // A copy: the callback may start or cancel keys, which changes the map. If it throws, the
    // routine ends here and the key stays recorded.
    script::OnCallBack cb = it->second;
    cb();
    // Erased by key, not through the iterator, which the callback may have invalidated; a key
    // already removed is simply ignored.
    coroutineCallBackDic.erase(key);
    coroutineDic.erase(key);
}

void CoroutineHelper::StopCoroutine(int32_t key) {
    auto it = coroutineDic.find(key);
    if (it == coroutineDic.end()) return;
    // Copied out first, since the erase invalidates the iterator.
    engine::RoutineHandle handle = it->second;
    coroutineDic.erase(it);
    coroutineCallBackDic.erase(key);
    StopRoutine(handle);
}

void CoroutineHelper::Clear() {
    coroutineCallBackDic.clear();
    coroutineDic.clear();
    StopAllRoutines();
}

void CoroutineHelper::OnStopAllCoroutines() {
    StopAllRoutines();
}

}  // namespace rk
