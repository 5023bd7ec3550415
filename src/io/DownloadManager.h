#pragma once
// Download scheduling: the scripts' only entry to file downloads. Three containers decide when a
// request's Download starts (Single: at once; Queue: one at a time; MultipleTasks: five at a
// time) and hear of every finished one; tasks are found again by the identity of their record.
// Static, made on first use; main thread only.
#include <memory>
#include <vector>

#include "io/Download.h"

namespace User::Http::Download {

using DownloadPtr = std::shared_ptr<Download>;

class DownloadTaskInfo {
public:
    DownLoadState downLoadState = DownLoadState::Queue;  // script name "DownLoadState"
    std::string Url;
    float Progress = 0;

    void SetObject(const Download& info, DownLoadState state);
    void Release();
};
using TaskInfoPtr = std::shared_ptr<DownloadTaskInfo>;

class DownLoadBaseContainer {
public:
    virtual ~DownLoadBaseContainer() = default;
};

class DownloadSingle : public DownLoadBaseContainer {
public:
    void AddDownloadInfo(const DataPtr& downloadData);
    bool StopDownLoadTask(const DataPtr& downloadData);
    void Clear();
    void OnOneDownLoadOver(const DataPtr& data);
    const std::vector<DownloadPtr>& GetCurrentdDownloadingList() const { return downLoadList; }

    std::vector<DownloadPtr> downLoadList;

private:
    DownloadPtr RemoveOneDownLoadData(const DataPtr& data);
};

class DownloadQueue {
public:
    void AddDownloadInfo(const DataPtr& downloadData);
    bool StopDownLoadTask(const DataPtr& downloadData);
    void Clear();
    void onDownLoadOver(const DataPtr& data);
    bool IsDownload() const { return m_currentDownload != nullptr; }
    const DownloadPtr& GetCurrentdDownloadingList() const { return m_currentDownload; }

    DownloadPtr m_currentDownload;
    // The running download (while it is in the list) followed by the waiting ones.
    std::vector<DownloadPtr> m_downloads;

private:
    void OnDownloadNext();
};

class DownloadMultipleTasks {
public:
    void AddDownloadInfo(const DataPtr& downloadData);
    bool StopDownLoadTask(const DataPtr& downloadData);
    void Clear();
    void onDownLoadOver(const DataPtr& data);
    const std::vector<DownloadPtr>& GetCurrentdDownloadingList() const { return m_downloadingList; }

    int32_t max_download_num = 5;
    std::vector<DownloadPtr> m_downloadingList;
    std::vector<DownloadPtr> m_waitingDownLoadList;

private:
    void OnDownloadNext();
};

class DownloadManager {
public:
    static bool AddDownloadQueue(const DataPtr& downloadData);
    static bool StopDownLoadTask(const DataPtr& downloadData);
    static void Clear();
    // The same list object every time, refilled; valid until the next call.
    static const std::shared_ptr<std::vector<TaskInfoPtr>>& GetDownLoadingTaskInfo();

    static TaskInfoPtr GetOneDownloadItem();
    static void FreeOneDownloadItem(const TaskInfoPtr& info);

    // The class-wide state, made on first use.
    struct State {
        std::unique_ptr<DownloadSingle> m_downloadSingle = std::make_unique<DownloadSingle>();
        std::unique_ptr<DownloadQueue> m_downloadqueue = std::make_unique<DownloadQueue>();
        std::unique_ptr<DownloadMultipleTasks> m_downloadMultipleTask =
            std::make_unique<DownloadMultipleTasks>();
        std::shared_ptr<std::vector<TaskInfoPtr>> m_CurrentDownloadingList =
            std::make_shared<std::vector<TaskInfoPtr>>();
        std::vector<TaskInfoPtr> m_DownloadingListPool;
    };
    static State& Get();
    // Tests: forgets every container, task and pooled record (a new engine per test ends the
    // routines of the old one, so its running tasks would never finish).
    static void ResetForTests() { Get() = State(); }
    static int ClearCalls() { return s_clearCalls; }

private:
    static inline int s_clearCalls = 0;
};

}  // namespace User::Http::Download

namespace rk {
using User::Http::Download::DownloadManager;
}
