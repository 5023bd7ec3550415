#pragma once
// Background work with main-thread callbacks.
//
// AsyncTask runs one background function on a worker of the shared ThreadPool and brackets it
// with callbacks on the main thread: before the work starts (the worker waits for it), when the
// work reports progress (coalesced: one call per dispatch pass with the latest value) and once
// when it has finished. AsyncTaskManager keeps the entries that need a main-thread call; the
// AsyncTaskDelegator component runs one dispatch pass per frame. runInUIThread runs one function
// on the main thread in the next pass, from any thread.
//
// Ownership: tasks are shared (make them with AsyncTask::Create or std::make_shared); a task in
// flight is kept alive by the manager until its completion callback has run, so a caller may drop
// its pointer right after execute. Threads: execute, executeToUIThread, runInUIThread,
// publishProgress and SetResult may be called from any thread; every callback except the
// background function runs on the main thread.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "script/Callback.h"
#include "script/LuaRef.h"

namespace rk {

// The dispatch state of one task.
enum class AsyncTaskStates : int32_t {
    None = 0,           // nothing to do on the main thread
    Initial = 1,        // executed: the pre-execute callback runs before the worker may start
    Progress = 2,       // the worker reported progress
    Complete = 3,       // the worker has finished: the completion callback, then off the list
    RunInUIThread = 4,  // a main-thread-only job waits to run once
};

// What the manager's list holds: one per task. The state is shared by the worker and the main
// thread; every change that could race goes through a compare-and-exchange, so a Complete written
// by the worker is never overwritten by the main thread's reset.
class AsyncTaskInterfaceDelegate {
public:
    AsyncTaskStates State() const { return m_state.load(std::memory_order_acquire); }
    void SetState(AsyncTaskStates s) {
        m_state.store(s, std::memory_order_release);
        m_state.notify_all();
    }
    // True if the state was `expected` and is now `desired`.
    bool CompareExchangeState(AsyncTaskStates expected, AsyncTaskStates desired) {
        bool ok = m_state.compare_exchange_strong(expected, desired, std::memory_order_acq_rel);
        if (ok) m_state.notify_all();
        return ok;
    }
    // Worker side: blocks while the state is Initial.
    void WaitWhileInitial() const {
        AsyncTaskStates s;
        while ((s = State()) == AsyncTaskStates::Initial)
            m_state.wait(s, std::memory_order_acquire);
    }

    std::function<void()> onPreExecute;
    std::function<void()> onProgressUpdate;
    std::function<void()> onPostExecute;
    std::function<void()> runInUIThread;

private:
    std::atomic<AsyncTaskStates> m_state{AsyncTaskStates::None};
};

// The outcome handed to the completion callback; made fresh for each completion.
struct AsyncTaskResult {
    AsyncTaskResult() = default;
    AsyncTaskResult(int32_t result, std::exception_ptr error, bool cancel)
        : Error(std::move(error)), Cancel(cancel), Result(result) {}

    std::exception_ptr Error;  // what the background function threw, or null
    bool Cancel = false;       // tasks cannot be cancelled: always false
    int32_t Result = 0;        // the value given to SetResult

    // The text of Error; empty when there is none.
    std::string ErrorMessage() const;
};

class AsyncTask : public std::enable_shared_from_this<AsyncTask> {
public:
    using Ptr = std::shared_ptr<AsyncTask>;
    using Args = script::LuaRef;  // scripts' argument value; C++ callers capture their data
    using OnPreExecute = script::Callback<void(Ptr, Args)>;
    using DoInBackground = script::Callback<void(Ptr, Args)>;
    using OnProgressUpdate = script::Callback<void(Ptr, int32_t, Args)>;
    using OnPostExecute = script::Callback<void(Ptr, AsyncTaskResult, Args)>;

