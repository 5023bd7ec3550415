#include "io/Download.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "base/SystemClock.h"
#include "core/CoroutineHelper.h"
#include "core/TimerManager.h"
#include "engine/Log.h"
#include "io/Md5Check.h"

namespace User::Http::Download {

namespace {

namespace Log = rk::engine::Log;
using rk::engine::WebRequest;
using rk::engine::WebRequestResult;

std::string Stamped(const std::string& url) {
    return url + "?t=" + std::to_string(rk::SystemClock::TimeStamp());
}

// Where a failure was noticed: the download's method and its address, as the stack text of the
// failure callbacks.
std::string StackText(const char* where, const std::string& url) {
    return std::string("  at User.Http.Download.Download.") + where + " (" + url + ")";
}

bool IsNetworkFailure(WebRequestResult r) {
    return r == WebRequestResult::ConnectionError || r == WebRequestResult::ProtocolError;
}

int64_t FileSize(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// The first byte position of a "Content-Range: bytes FIRST-LAST/TOTAL" value; none when the
// value has another form.
std::optional<int64_t> RangeStart(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    if (v.size() < 6 || !rk::engine::web::StartsWithNoCase(v, "bytes")) return std::nullopt;
    v.remove_prefix(5);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    int64_t first = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), first);
    if (ec != std::errc() || end == v.data() + v.size() || *end != '-' || first < 0)
        return std::nullopt;
    return first;
}

int64_t ParseLength(const std::string& text) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        throw std::runtime_error("Content-Length is not a byte count: '" + text + "'");
    return value;
}

}  // namespace

void DownloadData::Dispose() {
    onOneFailure.Reset();
    onOneSuccess.Reset();
    onProgress.Reset();
    onDownLoadOver.Reset();
}

// ---- writer ---------------------------------------------------------------------------------

Download::HttpDownloadFileWriter::HttpDownloadFileWriter(int write, int32_t buffSize)
    : DownloadHandlerScript(buffSize > 0 ? static_cast<size_t>(buffSize) : 1), _toWrite(write) {
    if (_toWrite >= 0) _fileLength = FileSize(_toWrite);
    m_askedFrom = _fileLength;
}

