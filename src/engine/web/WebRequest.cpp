/*
 * Carries one GET or HEAD exchange from Send to a finished state. Send picks a backend, whose
 * transport reports back through Begin, Body or TryBody, and Finish, possibly from another thread.
 * Without a download handler the bytes collect in m_body and Finish ends the request directly.
 * With one they collect in m_fill, and Deliver hands them over, driven either by PumpAll on the
 * main thread or by the request's own delivery thread; the request is done only after that
 * hand-over. m_mutex guards what backend and deliverer share, and Signal wakes loops sleeping in
 * WaitForActivity.
 */
#include "engine/web/WebRequest.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <stdexcept>

#include "engine/AsciiCase.h"
#include "engine/render/Png.h"

namespace rk::engine {

namespace {
bool SameHeaderName(std::string_view a, std::string_view b) {
    return EqualsNoCase(a, b);
}
// Never reserve more than this on a size hint alone: a hint may be wrong or hostile.
constexpr uint64_t kMaxReserve = 256ull << 20;

// Requests with a download handler that still need pumping (main thread only). A request that
// leaves during PumpAll leaves a null behind, compacted after the pass.
std::vector<WebRequest*>& Pumped() {
    static std::vector<WebRequest*> list;
    return list;
}
// True while PumpAll walks the list by index. Unlist then only nulls its slot, because erasing
// would shift the later entries and make the walk skip one.
bool g_pumping = false;

std::vector<void (*)()>& FramePumps() {
    static std::vector<void (*)()> pumps;
    return pumps;
}

// Counts reports rather than keeping a flag: events differs from seen when something happened
// since the last wait, so a signal sent while nobody was waiting is not lost.
struct Activity {
    std::mutex mutex;
    std::condition_variable cv;
    uint64_t events = 0;
    uint64_t seen = 0;
};
Activity& GetActivity() {
    static Activity a;
    return a;
}
void Signal() {
    Activity& a = GetActivity();
    {
        std::lock_guard lock(a.mutex);
        ++a.events;
    }
    a.cv.notify_all();
}
}  // namespace

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::make_unique<WebRequest>("GET", std::move(url));
}

std::unique_ptr<WebRequest> WebRequest::Head(std::string url) {
    return std::make_unique<WebRequest>("HEAD", std::move(url));
}

std::unique_ptr<WebRequest> WebRequest::GetTexture(std::string url) {
    auto r = std::make_unique<WebRequest>("GET", std::move(url));
    r->m_texture = true;
    return r;
}

std::shared_ptr<Texture> WebRequest::texture() {
    // Checked before everything else, so a texture decoded once stays available even after
    // TakeBody has moved the bytes out. If TakeBody ran before the first call, the "no body" error
    // is thrown instead.
    if (m_decoded) return m_decoded;
    if (!m_texture) throw std::runtime_error("not a texture request: " + m_info.url);
    if (!isDone()) throw std::runtime_error("texture request not done: " + m_info.url);
    if (m_result != WebRequestResult::Success)
        throw std::runtime_error("texture request failed: " + m_info.url + ": " + m_error);
    std::string why;
    auto tex = m_hasBody ? DecodePng(m_body, &why) : std::nullopt;
    if (!tex)
        throw std::runtime_error("texture request " + m_info.url + ": " +
                                 (m_hasBody ? why : std::string("no body")));
    tex->SetName(m_info.url);
    m_decoded = std::make_shared<Texture>(std::move(*tex));
    return m_decoded;
}

WebRequest::WebRequest(std::string method, std::string url) {
    m_info.method = std::move(method);
    m_info.url = std::move(url);
}

WebRequest::~WebRequest() {
    // Ends an unfinished exchange and joins the delivery thread. That thread has to be gone before
    // m_transport is reset, since Deliver may call Resume on it, and a std::thread destroyed while
    // joinable terminates the process.
    Abort();
    StopDelivery();
    // First: waits until the backend is out of its last call into this request.
    m_transport.reset();
    Unlist();
}