    // A task whose entry calls this task's own main-thread methods.
    AsyncTask();
    // A main-thread-only job: the entry runs `method` once.
    explicit AsyncTask(script::OnCallBack method);
    ~AsyncTask();
    AsyncTask(const AsyncTask&) = delete;
    AsyncTask& operator=(const AsyncTask&) = delete;

    static Ptr Create() { return std::make_shared<AsyncTask>(); }

    // Starts the task: false, with nothing changed, while it is busy (from a successful execute
    // until its completion callback has returned).
    bool execute(Args args = {});
    // Queues the entry to run its main-thread job in the next dispatch pass.
    void executeToUIThread();
    // Runs method once on the main thread in the next dispatch pass. Any thread.
    static void runInUIThread(script::OnCallBack method);
    // From the background function: the progress callback runs in the next pass with the latest
    // value. Ignored while the task waits for its pre-execute callback.
    void publishProgress(int32_t progress);
    void SetResult(int32_t value);
    int32_t Result() const;
    bool IsBusy() const;

    // The main-thread entries (called by the dispatch pass).
    void onPreExecute();
    void onProgressUpdate();
    void onPostExecute();
    // Calls the background function on the calling thread, if one is set.
    void doInBackground();

    // Runs work on a worker, then done(ok) on the main thread in a later dispatch pass; ok is
    // work's result, or false if work threw (logged). The returned task needs no keeping.
    static Ptr RunInBackground(std::function<bool()> work, std::function<void(bool)> done);

    // User callbacks. The background function is taken when execute is called, so assigning
    // it while a task runs affects the next run only. A script function given as the
    // background function cannot run off the main thread: that run fails with an error result.
    OnPreExecute _OnStartInMainThread;
    DoInBackground _OnRunInThread;
    OnProgressUpdate _OnProgressUpdate;
    OnPostExecute _OnCallBackInMainThread;

    const std::shared_ptr<AsyncTaskInterfaceDelegate>& Entry() const {
        return mAsyncTaskInterfaceDelegate;
    }

private:
    void ThreadFunc(AsyncTaskInterfaceDelegate& entry, DoInBackground run, Args args);

    Args mArgs;
    std::exception_ptr mError;
    bool mIsBusy = false;
    std::shared_ptr<AsyncTaskInterfaceDelegate> mAsyncTaskInterfaceDelegate;
    std::atomic<int32_t> mProgress{0};
    bool mCancel = false;
    int32_t _Result = 0;
    mutable std::recursive_mutex m_lock;
};

// The list of entries that need a main-thread call, and the dispatch pass over it.
class AsyncTaskManager {
public:
    using Submit = std::function<void(std::function<void()>)>;

    // Makes sure the delegator exists (main thread).
    static void Setup();
    // Lists entry; owner is kept alive while the entry is listed. Null is ignored. Any thread.
    static void AddTaskDelegate(std::shared_ptr<AsyncTaskInterfaceDelegate> entry,
                                std::shared_ptr<void> owner = {});
    // One dispatch pass (main thread): each listed entry gets at most one call. Both do nothing
    // when called from inside a running pass (that pass serves what gets listed meanwhile).
    static void OnUpdate();
    // One last pass, at quit.
    static void OnQuit();

    static size_t ActiveCount();
    // Where background functions run: the shared ThreadPool unless replaced (tests use a
    // queue they run by hand). Set it before tasks run; an empty one restores the pool.
    static void SetSubmit(Submit submit);
    static void SubmitWork(std::function<void()> job);
    // The thread that set up the dispatch (the main thread).
    static bool OnMainThread();
    static void NoteMainThread();

private:
    struct Listed {
        std::shared_ptr<AsyncTaskInterfaceDelegate> entry;
        std::shared_ptr<void> owner;
    };
    static void Pass();
    static void Recycle(AsyncTaskInterfaceDelegate* entry);

    // The lists and their locks. Never destroyed: workers may still finish while the process
    // exits, and must not find the list gone.
    struct State;
    static State& Lists();
    static inline std::atomic<std::thread::id> s_mainThread{};
};

}  // namespace rk
