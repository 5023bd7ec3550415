// Script surface of the async tasks and their dispatch.
#include <optional>
#include <stdexcept>

#include "core/AsyncTask.h"
#include "core/AsyncTaskDelegator.h"
#include "engine/ComponentRegistry.h"
#include "script/ManagerClass.h"

namespace rk {

// Binds the states, the result, the task, the static manager and the delegator component in one
// pass. AsyncTask and AsyncTaskResult are plain objects that scripts may construct; the delegator
// is an engine component, so it is bound as a handle and reached through its static members.
void RegisterAsyncTasks(script::Registry& reg) {
    using S = AsyncTaskStates;
    // The numbers are cast from the C++ enum rather than written out, so a change of its values
    // reaches the scripts by itself.
    reg.Enum("AsyncTaskStates")
        .Value("None", static_cast<int>(S::None))
        .Value("Initial", static_cast<int>(S::Initial))
        .Value("Progress", static_cast<int>(S::Progress))
        .Value("Complete", static_cast<int>(S::Complete))
        .Value("RunInUIThread", static_cast<int>(S::RunInUIThread));

    using R = AsyncTaskResult;
    reg.Class<R>("AsyncTaskResult", script::ObjectKind::Plain)
        .Constructor(
            [](int32_t result, std::optional<std::string> error, std::optional<bool> cancel) {
                // Stays null when the script passes no error, and the Error property below then
                // reads as nil. The test is on the optional, not on the text, so an empty string
                // still makes an error result.
                std::exception_ptr e;
                if (error) e = std::make_exception_ptr(std::runtime_error(*error));
                return std::make_shared<R>(result, e, cancel.value_or(false));
            },
            {"result", "error", "cancel"})
        .Property("Error",
                  [](const R& r) -> std::optional<std::string> {
                      // The guard keeps ErrorMessage from being asked for a text when there is no
                      // exception.
                      if (!r.Error) return std::nullopt;
                      return r.ErrorMessage();
                  })
        .Field("Cancel", &R::Cancel)
        .Field("Result", &R::Result);

    using T = AsyncTask;
    reg.Class<T>("AsyncTask", script::ObjectKind::Plain)
        .Doc(
            "Background work with main-thread callbacks. execute(args) passes args (any value) "
            "to every callback. Script functions run only on the main thread: one set as "
            "_OnRunInThread makes that run complete with an error result.")
        .Ctor<>()
        .Ctor<script::OnCallBack>({"method"})
        .Method("execute",
                [](T& t, std::optional<script::LuaRef> args) {
                    // A call without args hands execute a default-constructed LuaRef, so the task
                    // always gets a LuaRef and needs no second path for a missing argument.
                    return t.execute(args.value_or(script::LuaRef()));
                },
                {"args"})
        .Method("executeToUIThread", &T::executeToUIThread)
        .Static("runInUIThread", &T::runInUIThread, {"method"})
        .Method("publishProgress", &T::publishProgress, {"progress"})
        .Method("SetResult", &T::SetResult, {"value"})
        .Property("Result", &T::Result)
        .Field("_OnStartInMainThread", &T::_OnStartInMainThread)
        .Field("_OnRunInThread", &T::_OnRunInThread)
        .Field("_OnProgressUpdate", &T::_OnProgressUpdate)
        .Field("_OnCallBackInMainThread", &T::_OnCallBackInMainThread);

    reg.StaticClass("AsyncTaskManager")
        .Static("Setup", &AsyncTaskManager::Setup)
        .Static("OnUpdate", &AsyncTaskManager::OnUpdate)
        .Static("OnQuit", &AsyncTaskManager::OnQuit);

    using D = AsyncTaskDelegator;
    // The engine registration and the script class below use the same name, so one string finds
    // the type on both sides. Change both together.
    engine::RegisterComponentType<D>("AsyncTaskDelegator");
    reg.Class<D>("AsyncTaskDelegator", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Static("CheckInstance", &D::CheckInstance)
        .StaticProperty("IsCreated", [] { return D::IsCreated(); })
        .StaticProperty("Instance", [] { return D::Instance(); })
        .StaticField("OnApplicationForegroundStateChanged",
                     &D::OnApplicationForegroundStateChanged);
}

}  // namespace rk
