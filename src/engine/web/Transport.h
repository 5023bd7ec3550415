#pragma once
// What a request backend sees and fills. A backend serves some locations (file paths, later
// http/https); it reports the response through a ResponseSink, from any thread, in this order:
// Begin once (when a response exists), Body any number of times, Finish exactly once. A backend
// must finish on its own (success, failure or time-out), never wait for the caller's thread.
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/AsciiCase.h"

namespace rk::engine {

enum class WebRequestResult : int {
    InProgress = 0,
    Success = 1,
    ConnectionError = 2,  // the location could not be reached or read
    ProtocolError = 3,    // a response that reports failure (a missing entry: 404)
    OtherError = 4,       // no backend for the location, a malformed location, aborted
};

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

namespace web {

using engine::StartsWithNoCase;

struct RequestInfo {
    std::string method;  // "GET" or "HEAD"
    std::string url;
    WebHeaders headers;
    int timeoutSeconds = 0;        // 0 = none
    std::string proxy;             // an HTTP proxy for http(s) locations; empty = none
    size_t receiveBufferSize = 0;  // what the sink holds at most (download handlers); 0 = any
};

class ResponseSink {
public:
    virtual ~ResponseSink() = default;
    // hasBody: whether a body object exists (false for HEAD and failures); sizeHint: the
    // expected body length when known.
    virtual void Begin(long code, WebHeaders headers, bool hasBody,
                       std::optional<uint64_t> sizeHint) = 0;
    virtual void Body(std::span<const uint8_t> chunk) = 0;
    // For backends that can pause: false means the sink is full right now and took nothing; the
    // backend keeps the chunk and offers it again once the sink calls Transport::Resume.
    virtual bool TryBody(std::span<const uint8_t> chunk) {
        Body(chunk);
        return true;
    }
    // False once the sink wants no more of the body (its reader refused some): a backend that
    // can stop early ends the exchange, and Finish reports the sink's reason.
    virtual bool WantsMore() const { return true; }
    virtual void Finish(WebRequestResult result, std::string error) = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Starts the exchange; may finish before it returns.
    virtual void Start(const RequestInfo& request, ResponseSink& sink) = 0;
    // Stops an unfinished exchange; no sink call happens after it returns.
    virtual void Abort() {}
    // The sink has room again after refusing a chunk; any thread.
    virtual void Resume() {}
};

// One backend: which locations it serves and how to make its transport. The table lives in
// transports.cpp; a new backend is a new file plus one line there.
struct Backend {
    const char* name;
    bool (*serves)(std::string_view url);
    std::unique_ptr<Transport> (*make)();
};
std::span<const Backend> Backends();

// curl_transport.cpp: http and https locations, on libcurl's multi interface driven by one
// client thread. Peer certificates and host names are checked.
bool ServesHttpLocation(std::string_view url);
std::unique_ptr<Transport> MakeCurlTransport();

// file_transport.cpp: plain paths, file URIs and entries of the package data folder.
bool ServesFileLocation(std::string_view url);
std::unique_ptr<Transport> MakeFileTransport();

}  // namespace web
}  // namespace rk::engine
