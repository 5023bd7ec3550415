#pragma once
// One HTTP file download into the writable data folder: resumes what is on disk, reports progress
// every frame, speed once a second and success or failure once, and checks the finished file's
// MD5 on a worker. DownloadData is the request record the scripts fill; it is shared (scripts,
// scheduler and the download hold it) and compared by identity. A Download is shared too: its
// stepped routine keeps it alive until the routine ends. Main thread only.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Routine.h"
#include "engine/web/DownloadHandlerScript.h"
#include "engine/web/WebRequest.h"
#include "script/Callback.h"

namespace User::Http::Download {

enum class DownLoadErrorState : int32_t {
    None = 0,
    WriteError = 1,
    NoNetWork = 2,
    MD5CheckFail = 3,
    Aborted = 4,  // never reported by a download
};

enum class DownLoadState : int32_t {
    Single = 0,
    Queue = 1,
    MultipleTasks = 2,
};

class DownloadData;
using DataPtr = std::shared_ptr<DownloadData>;
using OnOneSuccess = rk::script::Callback<void(DataPtr)>;
using OnOneFailure =
    rk::script::Callback<void(std::string, std::string, DownLoadErrorState, DataPtr)>;
using OnProgress = rk::script::Callback<void(float)>;
using OnProgressFileSize = rk::script::Callback<void(int64_t, int64_t)>;
using OnDownLoadOver = rk::script::Callback<void()>;
using OnOneDownLoadOver = rk::script::Callback<void(DataPtr)>;

class DownloadData {
public:
    DownloadData(std::string url, std::string savaFilePath)
        : url(std::move(url)), savaFilePath(std::move(savaFilePath)) {}

    int32_t readBufferSize = 8;
    int32_t writeBufferSize = 8;
    std::string url;
    std::string proxyUrl;
    std::string savaFilePath;
    std::string fileMd5;
    int64_t fileLength = 0;
    DownLoadState downLoadState = DownLoadState::Single;
    int32_t m_timeOut = 10;
    int32_t m_ConnectTimeout = 20;
    int32_t DownLoadTimeOut = 20;
    OnOneSuccess onOneSuccess;
    OnOneFailure onOneFailure;
    OnProgress onProgress;
    OnProgressFileSize onProgressFileSize;
    rk::script::OnCallBackFloat onSpeed;
    OnDownLoadOver onDownLoadOver;
    int32_t retryTimes = 0;
    int32_t maxRetryTimes = 2;
    bool disableCache = true;
    rk::script::OnCallBackString _callBack;

    const rk::script::OnCallBackString& ForCallback() const { return _callBack; }
    void SetForCallback(rk::script::OnCallBackString c) { _callBack = std::move(c); }

    // Clears onOneFailure, onOneSuccess, onProgress and onDownLoadOver.
    void Dispose();
};

class Download : public std::enable_shared_from_this<Download> {
public:
    // Writes the body straight into the open file at its position; never keeps it in memory.
    // It takes the body off the main thread, so the file fills at the network's pace whatever
    // the frame rate; the counters may be read from the main thread at any time, the rest once
    // the request is done.
    class HttpDownloadFileWriter : public rk::engine::DownloadHandlerScript {
    public:
        static constexpr int32_t DefaultPreAllocated = 1048576;

        // write: an open file descriptor positioned at the resume offset (not owned).
        HttpDownloadFileWriter(int write, int32_t buffSize);

        bool ReceivesOffMainThread() const override { return true; }
        bool ReceiveData(const uint8_t* data, int dataLength) override;
        void ReceiveContentLength(uint64_t contentLength) override;
        void ReceiveResponseCode(long code) override;
        void ReceiveResponseHeaders(
            const std::vector<std::pair<std::string, std::string>>& headers) override;
        std::vector<uint8_t> GetData() override;  // throws: not supported
        std::string GetText() override;           // throws: not supported

        int64_t ContentLength() const { return _contentLength; }
        int64_t TotalLength() const { return _totalLength; }
        int64_t FileLength() const { return _fileLength; }
        int64_t LoadedLength() const { return _loadedLength; }
        // Why the last write failed; empty when none did.
        const std::string& WriteErrorText() const { return m_writeError; }
        // The server answered a part of the file other than the one asked for (a 206 starting
        // elsewhere than the resume offset, and not at 0): nothing of it was written.
        bool RangeMismatch() const { return m_rangeMismatch; }

    private:
        int _toWrite;
        std::atomic<int64_t> _contentLength{0};
        std::atomic<int64_t> _totalLength{0};
        std::atomic<int64_t> _fileLength{0};
        std::atomic<int64_t> _loadedLength{0};
        int64_t m_askedFrom = 0;  // the resume offset the request's range names
        long m_code = 0;
        bool m_rangeMismatch = false;
        std::string m_writeError;
    };

    explicit Download(DataPtr downloadData);
    ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    void StartDownLoad();
    void AbortDownload();

    int64_t StartLength() const { return _startLength; }
    int64_t SavedLength() const { return _savedLength; }
    int64_t LoadedLength() const { return _loadedLength; }
    int64_t TotalLength() const { return _totalLength; }
    bool IsCancel() const { return _isCancel; }

    OnOneDownLoadOver onOneDownLoadOver;
    DataPtr m_downloadData;
    float m_progress = 0;
    float speedDataFragmentLength = 0;
    float speedDataFragmentLength_temp = 0;
    int32_t speedTimerIndex = -1;

private:
    static rk::engine::Routine RealDownLoad(std::shared_ptr<Download> self);
    void GetProgress(rk::engine::WebRequest* request);
    void TimeCallBack(float time);
    void OnLoaded();
    void OnDownLoadSuccess();
    void onDownLoadFailure(DownLoadErrorState errorState, std::string errorMsg, std::string ex);
    void OnRunSuccess();
    void OnRunFailure(DownLoadErrorState errorState, std::string errorMsg, std::string ex);
    void StopTime();
    void CloseFile();
    // Empties the target file so the transfer begins at byte 0.
    void StartOver(int fd);

    std::unique_ptr<rk::engine::WebRequest> _request;
    std::unique_ptr<rk::engine::WebRequest> headRequest;
    std::shared_ptr<HttpDownloadFileWriter> m_writer;
    int m_file = -1;
    int64_t _startLength = 0;
    int64_t _savedLength = 0;
    int64_t _loadedLength = 0;
    int64_t _totalLength = 0;
    bool _isCancel = false;
    bool m_over = false;  // success or failure was decided: no timer may start after it
};

}  // namespace User::Http::Download