void WebRequest::SetDownloadHandler(std::shared_ptr<DownloadHandlerScript> handler) {
    if (m_sent) throw std::logic_error("WebRequest: the download handler is set before Send");
    m_handler = std::move(handler);
}

void WebRequest::Unlist() {
    if (!m_listed) return;
    // Cleared first, so the repeated calls from Deliver, Abort and the destructor do nothing.
    m_listed = false;
    auto& list = Pumped();
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    if (g_pumping)
        *it = nullptr;
    else
        list.erase(it);
}

void WebRequest::SetProxy(std::string proxy) {
    if (m_sent) throw std::logic_error("WebRequest: the proxy is set before Send");
    m_info.proxy = std::move(proxy);
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
    if (m_sent) throw std::logic_error("WebRequest: headers are set before Send");
    m_info.headers.emplace_back(std::move(name), std::move(value));
}

void WebRequest::Send() {
    if (m_sent) throw std::logic_error("WebRequest: Send was already called");
    m_sent = true;
    if (m_handler) {
        // Both buffers get the full capacity because they trade places on each Deliver.
        m_fill.reserve(m_handler->BufferSize());
        m_drain.reserve(m_handler->BufferSize());
        m_info.receiveBufferSize = m_handler->BufferSize();
        m_direct = m_handler->ReceivesOffMainThread();
        if (!m_direct) {
            // Listed before Start: a backend that finishes inside Start must find m_listed set, or
            // Finish would end the request before the handler had its data.
            Pumped().push_back(this);
            m_listed = true;
        }
    }
    const web::Backend* chosen = nullptr;
    std::string refusal;
    if (m_info.method != "GET" && m_info.method != "HEAD") {
        refusal = "unsupported method " + m_info.method;
    } else {
        // The first backend that accepts the location wins, so their order matters.
        for (const auto& backend : web::Backends()) {
            if (backend.serves(m_info.url)) {
                chosen = &backend;
                break;
            }
        }
        if (!chosen) refusal = "no backend serves the location " + m_info.url;
    }
    if (chosen) m_transport = chosen->make();
    // After the transport exists (the thread may resume it), before it starts (it may finish
    // inside Start).
    if (m_direct) m_delivery = std::thread([this] { DeliveryLoop(); });
    // With a handler, a refusal takes the same route as a backend's result: it is stored, and the
    // deliverer ends the request.
    if (!chosen) return Finish(WebRequestResult::OtherError, refusal);
    m_transport->Start(m_info, *this);
}

void WebRequest::Abort() {
    // The delivery thread first: it may resume the transport, and no handler call may follow.
    StopDelivery();
    if (m_transport && !isDone()) m_transport->Abort();
    // An Abort before Send changes nothing, and the request can still be sent. If the backend
    // finished in the meantime, FinishNow keeps the earlier result.
    if (m_sent && !isDone()) FinishNow(WebRequestResult::OtherError, "aborted");
    Unlist();
}

WebRequestResult WebRequest::result() const {
    return isDone() ? m_result : WebRequestResult::InProgress;
}

std::optional<std::vector<uint8_t>> WebRequest::TakeBody() {
    if (!isDone() || !m_hasBody) return std::nullopt;
    // Makes body() null and a second TakeBody return nothing.
    m_hasBody = false;
    return std::move(m_body);
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    // When a header name is repeated, the first one received is returned.
    for (const auto& [key, value] : m_headers)
        if (SameHeaderName(key, name)) return value;
    return std::nullopt;
}

