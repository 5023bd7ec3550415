/*
 * Starts, queues and forgets downloads. A request enters through the manager, which picks the
 * container named by the record's downLoadState; the container wraps the record with Make, lists
 * the task and starts it when a slot is free. When the task ends it calls back into that
 * container, which releases the record's callbacks, unlists that exact task and, where tasks can
 * wait, starts the next. Because a start can fail and call back before it returns, tasks are
 * listed first and started second.
 */
#include "io/DownloadManager.h"

#include <algorithm>

#include "engine/Log.h"

namespace User::Http::Download {

namespace {

// The finished download is known by identity, so a container never mistakes another task (one
// added after Clear, or a second task over the same record) for it.
template <class Handler>
DownloadPtr Make(const DataPtr& data, Handler handler) {
    // The callback is stored in the Download itself, so it captures a weak pointer: a shared one
    // would be a cycle that keeps the task alive for good. Handlers must therefore accept a null
    // task.
    auto download = std::make_shared<Download>(data);
    std::weak_ptr<Download> weak = download;
    download->onOneDownLoadOver = [handler, weak](DataPtr finished) {
        handler(finished, weak.lock());
    };
    return download;
}

// Returns a shared pointer so the caller can still abort the task after it has left the list. With
// two tasks over one record, the earlier one goes.
DownloadPtr RemoveFirstOf(std::vector<DownloadPtr>& list, const DataPtr& data) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const DownloadPtr& d) { return d->m_downloadData == data; });
    if (it == list.end()) return nullptr;
    DownloadPtr found = *it;
    list.erase(it);
    return found;
}

// False is a normal outcome: Clear may have unlisted the task before it reported its end.
bool RemoveExact(std::vector<DownloadPtr>& list, const DownloadPtr& download) {
    auto it = std::find(list.begin(), list.end(), download);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Drops every task of the list, releasing the callbacks of their records first.
void DisposeAll(std::vector<DownloadPtr>& list) {
    // AbortDownload is not called, so a transfer that is already running is not stopped here.
    for (auto& d : list)
        if (d->m_downloadData) d->m_downloadData->Dispose();
    list.clear();
}

}  // namespace

// ---- report records ------------------------------------------------------------------------

void DownloadTaskInfo::SetObject(const Download& info, DownLoadState state) {
    downLoadState = state;
    Progress = info.m_progress;
    Url = info.m_downloadData ? info.m_downloadData->url : std::string();
}

void DownloadTaskInfo::Release() {
    downLoadState = DownLoadState::Queue;
    Url.clear();
    Progress = 0;
}

// ---- Single ---------------------------------------------------------------------------------

void DownloadSingle::AddDownloadInfo(const DataPtr& downloadData) {
    auto download = Make(downloadData, [this](const DataPtr& data, const DownloadPtr& done) {
        if (data) data->Dispose();
        if (done) RemoveExact(downLoadList, done);
    });
    // Listed before it starts: one that fails inside StartDownLoad is removed, not left behind.
    downLoadList.push_back(download);
    download->StartDownLoad();
}

DownloadPtr DownloadSingle::RemoveOneDownLoadData(const DataPtr& data) {
    // The callbacks go whether or not a task is found, and before StopDownLoadTask aborts the
    // transfer, so the abort meets no success, failure or progress callback.
    if (data) data->Dispose();
    return RemoveFirstOf(downLoadList, data);
}

void DownloadSingle::OnOneDownLoadOver(const DataPtr& data) {
    RemoveOneDownLoadData(data);
}

bool DownloadSingle::StopDownLoadTask(const DataPtr& downloadData) {
    DownloadPtr removed = RemoveOneDownLoadData(downloadData);
    if (!removed) return false;
    removed->AbortDownload();
    return true;
}

void DownloadSingle::Clear() {
    DisposeAll(downLoadList);
}

// ---- Queue ----------------------------------------------------------------------------------