bool Download::HttpDownloadFileWriter::ReceiveData(const uint8_t* data, int dataLength) {
    if (!data || dataLength <= 0 || _toWrite < 0 || m_rangeMismatch) return false;
    size_t done = 0;
    while (done < static_cast<size_t>(dataLength)) {
        ssize_t n = ::write(_toWrite, data + done, static_cast<size_t>(dataLength) - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // What did reach the file counts, so a later resume starts right after it.
            m_writeError = n < 0 ? std::strerror(errno) : "nothing written";
            _fileLength.fetch_add(static_cast<int64_t>(done), std::memory_order_relaxed);
            _loadedLength.fetch_add(static_cast<int64_t>(done), std::memory_order_relaxed);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    _fileLength.fetch_add(dataLength, std::memory_order_relaxed);
    _loadedLength.fetch_add(dataLength, std::memory_order_relaxed);
    return true;
}

void Download::HttpDownloadFileWriter::ReceiveContentLength(uint64_t contentLength) {
    _contentLength = static_cast<int64_t>(contentLength);
    _totalLength = _contentLength + _fileLength;
}

void Download::HttpDownloadFileWriter::ReceiveResponseCode(long code) {
    m_code = code;
    // A server that ignores the range sends the whole file: start it over instead of appending
    // it after the part already on disk.
    if (code == 200 && _fileLength > 0 && _toWrite >= 0) {
        if (ftruncate(_toWrite, 0) == 0 && lseek(_toWrite, 0, SEEK_SET) == 0) _fileLength = 0;
    }
}

void Download::HttpDownloadFileWriter::ReceiveResponseHeaders(
    const std::vector<std::pair<std::string, std::string>>& headers) {
    if (m_code != 206 || _toWrite < 0) return;
    std::optional<int64_t> first;
    for (const auto& [name, value] : headers)
        if (name.size() == 13 && rk::engine::web::StartsWithNoCase(name, "content-range"))
            first = RangeStart(value);
    // A part from elsewhere than asked would be appended at the wrong place. One from the start
    // is the whole file: begin the file again with it.
    if (first == m_askedFrom || (!first && m_askedFrom == 0)) return;
    if (first == 0) {
        if (ftruncate(_toWrite, 0) == 0 && lseek(_toWrite, 0, SEEK_SET) == 0) {
            _fileLength = 0;
            return;
        }
    }
    m_rangeMismatch = true;
    m_writeError = "the server sent " +
                   (first ? "bytes from " + std::to_string(*first) : std::string("a part")) +
                   " for a request from byte " + std::to_string(m_askedFrom);
}

std::vector<uint8_t> Download::HttpDownloadFileWriter::GetData() {
    throw std::runtime_error("Not Supported In HttpDownloadFileWriter");
}

std::string Download::HttpDownloadFileWriter::GetText() {
    throw std::runtime_error("Not Supported In HttpDownloadFileWriter");
}

// ---- download -------------------------------------------------------------------------------

Download::Download(DataPtr downloadData) : m_downloadData(std::move(downloadData)) {}

Download::~Download() {
    _request.reset();
    headRequest.reset();
    CloseFile();
}

void Download::CloseFile() {
    if (m_file >= 0) ::close(m_file);
    m_file = -1;
}

void Download::StartDownLoad() {
    if (!m_downloadData) return;
    // A download that fails in its first step is let go by its scheduler inside this call.
    auto self = shared_from_this();
    std::error_code ec;
    auto folder = std::filesystem::path(m_downloadData->savaFilePath).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    _isCancel = false;
    m_over = false;
    auto* host = rk::CoroutineHelper::Instance();
    if (!host) {
        onDownLoadFailure(DownLoadErrorState::None, "no routine host for the download",
                          StackText("StartDownLoad", m_downloadData->url));
        return;
    }
    host->StartRoutine(RealDownLoad(self));
    // A failure in the routine's first step came before this point: no timer for it.
    if (m_downloadData->onSpeed && !m_over && !_isCancel) {
        auto* timers = rk::TimerManager::Instance();
        if (!timers) return;
        std::weak_ptr<Download> weak = weak_from_this();
        speedTimerIndex = timers->GetUpdateTimer(
            1.0f,
            [weak](float t) {
                if (auto self = weak.lock()) self->TimeCallBack(t);
            },
            false, false, false);
        speedDataFragmentLength = 0;
        timers->OnStartTimer(speedTimerIndex);
        Log::Info("open TimeCallBack " + std::to_string(speedTimerIndex) + " " +
                  m_downloadData->url);
    }
}

RK_COROUTINE_NO_FUNCTION_CHECK
rk::engine::Routine Download::RealDownLoad(std::shared_ptr<Download> self) {
    DownloadData& data = *self->m_downloadData;
    // A routine stopped before the verdict (its host stopped all routines, or was destroyed or
    // deactivated) lets go of the transfer, the file and the speed timer, as an abort does;
    // otherwise the transfer would go on writing into the file with nobody to report it.
    struct CutShort {
        Download* d;
        ~CutShort() {
            if (d->m_over || d->_isCancel) return;
            d->StopTime();
            d->_isCancel = true;
            d->_request.reset();
            d->headRequest.reset();
            d->CloseFile();
        }
    } cutShort{self.get()};
    try {
        // Open (or create) the target file; what it holds already is kept and resumed.
        int fd = ::open(data.savaFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::string why = std::strerror(errno);
            std::string stack = StackText("RealDownLoad", data.url);
            Log::Error("Create File " + data.savaFilePath + " Failed : " + why +
                       " StackTrace:" + stack);
            Log::Error("fileStream == null " + why + "\n" + stack);
            self->onDownLoadFailure(DownLoadErrorState::WriteError, "fileStreamOpenOrCreate fail",
                                    stack);
            co_return;
        }
        self->m_file = fd;
        // The length on disk is where the transfer resumes.
        self->_loadedLength = 0;
        self->_startLength = self->_savedLength = FileSize(fd);
        // The whole size: from the record, else from a HEAD request.
        bool sizeKnown = data.fileLength > 0;  // a reported 0 is a size; no report is none
        if (data.fileLength > 0) {
            self->_totalLength = data.fileLength;
        } else {
            self->headRequest = WebRequest::Head(Stamped(data.url));
            self->headRequest->SetRequestHeader("Cache-control", "nocache");
            self->headRequest->SetTimeout(20);
            if (!data.proxyUrl.empty()) self->headRequest->SetProxy(data.proxyUrl);
            self->headRequest->Send();
            while (self->headRequest && !self->headRequest->isDone() && !self->_isCancel)
                co_await rk::engine::WaitForNextFrame{};
            if (!self->headRequest) {
                self->CloseFile();
                co_return;
            }
            // A failed size request ends the download with its error state.
            WebRequestResult result = self->headRequest->result();
            const std::string error = self->headRequest->error();
            if (IsNetworkFailure(result) || !error.empty()) {
                auto state = IsNetworkFailure(result) ? DownLoadErrorState::NoNetWork
                                                      : DownLoadErrorState::None;
                Log::Error("headRequest.error :" + error + "  " + data.url);
                self->CloseFile();
                if (!self->_isCancel)
                    self->onDownLoadFailure(state, error, StackText("RealDownLoad", data.url));
                self->headRequest.reset();
                co_return;
            }
            auto length = self->headRequest->GetResponseHeader("Content-Length");
            self->headRequest.reset();
            if (length && !length->empty()) {
                self->_totalLength = ParseLength(*length);
                sizeKnown = true;
            }
        }
        if (sizeKnown && self->_savedLength > self->_totalLength) {
            // Longer than the whole file: not a part of it. Kept, it would count as complete
            // (or fail its digest) on every later attempt.
            Log::Warning("xxx file on disk is longer than the download (" +
                         std::to_string(self->_savedLength) + " > " +
                         std::to_string(self->_totalLength) +
                         "), starting over: " + data.savaFilePath);
            self->StartOver(fd);
        }
        for (int attempt = 0; self->_savedLength < self->_totalLength; ++attempt) {
            // Ask for the rest, from the length on disk on.
            std::string url = Stamped(data.url);
            lseek(fd, self->_startLength, SEEK_SET);
            self->m_writer = std::make_shared<HttpDownloadFileWriter>(
                fd, HttpDownloadFileWriter::DefaultPreAllocated);
            self->_request = WebRequest::Get(url);
            self->_request->SetDownloadHandler(self->m_writer);
            self->_request->SetRequestHeader("Range",
                                             "bytes=" + std::to_string(self->_startLength) + "-");
            self->_request->SetTimeout(data.m_timeOut);
            if (!data.proxyUrl.empty()) self->_request->SetProxy(data.proxyUrl);
            self->_request->Send();
            // Report progress every frame until the transfer ends.
            for (;;) {
                if (!self->_request || self->_request->isDone() || self->_isCancel) {
                    self->GetProgress(self->_request.get());
                    break;
                }
                co_await rk::engine::WaitForNextFrame{};
                self->GetProgress(self->_request.get());
            }
            // A part other than the one asked for was refused: ask once more for the whole file.
            if (attempt > 0 || self->_isCancel || !self->_request ||
                !self->m_writer->RangeMismatch())
                break;
            Log::Warning("xxx " + self->m_writer->WriteErrorText() +
                         ", starting over: " + data.url);
            self->_request.reset();
            self->StartOver(fd);
        }
        // Close the file and, one frame later, check and report the result.
        self->CloseFile();
        co_await rk::engine::WaitForNextFrame{};
        self->OnLoaded();
    } catch (const std::exception& e) {
        self->_request.reset();
        self->headRequest.reset();
        self->CloseFile();
        if (self->m_over || self->_isCancel) throw;  // a callback failed after the verdict
        Log::Error(std::string("xxx download failed: ") + e.what() + " " + data.url);
        self->onDownLoadFailure(DownLoadErrorState::None, e.what(),
                                StackText("RealDownLoad", data.url));
    }
}

void Download::StartOver(int fd) {
    if (::ftruncate(fd, 0) != 0)
        throw std::runtime_error(std::string("cannot start the file over: ") +
                                 std::strerror(errno));
    _startLength = _savedLength = _loadedLength = 0;
}

void Download::GetProgress(WebRequest* request) {
    if (!request) return;
    if (auto* writer = dynamic_cast<HttpDownloadFileWriter*>(request->downloadHandler())) {
        _savedLength = writer->FileLength();
        _loadedLength = writer->LoadedLength();
    }
    speedDataFragmentLength_temp = static_cast<float>(_savedLength);
    DownloadData& data = *m_downloadData;
    if (auto cb = data.onProgress) {
        if (_savedLength >= 1) {
            m_progress = static_cast<float>(_savedLength) / static_cast<float>(_totalLength);
            cb(m_progress);
        } else {
            m_progress = 1;
            cb(0);
        }
    }
    if (auto cb = data.onProgressFileSize) cb(_savedLength, _totalLength);
}

void Download::TimeCallBack(float) {
    if (auto cb = m_downloadData ? m_downloadData->onSpeed : rk::script::OnCallBackFloat{})
        cb.Guarded("DownloadData.onSpeed", speedDataFragmentLength_temp - speedDataFragmentLength);
    speedDataFragmentLength = speedDataFragmentLength_temp;
}

void Download::OnLoaded() {
    if (_request) {
        WebRequestResult result = _request->result();
        std::string error = _request->error();
        if (!IsNetworkFailure(result) && error.empty()) {
            _request.reset();
            return OnDownLoadSuccess();
        }
        if (m_writer && !m_writer->WriteErrorText().empty())
            error += ": " + m_writer->WriteErrorText();
        auto state =
            IsNetworkFailure(result) ? DownLoadErrorState::NoNetWork : DownLoadErrorState::None;
        _request.reset();
        return onDownLoadFailure(state, error, StackText("OnLoaded", m_downloadData->url));
    }
    if (_isCancel) {
        Log::Info("xxx cancle download!!");
        return;
    }
    OnDownLoadSuccess();
}

void Download::StopTime() {
    if (auto* timers = rk::TimerManager::Instance()) timers->OnStopTimer(speedTimerIndex);
    speedTimerIndex = -1;
}

namespace {
void ClearCacheData() {
    malloc_trim(0);
}
}  // namespace

void Download::OnDownLoadSuccess() {
    m_over = true;
    StopTime();
    ClearCacheData();
    if (_isCancel) return;
    if (m_downloadData->fileMd5.empty()) return OnRunSuccess();
    auto self = shared_from_this();
    rk::CheckFileMd5InBackground(
        m_downloadData->savaFilePath, m_downloadData->fileMd5, [self](bool same) {
            if (self->_isCancel) return;
            if (same)
                self->OnRunSuccess();
            else
                self->OnRunFailure(DownLoadErrorState::MD5CheckFail, "checkMD5 Error", "");
        });
}

void Download::onDownLoadFailure(DownLoadErrorState errorState, std::string errorMsg,
                                 std::string ex) {
    m_over = true;
    StopTime();
    ClearCacheData();
    OnRunFailure(errorState, std::move(errorMsg), std::move(ex));
}

void Download::OnRunSuccess() {
    // Copies: a callback may clear the record or this download's fields while it runs. Guarded:
    // a failing script callback must not keep the scheduler from hearing of the end.
    auto data = m_downloadData;
    auto self = shared_from_this();
    if (auto cb = data->onOneSuccess) cb.Guarded("DownloadData.onOneSuccess", data);
    if (auto over = onOneDownLoadOver) over.Guarded("Download.onOneDownLoadOver", data);
}

void Download::OnRunFailure(DownLoadErrorState errorState, std::string errorMsg, std::string ex) {
    auto data = m_downloadData;
    auto self = shared_from_this();
    if (auto cb = data->onOneFailure)
        cb.Guarded("DownloadData.onOneFailure", errorMsg, ex, errorState, data);
    data->onOneFailure.Reset();
    if (auto over = onOneDownLoadOver) over.Guarded("Download.onOneDownLoadOver", data);
    onOneDownLoadOver.Reset();
}

void Download::AbortDownload() {
    StopTime();
    _isCancel = true;
    if (_request) {
        Log::Info("xxx _request AbortDownload:Abort():" + m_downloadData->url);
        _request.reset();
    }
    if (headRequest) {
        Log::Info("xxx headRequest AbortDownload:Abort():" + m_downloadData->url);
        headRequest.reset();
    }
}

}  // namespace User::Http::Download