void WebRequest::Begin(long code, WebHeaders headers, bool hasBody,
                       std::optional<uint64_t> sizeHint) {
    std::lock_guard lock(m_mutex);
    if (isDone()) return;
    m_code = code;
    m_headers = std::move(headers);
    // With a handler m_hasBody stays false, which keeps body() null. The code, headers and length
    // are only recorded here and reach the handler from Deliver.
    if (m_handler) {
        m_begun = true;
        m_sizeHint = sizeHint;
        if (m_direct) m_arrived.notify_one();
        Signal();
        return;
    }
    m_hasBody = hasBody;
    // A hint of 1 GiB reserves 256 MiB; the vector grows past that as bytes really arrive.
    if (hasBody && sizeHint) m_body.reserve(static_cast<size_t>(std::min(*sizeHint, kMaxReserve)));
}

void WebRequest::Body(std::span<const uint8_t> chunk) {
    std::lock_guard lock(m_mutex);
    if (isDone()) return;
    if (m_handler) {
        // A backend that cannot pause (it finishes inside Start) is given no limit.
        if (m_code < 400 && !m_handlerFailed.load()) {
            m_fill.insert(m_fill.end(), chunk.begin(), chunk.end());
            if (m_direct) m_arrived.notify_one();
        }
        return;
    }
    if (!m_hasBody) return;
    m_body.insert(m_body.end(), chunk.begin(), chunk.end());
}

// False means the chunk was not taken: the backend must keep it and offer it again after Resume.
// With a buffer of 1000 bytes holding 800, a chunk of 300 is refused (1100 > 1000), and it fits
// once Deliver has emptied the buffer.
bool WebRequest::TryBody(std::span<const uint8_t> chunk) {
    if (!m_handler) {
        Body(chunk);
        return true;
    }
    {
        std::lock_guard lock(m_mutex);
        // Dropped: failed responses feed nothing, nor does a handler that refused.
        if (isDone() || m_code >= 400 || m_handlerFailed.load()) return true;
        size_t cap = m_handler->BufferSize();
        // One chunk larger than the buffer is taken when the buffer is empty, or it would never go.
        if (!m_fill.empty() && m_fill.size() + chunk.size() > cap) {
            // Tells the next Deliver to resume the transport, which would otherwise stay paused.
            m_refused = true;
            return false;
        }
        m_fill.insert(m_fill.end(), chunk.begin(), chunk.end());
        if (m_direct) m_arrived.notify_one();
    }
    Signal();
    return true;
}

void WebRequest::Finish(WebRequestResult result, std::string error) {
    if (m_handler) {
        {
            std::lock_guard lock(m_mutex);
            // The first result counts. It is parked instead of published because m_fill may still
            // hold bytes the handler has not had.
            if (isDone() || m_backendDone) return;
            m_backendDone = true;
            m_backendResult = result;
            m_backendError = std::move(error);
            if (m_direct) m_arrived.notify_one();
        }
        Signal();
        // Nothing will pump a request that never got listed (a failure before Send listed it).
        if (!m_listed && !m_direct) FinishNow(m_backendResult, m_backendError);
        return;
    }
    FinishNow(result, std::move(error));
}

// Publishes the outcome, and the first caller wins. Result and error are written before the
// release store, so a thread that sees isDone() true also sees them.
void WebRequest::FinishNow(WebRequestResult result, std::string error) {
    {
        std::lock_guard lock(m_mutex);
        if (isDone()) return;
        m_result = result;
        m_error = std::move(error);
        m_done.store(true, std::memory_order_release);
    }
    m_done.notify_all();
    Signal();
}

void WebRequest::Pump() {
    // A direct request is left to its delivery thread, so the handler is not called from two
    // threads.
    if (!m_handler || !m_sent || isDone() || m_direct) return;
    Deliver();
}

void WebRequest::DeliveryLoop() {
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // The predicate is tested before sleeping, so a notification sent earlier is not lost.
            // Deliver uses up each reason to wake: it empties m_fill, clears m_refused, sets
            // m_codeDelivered, and ends the request once the backend is done. Otherwise this loop
            // would spin.
            m_arrived.wait(lock, [&] {
                return m_stopDelivery || !m_fill.empty() || m_refused ||
                       (m_begun && !m_codeDelivered) || m_backendDone;
            });
            if (m_stopDelivery) return;
        }
        Deliver();
        if (isDone()) return;
    }
}

