/*
 * Runs script HTTP requests on one shared libcurl client and hands every outcome back on the main
 * thread. Send turns a request's fields into a Job and gives it to the client; the Job's callbacks
 * collect headers and body, and its OnDone puts the request on a mutex-guarded list. PumpClient,
 * registered as a frame pump, empties that list and calls Deliver, which publishes the result and
 * runs the callback. Abort feeds the same list, so both endings take one path. The settings may be
 * changed before or after the client exists.
 */
#include "io/HttpHelper.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <unordered_set>

#include "engine/AsciiCase.h"
#include "engine/Log.h"
#include "engine/web/CurlClient.h"
#include "engine/web/WebRequest.h"

namespace rk {

namespace {

using engine::web::CurlClient;

struct ClientState {
    bool threaded = false;
    int32_t periodMs = 10;
    int32_t maxPerServer = 6;
    Loglevels level = Loglevels::Error;
};
// Built on first use and kept for the whole run. The client reads these values when it is created,
// and the setters pass later changes on to it.
ClientState& Settings() {
    static ClientState s;
    return s;
}

CurlClient& Client() {
    static CurlClient client(Settings().threaded, Settings().periodMs);
    // A second static runs the limit call exactly once, right after construction, as the
    // constructor does not take the limit.
    static bool limited = (client.SetMaxPerHost(Settings().maxPerServer), true);
    (void)limited;
    return client;
}
// Set by the first Send. Until then the setters and the pump leave Client() alone, so that
// changing a switch does not create the client.
bool g_clientMade = false;

// Finished requests wait here for the main thread (filled by the client's thread).
std::mutex g_doneMutex;
std::vector<std::shared_ptr<HTTPRequest>> g_done;
// Requests in flight, kept alive until delivered (main thread).
std::unordered_set<std::shared_ptr<HTTPRequest>>& InFlight() {
    static std::unordered_set<std::shared_ptr<HTTPRequest>> set;
    return set;
}

void LogAt(Loglevels level, const std::string& text) {
    // A message passes when its level is at least the set one. With the default Error (3),
    // Information (1) is dropped; None (5) silences everything logged here.
    if (static_cast<int>(level) < static_cast<int>(Settings().level)) return;
    if (level >= Loglevels::Error)
        engine::Log::Error(text);
    else if (level == Loglevels::Warning)
        engine::Log::Warning(text);
    else
        engine::Log::Info(text);
}

bool SameName(std::string_view a, std::string_view b) {
    return engine::EqualsNoCase(a, b);
}

void PumpClient() {
    if (!g_clientMade) return;
    Client().Perform();
    std::vector<std::shared_ptr<HTTPRequest>> done;
    {
        std::lock_guard lock(g_doneMutex);
        // The list is swapped out so that callbacks run without the lock. A callback may call
        // Abort, which takes the same mutex and would deadlock if it were still held.
        done.swap(g_done);
    }
    for (auto& request : done) {
        // Erased before delivery; the local list still holds the request, so it survives its own
        // callback.
        InFlight().erase(request);
        request->Deliver();
    }
}

const char* MethodName(HTTPMethods m) {
    switch (m) {
        case HTTPMethods::Head:
            return "HEAD";
        case HTTPMethods::Post:
            return "POST";
        case HTTPMethods::Put:
            return "PUT";
        case HTTPMethods::Delete:
            return "DELETE";
        case HTTPMethods::Patch:
            return "PATCH";
        // Get and any number outside the enumeration are sent as GET.
        default:
            return "GET";
    }
}

}  // namespace

std::optional<std::string> HTTPResponse::GetFirstHeaderValue(const std::string& name) const {
    // With repeated headers the first one received wins.
    for (const auto& [k, v] : Headers)
        if (SameName(k, name)) return v;
    return std::nullopt;
}

// Filled on the client's thread until OnDone; read on the main thread after the hand-over.
struct HTTPRequest::Job final : CurlClient::Job {
    std::weak_ptr<HTTPRequest> owner;
    // This reference and the request's ownership of the job form a cycle on purpose. OnDone or
    // Abort breaks it by moving the reference into g_done.
    std::shared_ptr<HTTPRequest> keep;  // the request until it was handed over
    curl_slist* headers = nullptr;
    std::string body;
    std::string statusLine;
    std::shared_ptr<HTTPResponse> response = std::make_shared<HTTPResponse>();
    HTTPRequestStates state = HTTPRequestStates::Processing;
    std::string error;
    char errorText[CURL_ERROR_SIZE] = {};
    bool added = false;
    // Atomic because the client's thread sets it while the main thread reads it in Abort and in
    // the request's destructor.
    std::atomic<bool> finished{false};