void DownloadQueue::AddDownloadInfo(const DataPtr& downloadData) {
    m_downloads.push_back(Make(downloadData, [this](const DataPtr& data, const DownloadPtr& done) {
        if (data) data->Dispose();
        if (done) RemoveExact(m_downloads, done);
        // A report from a task that is no longer current must not free the slot, or two downloads
        // would run at once. A null task cannot be compared, so the slot is freed to keep the
        // queue moving.
        if (!done || m_currentDownload == done) m_currentDownload = nullptr;
        OnDownloadNext();
    }));
    OnDownloadNext();
}

void DownloadQueue::onDownLoadOver(const DataPtr& data) {
    if (data) data->Dispose();
    if (m_currentDownload) RemoveExact(m_downloads, m_currentDownload);
    m_currentDownload = nullptr;
    OnDownloadNext();
}

void DownloadQueue::OnDownloadNext() {
    if (m_downloads.empty() || m_currentDownload) return;
    // The task stays at the front of m_downloads while it runs. It becomes current before the
    // start, so one that fails at once clears the slot and lets the next begin.
    m_currentDownload = m_downloads.front();
    m_currentDownload->StartDownLoad();
}

bool DownloadQueue::StopDownLoadTask(const DataPtr& downloadData) {
    if (downloadData) downloadData->Dispose();
    if (!m_currentDownload) return false;
    bool stoppedCurrent = false;
    if (m_currentDownload->m_downloadData == downloadData) {
        m_currentDownload->AbortDownload();
        m_currentDownload = nullptr;
        stoppedCurrent = true;
    }
    bool found = RemoveFirstOf(m_downloads, downloadData) != nullptr;
    // The current task may have been forgotten by Clear; the waiting ones still move on.
    if (found || stoppedCurrent) OnDownloadNext();
    // Tells whether the list held the task, not whether one was aborted. Example: A runs, Clear
    // empties the list, B is added and waits behind A; stopping A aborts it and starts B, yet
    // returns false.
    return found;
}

void DownloadQueue::Clear() {
    // m_currentDownload is kept, so its slot stays taken until that task ends or is stopped, and a
    // request added meanwhile waits for it.
    DisposeAll(m_downloads);
}

// ---- MultipleTasks --------------------------------------------------------------------------

void DownloadMultipleTasks::AddDownloadInfo(const DataPtr& downloadData) {
    m_waitingDownLoadList.push_back(
        Make(downloadData, [this](const DataPtr& data, const DownloadPtr& done) {
            if (data) data->Dispose();
            if (done) RemoveExact(m_downloadingList, done);
            OnDownloadNext();
        }));
    OnDownloadNext();
}

void DownloadMultipleTasks::onDownLoadOver(const DataPtr& data) {
    if (data) data->Dispose();
    RemoveFirstOf(m_downloadingList, data);
    OnDownloadNext();
}

void DownloadMultipleTasks::OnDownloadNext() {
    // With 3 running and 4 waiting, free is 2, so two start and two keep waiting. The result is
    // negative if max_download_num was lowered below the number running; those go on and nothing
    // new starts.
    int free = max_download_num - static_cast<int>(m_downloadingList.size());
    if (free < 0) return;
    int n = std::min(free, static_cast<int>(m_waitingDownLoadList.size()));
    if (n < 1) return;
    for (int i = 0; i < n; ++i) {
        // A download that failed inside StartDownLoad has already refilled the slots.
        if (m_waitingDownLoadList.empty() ||
            static_cast<int>(m_downloadingList.size()) >= max_download_num)
            break;
        DownloadPtr next = m_waitingDownLoadList.front();
        m_waitingDownLoadList.erase(m_waitingDownLoadList.begin());
        if (!next) continue;
        // Listed before it starts: a download that ends inside StartDownLoad finds itself.
        m_downloadingList.push_back(next);
        next->StartDownLoad();
    }
}

bool DownloadMultipleTasks::StopDownLoadTask(const DataPtr& downloadData) {
    DownloadPtr removed = RemoveFirstOf(m_downloadingList, downloadData);
    // If both lists hold a task over this record, the running one is stopped and the waiting one
    // stays.
    if (!removed) removed = RemoveFirstOf(m_waitingDownLoadList, downloadData);
    if (!removed) return false;
    removed->AbortDownload();
    OnDownloadNext();
    return true;
}

