#include "core/AsyncTask.h"

#include <string>
#include <utility>

#include "core/AsyncTaskDelegator.h"
#include "core/ThreadPool.h"
#include "engine/Log.h"

namespace rk {

namespace {

// Runs its action when the scope ends, also while an exception leaves it.
template <class F>
struct AtExit {
    F f;
    ~AtExit() { f(); }
};
template <class F>
AtExit(F) -> AtExit<F>;

std::string ExceptionText(const std::exception_ptr& e) {
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

// Set while this thread runs a dispatch pass. A pass started from inside one (a callback that
// runs it, or that disables the delegator) would serve the entry being served a second time.
thread_local bool t_inPass = false;

// The first use of a task sets up the dispatch, as long as that happens where the engine runs.
void ImplicitSetup() {
    if (AsyncTaskDelegator::IsCreated()) return;
    if (!AsyncTaskManager::OnMainThread()) return;
    AsyncTaskManager::Setup();
}

}  // namespace

std::string AsyncTaskResult::ErrorMessage() const {
    return ExceptionText(Error);
}

// ---- AsyncTask ------------------------------------------------------------------------------

AsyncTask::AsyncTask()
    : mAsyncTaskInterfaceDelegate(std::make_shared<AsyncTaskInterfaceDelegate>()) {
    ImplicitSetup();
    // The entry lives no longer than the task's listing, which keeps the task alive.
    mAsyncTaskInterfaceDelegate->onPreExecute = [this] { onPreExecute(); };
    mAsyncTaskInterfaceDelegate->onProgressUpdate = [this] { onProgressUpdate(); };
    mAsyncTaskInterfaceDelegate->onPostExecute = [this] { onPostExecute(); };
}

AsyncTask::AsyncTask(script::OnCallBack method)
    : mAsyncTaskInterfaceDelegate(std::make_shared<AsyncTaskInterfaceDelegate>()) {
    ImplicitSetup();
    mAsyncTaskInterfaceDelegate->runInUIThread = [method = std::move(method)] {
        if (method) method();
    };
}

AsyncTask::~AsyncTask() = default;

bool AsyncTask::execute(Args args) {
    Ptr self = weak_from_this().lock();
    if (!self) {
        engine::Log::Error("AsyncTask.execute: the task must be made shared (AsyncTask::Create)");
        return false;
    }
    DoInBackground run;
    {
        std::lock_guard lock(m_lock);
        if (mIsBusy) return false;
        mArgs = args;
        mIsBusy = true;
        mError = nullptr;
        mAsyncTaskInterfaceDelegate->SetState(AsyncTaskStates::Initial);
        run = _OnRunInThread;
    }
    // Listed outside the task's lock: the dispatch pass holds the list lock while callbacks run,
    // and those may execute tasks, so holding both here would invert that order.
    AsyncTaskManager::AddTaskDelegate(mAsyncTaskInterfaceDelegate, self);
    // The worker holds the entry, not the task: the task may go as soon as Complete is seen,
    // while the worker is still leaving the state's wait-notification.
    AsyncTaskManager::SubmitWork([this, entry = mAsyncTaskInterfaceDelegate, run = std::move(run),
                                  args = std::move(args)]() mutable {
        ThreadFunc(*entry, std::move(run), std::move(args));
    });
    return true;
}

void AsyncTask::executeToUIThread() {
    {
        std::lock_guard lock(m_lock);
        mAsyncTaskInterfaceDelegate->SetState(AsyncTaskStates::RunInUIThread);
    }
    AsyncTaskManager::AddTaskDelegate(mAsyncTaskInterfaceDelegate, weak_from_this().lock());
}

void AsyncTask::runInUIThread(script::OnCallBack method) {
    std::make_shared<AsyncTask>(std::move(method))->executeToUIThread();
}

void AsyncTask::ThreadFunc(AsyncTaskInterfaceDelegate& entry, DoInBackground run, Args args) {
    // The pre-execute callback runs on the main thread first.
    entry.WaitWhileInitial();
    try {
        if (run) run(shared_from_this(), args);
    } catch (const std::exception& e) {
        engine::Log::Info(std::string("xxx asynctask eeeee===") + e.what());
        mError = std::current_exception();
    } catch (...) {
        engine::Log::Info("xxx asynctask eeeee===unknown exception");
        mError = std::current_exception();
    }
    // Last: once the main thread sees Complete it may drop the task.
    entry.SetState(AsyncTaskStates::Complete);
}

void AsyncTask::publishProgress(int32_t progress) {
    mProgress.store(progress, std::memory_order_relaxed);
    AsyncTaskInterfaceDelegate& entry = *mAsyncTaskInterfaceDelegate;
    // Only None -> Progress: never over a pending pre-execute or completion.
    if (!entry.CompareExchangeState(AsyncTaskStates::None, AsyncTaskStates::Progress)) {
        // Already Progress (coalesced), or a state that must not be overwritten.
    }
}

void AsyncTask::SetResult(int32_t value) {
    std::lock_guard lock(m_lock);
    _Result = value;
}

int32_t AsyncTask::Result() const {
    std::lock_guard lock(m_lock);
    return _Result;
}

bool AsyncTask::IsBusy() const {
    std::lock_guard lock(m_lock);
    return mIsBusy;
}

void AsyncTask::onPreExecute() {
    if (_OnStartInMainThread) _OnStartInMainThread(shared_from_this(), mArgs);
}

void AsyncTask::onProgressUpdate() {
    if (_OnProgressUpdate)
        _OnProgressUpdate(shared_from_this(), mProgress.load(std::memory_order_relaxed), mArgs);
}

void AsyncTask::onPostExecute() {
    AsyncTaskResult result;
    {
        std::lock_guard lock(m_lock);
        result = AsyncTaskResult(_Result, mError, mCancel);
    }
    // Not busy afterwards even if the callback throws: a failed callback must not leave the task
    // unable to run again.
    AtExit notBusy{[this] {
        std::lock_guard lock(m_lock);
        mIsBusy = false;
    }};
    if (_OnCallBackInMainThread) _OnCallBackInMainThread(shared_from_this(), result, mArgs);
}

void AsyncTask::doInBackground() {
    if (_OnRunInThread) _OnRunInThread(shared_from_this(), mArgs);
}

AsyncTask::Ptr AsyncTask::RunInBackground(std::function<bool()> work,
                                          std::function<void(bool)> done) {
    Ptr task = Create();
    task->_OnRunInThread = [work = std::move(work)](Ptr t, Args) {
        t->SetResult(work && work() ? 1 : 0);
    };
    task->_OnCallBackInMainThread = [done = std::move(done)](Ptr, AsyncTaskResult r, Args) {
        if (done) done(!r.Error && r.Result != 0);
    };
    task->execute();
    return task;
}

// ---- AsyncTaskManager -----------------------------------------------------------------------

struct AsyncTaskManager::State {
    std::mutex Locker;
    std::recursive_mutex s_activeLock;
    std::vector<Listed> ActiveTasks;
    std::mutex s_recycledLock;
    std::vector<AsyncTaskInterfaceDelegate*> RecycledTasks;
    std::vector<AsyncTaskInterfaceDelegate*> s_recycledScratch;
    std::unordered_map<AsyncTaskInterfaceDelegate*, int> s_dropCounts;
    std::vector<Listed> s_kept;
    Submit s_submit;
};

AsyncTaskManager::State& AsyncTaskManager::Lists() {
    static State* state = new State();
    return *state;
}

void AsyncTaskManager::NoteMainThread() {
    std::thread::id none{};
    s_mainThread.compare_exchange_strong(none, std::this_thread::get_id());
}

bool AsyncTaskManager::OnMainThread() {
    std::thread::id main = s_mainThread.load();
    return main == std::thread::id{} || main == std::this_thread::get_id();
}

void AsyncTaskManager::Setup() {
    NoteMainThread();
    AsyncTaskDelegator::CheckInstance();
}

void AsyncTaskManager::AddTaskDelegate(std::shared_ptr<AsyncTaskInterfaceDelegate> entry,
                                       std::shared_ptr<void> owner) {
    if (!entry) return;
    std::lock_guard lock(Lists().s_activeLock);
    Lists().ActiveTasks.push_back({std::move(entry), std::move(owner)});
}

size_t AsyncTaskManager::ActiveCount() {
    std::lock_guard lock(Lists().s_activeLock);
    return Lists().ActiveTasks.size();
}

void AsyncTaskManager::SetSubmit(Submit submit) {
    Lists().s_submit = std::move(submit);
}

void AsyncTaskManager::SubmitWork(std::function<void()> job) {
    if (Lists().s_submit) {
        Lists().s_submit(std::move(job));
    } else {
        ThreadPool::Shared().Submit(std::move(job));
    }
}

void AsyncTaskManager::Recycle(AsyncTaskInterfaceDelegate* entry) {
    std::lock_guard lock(Lists().s_recycledLock);
    Lists().RecycledTasks.push_back(entry);
}

void AsyncTaskManager::OnUpdate() {
    if (t_inPass) return;  // the running pass goes on and serves what was listed meanwhile
    Pass();
}

void AsyncTaskManager::OnQuit() {
    if (t_inPass) return;
    std::lock_guard lock(Lists().Locker);
    Pass();
}

void AsyncTaskManager::Pass() {
    using S = AsyncTaskStates;
    std::lock_guard activeLock(Lists().s_activeLock);
    t_inPass = true;
    AtExit passOver{[] { t_inPass = false; }};
    // By index, re-reading the length: entries listed by callbacks during the pass are served in
    // this pass too. Each step works on a copy, since a listing may reallocate the list.
    for (size_t i = 0; i < Lists().ActiveTasks.size(); ++i) {
        std::shared_ptr<AsyncTaskInterfaceDelegate> entry = Lists().ActiveTasks[i].entry;
        AsyncTaskInterfaceDelegate& e = *entry;
        try {
            switch (e.State()) {
                case S::Initial: {
                    // Reset only after the callback: the worker waits for it.
                    AtExit reset{[&e] { e.CompareExchangeState(S::Initial, S::None); }};
                    if (e.onPreExecute) e.onPreExecute();
                    break;
                }
                case S::Progress:
                    // Reset first, so a value published while the callback runs is served in the
                    // next pass instead of being lost; a Complete written meanwhile stays.
                    e.CompareExchangeState(S::Progress, S::None);
                    if (e.onProgressUpdate) e.onProgressUpdate();
                    break;
                case S::Complete: {
                    AtExit reset{[&e] {
                        e.CompareExchangeState(S::Complete, S::None);
                        Recycle(&e);
                    }};
                    if (e.onPostExecute) e.onPostExecute();
                    break;
                }
                case S::RunInUIThread: {
                    AtExit recycle{[&e] { Recycle(&e); }};
                    if (e.runInUIThread) e.runInUIThread();
                    break;
                }
                default:
                    break;
            }
        } catch (const std::exception& ex) {
            engine::Log::Error("count :" + std::to_string(Lists().ActiveTasks.size()) +
                               " e1==" + ex.what());
            break;
        } catch (...) {
            engine::Log::Error("count :" + std::to_string(Lists().ActiveTasks.size()) +
                               " e1==unknown exception");
            break;
        }
    }

    // The recycled entries leave the list, each removal taking the first listing of its entry.
    // The list lock stays held: other threads list entries at any time.
    try {
        {
            std::lock_guard recycledLock(Lists().s_recycledLock);
            Lists().s_recycledScratch.swap(Lists().RecycledTasks);
        }
        if (Lists().s_recycledScratch.empty()) return;
        Lists().s_dropCounts.clear();
        for (AsyncTaskInterfaceDelegate* e : Lists().s_recycledScratch) ++Lists().s_dropCounts[e];
        Lists().s_recycledScratch.clear();
        // Owners of dropped entries are released after the list is consistent again, since a
        // task's destructor may run user code that lists more work.
        Lists().s_kept.clear();
        size_t out = 0;
        for (size_t i = 0; i < Lists().ActiveTasks.size(); ++i) {
            auto it = Lists().s_dropCounts.find(Lists().ActiveTasks[i].entry.get());
            if (it != Lists().s_dropCounts.end() && it->second > 0) {
                --it->second;
                Lists().s_kept.push_back(std::move(Lists().ActiveTasks[i]));
                continue;
            }
            if (out != i) Lists().ActiveTasks[out] = std::move(Lists().ActiveTasks[i]);
            ++out;
        }
        Lists().ActiveTasks.resize(out);
        Lists().s_kept.clear();
    } catch (const std::exception& ex) {
        engine::Log::Error(std::string("e2==") + ex.what());
    }
}

}  // namespace rk