    ~Job() override {
        // The easy handle goes first, since it still points at the header list.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    static size_t OnHeader(char* data, size_t size, size_t n, void* user) {
        auto* job = static_cast<Job*>(user);
        std::string_view line(data, size * n);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (line.substr(0, 5) == "HTTP/") {
            // Each status line opens a new header block, for example after a redirect or an
            // interim 100 response, so only the headers of the last block remain.
            job->response->Headers.clear();
            size_t sp = line.find(' ');
            // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the message is "Not
            // Found". Without a second space it stays empty.
            size_t sp2 = sp == std::string_view::npos ? sp : line.find(' ', sp + 1);
            job->response->Message =
                sp2 == std::string_view::npos ? std::string() : std::string(line.substr(sp2 + 1));
        } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
            // Only the first colon splits the line, so "Host: a:80" keeps "a:80" as its value.
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            job->response->Headers.emplace_back(std::string(line.substr(0, colon)),
                                                std::string(value));
        }
        return size * n;
    }
    static size_t OnWrite(char* data, size_t size, size_t n, void* user) {
        auto* job = static_cast<Job*>(user);
        job->response->Data.insert(job->response->Data.end(), data, data + size * n);
        // libcurl treats any count other than the one it passed as a write error and stops the
        // transfer.
        return size * n;
    }

    void OnDone(CURLcode code) override {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response->StatusCode = static_cast<int32_t>(status);
        if (code == CURLE_OK) {
            state = HTTPRequestStates::Finished;
        } else {
            // The status tells the two timeouts apart: it is 0 when no response line arrived,
            // which gives ConnectionTimedOut even if the connection itself was made.
            state =
                code == CURLE_OPERATION_TIMEDOUT
                    ? (status ? HTTPRequestStates::TimedOut : HTTPRequestStates::ConnectionTimedOut)
                    : HTTPRequestStates::Error;
            // The buffer holds the more detailed text when libcurl filled it; otherwise the
            // general text for the code is used.
            error = errorText[0] ? errorText : curl_easy_strerror(code);
        }
        finished = true;
        std::lock_guard lock(g_doneMutex);
        // This comes last because the main thread may deliver and release the request, and this
        // job with it, as soon as the lock is free. The lock also makes the fields written above
        // visible there.
        g_done.push_back(std::move(keep));
    }
};

HTTPRequest::HTTPRequest(std::string uri, OnRequestFinishedDelegate callback)
    : Uri(std::move(uri)), Callback(std::move(callback)) {}

HTTPRequest::~HTTPRequest() {
    // The client must let go of an unfinished job before its memory is released.
    if (m_job && m_job->added && !m_job->finished) Client().Remove(m_job.get());
}

void HTTPRequest::AddHeader(const std::string& name, const std::string& value) {
    m_headers.emplace_back(name, value);
}

void HTTPRequest::SetHeader(const std::string& name, const std::string& value) {
    // Names match without regard to case, so setting "accept" removes every "Accept" added before.
    // AddHeader keeps duplicates instead.
    std::erase_if(m_headers, [&](const auto& h) { return SameName(h.first, name); });
    m_headers.emplace_back(name, value);
}

void HTTPRequest::AddCookie(const std::string& name, const std::string& value) {
    m_cookies.emplace_back(name, value);
}

