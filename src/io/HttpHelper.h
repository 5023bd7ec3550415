#pragma once
// The general HTTP client that scripts use for their own requests (not used by downloads), on
// libcurl. HttpHelper holds the client's switches; HTTPRequest is one request that the scripts
// set up and send; its completion callback runs on the main thread with the response (nil when
// the request failed; its State and Exception then say why). In threaded mode the client works
// on its own thread (woken by new work, else every SetHttpThreadFrequencyInMS); otherwise the
// frame loop drives it at the start of every frame. Requests are shared objects; one in flight
// is kept alive by the client until its callback ran.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script/Callback.h"

namespace rk {

enum class HTTPMethods : int32_t { Get = 0, Head = 1, Post = 2, Put = 3, Delete = 4, Patch = 5 };
enum class HTTPRequestStates : int32_t {
    Initial = 0,
    Queued = 1,
    Processing = 2,
    Finished = 3,
    Error = 4,
    Aborted = 5,
    ConnectionTimedOut = 6,
    TimedOut = 7,
};
enum class Loglevels : int32_t {
    All = 0,
    Information = 1,
    Warning = 2,
    Error = 3,
    Exception = 4,
    None = 5,
};

class HTTPResponse {
public:
    int32_t StatusCode = 0;
    std::string Message;  // reason phrase of the status line
    bool IsSuccess() const { return StatusCode >= 200 && StatusCode < 300; }
    std::vector<uint8_t> Data;
    std::string DataAsText() const { return std::string(Data.begin(), Data.end()); }
    std::vector<std::pair<std::string, std::string>> Headers;
    // Case-insensitive; none when absent.
    std::optional<std::string> GetFirstHeaderValue(const std::string& name) const;
};

class HTTPRequest;
using OnRequestFinishedDelegate =
    script::Callback<void(std::shared_ptr<HTTPRequest>, std::shared_ptr<HTTPResponse>)>;

class HTTPRequest : public std::enable_shared_from_this<HTTPRequest> {
public:
    HTTPRequest(std::string uri, OnRequestFinishedDelegate callback);
    ~HTTPRequest();
    HTTPRequest(const HTTPRequest&) = delete;
    HTTPRequest& operator=(const HTTPRequest&) = delete;

    std::string Uri;
    HTTPMethods MethodType = HTTPMethods::Get;
    std::vector<uint8_t> RawData;  // request body (Post, Put, Patch)
    float Timeout = 60;            // seconds of inactivity
    float ConnectTimeout = 20;
    std::string Proxy;  // "host:port" or a URL; empty = none
    OnRequestFinishedDelegate Callback;

    void AddHeader(const std::string& name, const std::string& value);
    void SetHeader(const std::string& name, const std::string& value);  // replaces same-named
    void AddCookie(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& Headers() const { return m_headers; }
    const std::vector<std::pair<std::string, std::string>>& Cookies() const { return m_cookies; }

    // Once; a request that was sent is not sent again (false).
    bool Send();
    // Stops it: state Aborted, the callback runs with no response (next frame).
    void Abort();

    HTTPRequestStates State() const { return m_state; }
    const std::string& Exception() const { return m_exception; }
    const std::shared_ptr<HTTPResponse>& Response() const { return m_response; }

    struct Job;  // the transfer, owned by the request
    // Main thread, by the client: takes over the outcome and runs the callback.
    void Deliver();

private:
    friend struct Job;

    std::vector<std::pair<std::string, std::string>> m_headers;
    std::vector<std::pair<std::string, std::string>> m_cookies;
    HTTPRequestStates m_state = HTTPRequestStates::Initial;
    std::string m_exception;
    std::shared_ptr<HTTPResponse> m_response;
    std::unique_ptr<Job> m_job;
};

class HttpHelper {
public:
    // An unsent GET request for url: with an HTTP proxy when proxyUrl is not empty, and one
    // cookie named "Cookie" holding the whole cookies text when that is not empty.
    static std::shared_ptr<HTTPRequest> CreateHttpRequest(const std::string& url,
                                                          const std::string& proxyUrl,
                                                          const std::string& cookies,
                                                          OnRequestFinishedDelegate callBack);
    static void SetHttpLoggerLevel(Loglevels value);
    static Loglevels HttpLoggerLevel();
    // True: the client does its work on its own thread instead of the frame loop.
    static void SetHttpThreaded(bool threaded);
    static bool IsHttpThreaded();
    static void SetHttpThreadFrequencyInMS(int32_t value);
    static int32_t HttpThreadFrequencyInMS();
    static void SetMaxConnectionPerServer(int32_t value);
    static int32_t MaxConnectionPerServer();
};

}  // namespace rk
