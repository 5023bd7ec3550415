/*
 * Connects the engine's component events to the async-task dispatch. CheckInstance adopts or makes
 * the component and raises the created flag, after which each Update of the registered instance
 * runs one pass. Disable and quit both lead to one last pass, and destruction clears pointer and
 * flag so that a later CheckInstance can start over.
 */
#include "core/AsyncTaskDelegator.h"

#include <exception>
#include <string>

#include "core/AsyncTask.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"

namespace rk {

void AsyncTaskDelegator::CheckInstance() {
    if (IsCreated()) return;
    try {
        if (!s_instance) {
            if (engine::SceneObject* found = engine::SceneObject::Find("AsyncTaskDelegator")) {
                s_instance = found->GetComponent<AsyncTaskDelegator>();
            }
        }
        if (!s_instance) {
            engine::SceneObject* obj = engine::SceneObject::Create("AsyncTaskDelegator");
            engine::DontDestroyOnLoad(obj);
            s_instance = obj->AddComponent<AsyncTaskDelegator>();
        }
        // Raised last, so an exception above leaves the flag false.
        s_isCreated.store(true, std::memory_order_release);
    } catch (const std::exception& e) {
        engine::Log::Error(
            std::string(
                "AsyncTaskDelegator : Please call the AsyncTaskDelegator before it create!") +
            e.what());
    }
}

void AsyncTaskDelegator::Awake() {
    if (!s_instance) s_instance = this;
    AsyncTaskManager::NoteMainThread();
}

void AsyncTaskDelegator::Update() {
    if (s_instance == this) AsyncTaskManager::OnUpdate();
}

void AsyncTaskDelegator::QuitHandling() {
    if (s_instance != this || !IsCreated()) return;
    // Lowered before the pass, so when quit is followed by disable, the second call returns at the
    // check above unless the dispatch was set up again meanwhile.
    s_isCreated.store(false, std::memory_order_release);
    AsyncTaskManager::OnQuit();
}

void AsyncTaskDelegator::OnDisable() {
    QuitHandling();
}

void AsyncTaskDelegator::OnApplicationQuit() {
    QuitHandling();
}

void AsyncTaskDelegator::OnApplicationPause(bool paused) {
    if (OnApplicationForegroundStateChanged) OnApplicationForegroundStateChanged(paused);
}

void AsyncTaskDelegator::OnDestroy() {
    if (s_instance == this) {
        s_instance = nullptr;
        s_isCreated.store(false, std::memory_order_release);
    }
}

}  // namespace rk