bool HTTPRequest::Send() {
    // The fields are read during this call, so later changes to them do not affect the transfer.
    // The request must be owned by a shared_ptr, as shared_from_this is used below.
    if (m_state != HTTPRequestStates::Initial) return false;
    auto job = std::make_unique<Job>();
    job->easy = curl_easy_init();
    // The state is still Initial here, so Send may be tried again.
    if (!job->easy) return false;
    CURL* e = job->easy;
    CurlClient::SetCommonOptions(job.get(), Uri.c_str(), job->errorText);
    // Names the verb explicitly, because setting POSTFIELDS below would otherwise turn the request
    // into a POST.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, MethodName(MethodType));
    // Without this libcurl would wait for a body that a HEAD response does not have.
    if (MethodType == HTTPMethods::Head) curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    if (!RawData.empty() || MethodType == HTTPMethods::Post || MethodType == HTTPMethods::Put ||
        MethodType == HTTPMethods::Patch) {
        // libcurl keeps only the pointer to the body, so the copy lives in the job. The explicit
        // size lets it contain zero bytes, and an empty POST still sends a body of length 0.
        job->body.assign(RawData.begin(), RawData.end());
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, job->body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job->body.size()));
    }
    for (const auto& [name, value] : m_headers)
        job->headers = curl_slist_append(job->headers, (name + ": " + value).c_str());
    if (job->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, job->headers);
    if (!m_cookies.empty()) {
        std::string cookie;
        for (const auto& [name, value] : m_cookies)
            cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
        // Cookies a=1 and b=2 give "a=1; b=2". libcurl copies this string, so a local one will do.
        curl_easy_setopt(e, CURLOPT_COOKIE, cookie.c_str());
    }
    if (!Proxy.empty()) {
        curl_easy_setopt(e, CURLOPT_PROXY, Proxy.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    }
    if (ConnectTimeout > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout * 1000));
    if (Timeout > 0) {
        // Timeout limits inactivity, not the whole transfer: it ends after that many seconds below
        // 1 byte per second. A value such as 0.5 would truncate to 0 and switch the check off,
        // hence the minimum of 1.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(Timeout)));
    }
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Job::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, job.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Job::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, job.get());
    job->keep = shared_from_this();
    job->added = true;
    m_job = std::move(job);
    m_state = HTTPRequestStates::Processing;
    InFlight().insert(shared_from_this());
    g_clientMade = true;
    engine::WebRequest::AddFramePump(&PumpClient);
    LogAt(Loglevels::Information, std::string("HTTPRequest ") + MethodName(MethodType) + " " + Uri);
    // Adding comes last: in threaded mode the transfer can start, and even finish, before this
    // call returns, so the job and the state must be complete.
    Client().Add(m_job.get());
    return true;
}

void HTTPRequest::Abort() {
    if (!m_job || m_job->finished || m_state != HTTPRequestStates::Processing) return;
    Client().Remove(m_job.get());
    if (m_job->finished) return;  // it finished while being removed: delivered as it was
    // Marks the job as done so that a second Abort does nothing and the destructor does not remove
    // it again.
    m_job->finished = true;
    m_job->state = HTTPRequestStates::Aborted;
    m_job->error = "aborted";
    std::lock_guard lock(g_doneMutex);
    g_done.push_back(std::move(m_job->keep));
}

void HTTPRequest::Deliver() {
    if (!m_job) return;
    // State() changes only here, on the main thread, so a script sees Processing until the frame
    // of delivery.
    m_state = m_job->state;
    m_exception = m_job->error;
    // Finished depends on the transfer, not on the status: with CURLE_OK a 404 is Finished too and
    // carries a response. For the other states the response stays null.
    if (m_state == HTTPRequestStates::Finished) m_response = m_job->response;
    if (m_state == HTTPRequestStates::Finished)
        LogAt(Loglevels::Information,
              "HTTPRequest finished " + std::to_string(m_response->StatusCode) + " " + Uri);
    else
        LogAt(Loglevels::Error, "HTTPRequest failed: " + m_exception + " " + Uri);
    auto self = shared_from_this();
    Callback.Guarded("HTTPRequest callback", self, m_response);
}

std::shared_ptr<HTTPRequest> HttpHelper::CreateHttpRequest(const std::string& url,
                                                           const std::string& proxyUrl,
                                                           const std::string& cookies,
                                                           OnRequestFinishedDelegate callBack) {
    auto request = std::make_shared<HTTPRequest>(url, std::move(callBack));
    if (!proxyUrl.empty()) request->Proxy = proxyUrl;
    if (!cookies.empty()) request->AddCookie("Cookie", cookies);
    return request;
}

void HttpHelper::SetHttpLoggerLevel(Loglevels value) {
    Settings().level = value;
}
Loglevels HttpHelper::HttpLoggerLevel() {
    return Settings().level;
}

void HttpHelper::SetHttpThreaded(bool threaded) {
    Settings().threaded = threaded;
    if (g_clientMade) Client().SetThreaded(threaded);
}
bool HttpHelper::IsHttpThreaded() {
    return Settings().threaded;
}

void HttpHelper::SetHttpThreadFrequencyInMS(int32_t value) {
    // Values below 1 become 1, so the period is never zero or negative.
    Settings().periodMs = value < 1 ? 1 : value;
    if (g_clientMade) Client().SetPeriodMs(Settings().periodMs);
}
int32_t HttpHelper::HttpThreadFrequencyInMS() {
    return Settings().periodMs;
}

void HttpHelper::SetMaxConnectionPerServer(int32_t value) {
    // Negative values are stored as 0.
    Settings().maxPerServer = value < 0 ? 0 : value;
    if (g_clientMade) Client().SetMaxPerHost(Settings().maxPerServer);
}
int32_t HttpHelper::MaxConnectionPerServer() {
    return Settings().maxPerServer;
}

}  // namespace rk
