#pragma once
// The engine's request facility: one GET or HEAD exchange with a location (a plain path, a file
// URI, an entry of the package data folder; more schemes as backends join). Owned by its caller;
// destroying an unfinished request aborts it. Send() starts the exchange and a backend may finish
// before it returns; isDone() may be polled from the owning thread while a backend finishes on
// another. The response members are read once isDone() is true.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/web/DownloadHandlerScript.h"
#include "engine/render/Texture.h"
#include "engine/web/Transport.h"

namespace rk::engine {

class WebRequest final : private web::ResponseSink {
public:
    static std::unique_ptr<WebRequest> Get(std::string url);
    static std::unique_ptr<WebRequest> Head(std::string url);
    // A GET whose body is a PNG image, read with texture() once done.
    static std::unique_ptr<WebRequest> GetTexture(std::string url);
    WebRequest(std::string method, std::string url);
    ~WebRequest() override;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& method() const { return m_info.method; }
    const std::string& url() const { return m_info.url; }
    // Before Send only.
    void SetRequestHeader(std::string name, std::string value);
    void SetTimeout(int seconds) { m_info.timeoutSeconds = seconds; }
    int timeout() const { return m_info.timeoutSeconds; }
    // Before Send only: http(s) exchanges go through this HTTP proxy ("host:port" or a URL);
    // empty = none.
    void SetProxy(std::string proxy);
    const std::string& proxy() const { return m_info.proxy; }
    // Before Send only: the body goes to the handler chunk by chunk (see DownloadHandlerScript)
    // and body() stays null. isDone() turns true only after the handler has had every chunk. A
    // handler that takes its calls off the main thread is fed by a thread of the request's own,
    // so the network and the handler's work overlap and no frame paces them.
    void SetDownloadHandler(std::shared_ptr<DownloadHandlerScript> handler);
    DownloadHandlerScript* downloadHandler() const { return m_handler.get(); }

    // Starts the exchange (once; a second call throws std::logic_error). A location no backend
    // serves finishes at once with OtherError.
    void Send();
    // Stops an unfinished exchange: done, OtherError "aborted".
    void Abort();

    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    // Blocks the calling thread, without spinning, until the request is done. Only for a request
    // no frame has to pump: one without a download handler, or whose handler takes its calls off
    // the main thread.
    void WaitUntilDone() const { m_done.wait(false, std::memory_order_acquire); }
    WebRequestResult result() const;
    const std::string& error() const { return m_error; }
    long responseCode() const { return m_code; }
    const WebHeaders& GetResponseHeaders() const { return m_headers; }
    // Case-insensitive; none when absent.
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    // The body bytes, or null when the exchange produced no body object (HEAD, failures).
    const std::vector<uint8_t>* body() const { return m_hasBody ? &m_body : nullptr; }
    // Moves the body out (none when there is no body object); body() is null afterwards.
    std::optional<std::vector<uint8_t>> TakeBody();
    bool isTextureRequest() const { return m_texture; }
    // The body of a texture request decoded into a texture named after the location (decoded
    // on the first call, then the same object). Throws std::runtime_error when the request is
    // not a texture request, not done, failed, or its body is not a PNG image.
    std::shared_ptr<Texture> texture();

    // Main thread: hands what arrived to the download handler, and finishes the request once the
    // backend has finished and everything was handed over. The engine runs PumpAll at the start
    // of every frame.
    void Pump();
    static void PumpAll();
    // Process-wide extra passes PumpAll runs after the requests (other clients' main-thread
    // hand-over); registering the same function twice adds it once.
    static void AddFramePump(void (*pump)());
    // Blocks until some backend has reported something since the previous call, or until max
    // has passed; for loops that drive frames while waiting on the network.
    static bool WaitForActivity(std::chrono::milliseconds max);

private:
    bool TryBody(std::span<const uint8_t> chunk) override;
    bool WantsMore() const override { return !m_handlerFailed.load(std::memory_order_relaxed); }
    void FinishNow(WebRequestResult result, std::string error);
    void Unlist();
    // Hands what arrived to the handler (the main thread's Pump, or the delivery thread).
    void Deliver();
    void DeliveryLoop();
    void StopDelivery();

    void Begin(long code, WebHeaders headers, bool hasBody,
               std::optional<uint64_t> sizeHint) override;
    void Body(std::span<const uint8_t> chunk) override;
    void Finish(WebRequestResult result, std::string error) override;

    web::RequestInfo m_info;
    std::unique_ptr<web::Transport> m_transport;
    bool m_sent = false;

    // Written by the backend until m_done is set, read by the owner after.
    std::mutex m_mutex;
    long m_code = 0;
    WebHeaders m_headers;
    bool m_hasBody = false;
    std::vector<uint8_t> m_body;
    WebRequestResult m_result = WebRequestResult::InProgress;
    std::string m_error;
    std::atomic<bool> m_done{false};

    // Download-handler mode: the backend fills m_fill (bounded by the handler's buffer size) and
    // the deliverer (Pump, or m_delivery) swaps it with m_drain, so the backend goes on while the
    // handler writes.
    std::shared_ptr<DownloadHandlerScript> m_handler;
    std::optional<uint64_t> m_sizeHint;
    std::vector<uint8_t> m_fill;
    std::vector<uint8_t> m_drain;
    bool m_begun = false;
    bool m_refused = false;
    bool m_backendDone = false;
    WebRequestResult m_backendResult = WebRequestResult::InProgress;
    std::string m_backendError;
    bool m_codeDelivered = false;  // the delivering thread
    // A handler taking its calls off the main thread is fed by m_delivery, never by Pump.
    bool m_direct = false;
    std::thread m_delivery;
    std::condition_variable m_arrived;  // with m_mutex: something for m_delivery to hand over
    bool m_stopDelivery = false;
    std::atomic<bool> m_handlerFailed{false};
    std::atomic<bool> m_listed{false};  // written on the main thread
    bool m_texture = false;
    std::shared_ptr<Texture> m_decoded;
};

}  // namespace rk::engine