void WebRequest::StopDelivery() {
    if (!m_delivery.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stopDelivery = true;
    }
    m_arrived.notify_one();
    // Waits for a handler call in progress; after it no further call can come from that thread.
    // Must not run on the delivery thread itself, which cannot join itself.
    m_delivery.join();
}

// Takes a snapshot under the lock and calls the handler without it, so the backend can go on
// filling m_fill while the handler works.
void WebRequest::Deliver() {
    bool resume, finished, begun;
    long code;
    std::optional<uint64_t> hint;
    {
        std::lock_guard lock(m_mutex);
        // clear() keeps the capacity, so the swap gives the backend an empty buffer that is
        // already allocated.
        m_drain.clear();
        m_fill.swap(m_drain);
        resume = m_refused;
        m_refused = false;
        // Read under the same lock as the swap: if the backend is done, the last chunks are
        // already in m_drain, and finishing below loses nothing.
        finished = m_backendDone;
        begun = m_begun;
        code = m_code;
        hint = m_sizeHint;
    }
    // After the swap, so the refused chunk finds room, and before the handler runs, so the
    // transfer moves on meanwhile.
    if (resume && m_transport) m_transport->Resume();
    auto fail = [&](std::string why) {
        if (m_direct) {
            // The owner's thread stops the transport; it ends by itself once it finds the sink
            // wanting no more (see WantsMore).
            m_handlerFailed = true;
            if (m_transport) m_transport->Resume();
        } else if (m_transport) {
            m_transport->Abort();
        }
        FinishNow(WebRequestResult::OtherError, std::move(why));
        Unlist();
    };
    // An exception from the handler becomes a failed request. On the delivery thread it would
    // otherwise terminate the process.
    try {
        // Code and headers go out once, ahead of any data. The length is held back for codes of
        // 400 and up, whose bodies are dropped.
        if (begun && !m_codeDelivered) {
            m_codeDelivered = true;
            m_handler->ReceiveResponseCode(code);
            m_handler->ReceiveResponseHeaders(m_headers);
            if (hint && code < 400) m_handler->ReceiveContentLength(*hint);
        }
        if (!m_drain.empty()) {
            bool ok = m_handler->ReceiveData(m_drain.data(), static_cast<int>(m_drain.size()));
            m_drain.clear();
            if (!ok) return fail("the download handler refused the data");
        }
        if (finished) {
            // Called before the request turns done, so an owner that sees isDone() knows the
            // handler has completed its content.
            if (m_backendResult == WebRequestResult::Success) m_handler->CompleteContent();
            FinishNow(m_backendResult, m_backendError);
            Unlist();
        }
    } catch (const std::exception& e) {
        fail(std::string("the download handler failed: ") + e.what());
    }
}

void WebRequest::PumpAll() {
    auto& list = Pumped();
    g_pumping = true;
    // Goes by index and reads the size again each round, because a handler may send a new request,
    // which can reallocate the list. The new request is then pumped in this same pass.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]) list[i]->Pump();
    g_pumping = false;
    std::erase(list, nullptr);
    for (auto* pump : FramePumps()) pump();
}

void WebRequest::AddFramePump(void (*pump)()) {
    auto& pumps = FramePumps();
    if (std::find(pumps.begin(), pumps.end(), pump) == pumps.end()) pumps.push_back(pump);
}

bool WebRequest::WaitForActivity(std::chrono::milliseconds max) {
    Activity& a = GetActivity();
    std::unique_lock lock(a.mutex);
    bool seen = a.cv.wait_for(lock, max, [&] { return a.events != a.seen; });
    // Takes in everything so far: with events at 7 and seen at 5 the call returns true at once,
    // and the next one waits for an eighth.
    a.seen = a.events;
    return seen;
}

}  // namespace rk::engine
