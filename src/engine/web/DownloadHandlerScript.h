#pragma once
// The scripted download handler: a request given one hands it the body chunk by chunk on the main
// thread (in WebRequest::Pump, once per frame) instead of keeping it in memory. The handler's
// buffer size bounds what the facility holds for it: when the frame loop falls behind, the
// transfer is paused rather than buffered further. A handler that takes its calls off the main
// thread (ReceivesOffMainThread) gets them from a thread of its request's own as soon as data
// arrives, within the same bound, whatever the frame rate. Owned by its creator and shared with
// the request that feeds it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rk::engine {

class DownloadHandlerScript {
public:
    explicit DownloadHandlerScript(size_t preallocatedBufferSize)
        : m_bufferSize(preallocatedBufferSize ? preallocatedBufferSize : 1) {}
    virtual ~DownloadHandlerScript() = default;
    DownloadHandlerScript(const DownloadHandlerScript&) = delete;
    DownloadHandlerScript& operator=(const DownloadHandlerScript&) = delete;

    size_t BufferSize() const { return m_bufferSize; }

    // Whether the calls below may come from the request's delivery thread instead of the main
    // thread; such a handler does only thread-safe work in them. The request turns done after
    // the last call either way, and no call comes after the request is aborted or destroyed.
    virtual bool ReceivesOffMainThread() const { return false; }

    // Main thread (see above), in this order: the response status once, its headers once, the
    // announced body length once (when the response has one), then every chunk. Returning false
    // from ReceiveData ends the transfer (OtherError). Bodies of failed responses (status 400
    // and above) are not handed over.
    virtual void ReceiveResponseCode(long /*code*/) {}
    virtual void ReceiveResponseHeaders(
        const std::vector<std::pair<std::string, std::string>>& /*headers*/) {}
    virtual void ReceiveContentLength(uint64_t /*contentLength*/) {}
    virtual bool ReceiveData(const uint8_t* data, int dataLength) = 0;
    virtual void CompleteContent() {}

    // What a handler that keeps the body gives back; handlers that stream may refuse (throw).
    virtual std::vector<uint8_t> GetData() { return {}; }
    virtual std::string GetText() { return {}; }

private:
    size_t m_bufferSize;
};

}  // namespace rk::engine