void DownloadMultipleTasks::Clear() {
    DisposeAll(m_downloadingList);
    DisposeAll(m_waitingDownLoadList);
}

// ---- manager --------------------------------------------------------------------------------

namespace {

// The container of a scheduling mode; a mode outside the three names none and nothing happens.
template <class State, class F>
void WithContainer(State& s, DownLoadState mode, F&& fn) {
    switch (static_cast<int32_t>(mode)) {
        case 0:
            fn(*s.m_downloadSingle);
            break;
        case 1:
            fn(*s.m_downloadqueue);
            break;
        case 2:
            fn(*s.m_downloadMultipleTask);
            break;
        default:
            break;
    }
}

}  // namespace

DownloadManager::State& DownloadManager::Get() {
    static State state;
    return state;
}

bool DownloadManager::AddDownloadQueue(const DataPtr& downloadData) {
    if (!downloadData || downloadData->savaFilePath.empty() || downloadData->url.empty())
        return false;
    State& s = Get();
    if (!s.m_downloadSingle || !s.m_downloadqueue || !s.m_downloadMultipleTask) return false;
    WithContainer(s, downloadData->downLoadState,
                  [&](auto& container) { container.AddDownloadInfo(downloadData); });
    // True means the request passed the checks; the task may still be waiting, have failed at
    // once, or name no container.
    return true;
}

bool DownloadManager::StopDownLoadTask(const DataPtr& downloadData) {
    State& s = Get();
    if (!s.m_downloadSingle || !s.m_downloadqueue || !s.m_downloadMultipleTask) return false;
    if (!downloadData) {
        rk::engine::Log::Error("downloadData is null !!!!");
        return false;
    }
    // Searches the container of the record's present mode, so downLoadState must not change
    // between adding and stopping. The container's own result is dropped: true does not prove that
    // a task was found.
    WithContainer(s, downloadData->downLoadState,
                  [&](auto& container) { container.StopDownLoadTask(downloadData); });
    return true;
}

void DownloadManager::Clear() {
    ++s_clearCalls;
    State& s = Get();
    s.m_downloadSingle->Clear();
    s.m_downloadqueue->Clear();
    s.m_downloadMultipleTask->Clear();
}

TaskInfoPtr DownloadManager::GetOneDownloadItem() {
    auto& pool = Get().m_DownloadingListPool;
    if (pool.empty()) return std::make_shared<DownloadTaskInfo>();
    TaskInfoPtr info = pool.front();
    pool.erase(pool.begin());
    return info;
}

void DownloadManager::FreeOneDownloadItem(const TaskInfoPtr& info) {
    if (!info) return;
    info->Release();
    Get().m_DownloadingListPool.push_back(info);
}

const std::shared_ptr<std::vector<TaskInfoPtr>>& DownloadManager::GetDownLoadingTaskInfo() {
    State& s = Get();
    auto& list = *s.m_CurrentDownloadingList;
    // Entries of the previous call return to the pool and are handed out again below, so callers
    // must copy what they want to keep. With an empty pool, 3 old entries and 2 downloads leave 1
    // pooled.
    for (auto& info : list) FreeOneDownloadItem(info);
    list.clear();
    auto add = [&](const DownloadPtr& d, DownLoadState state) {
        TaskInfoPtr info = GetOneDownloadItem();
        info->SetObject(*d, state);
        list.push_back(info);
    };
    for (auto& d : s.m_downloadSingle->downLoadList) add(d, DownLoadState::Single);
    // Waiting tasks are not reported; a current one that Clear has unlisted still is.
    if (s.m_downloadqueue->m_currentDownload)
        add(s.m_downloadqueue->m_currentDownload, DownLoadState::Queue);
    for (auto& d : s.m_downloadMultipleTask->m_downloadingList)
        add(d, DownLoadState::MultipleTasks);
    return s.m_CurrentDownloadingList;
}

}  // namespace User::Http::Download
