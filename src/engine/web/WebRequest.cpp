#include "engine/web/WebRequest.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/render/Png.h"

namespace rk::engine {

namespace {
bool SameHeaderName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
// Never reserve more than this on a size hint alone: a hint may be wrong or hostile.
constexpr uint64_t kMaxReserve = 256ull << 20;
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
    Abort();
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
    if (m_sent) throw std::logic_error("WebRequest: headers are set before Send");
    m_info.headers.emplace_back(std::move(name), std::move(value));
}

void WebRequest::Send() {
    if (m_sent) throw std::logic_error("WebRequest: Send was already called");
    m_sent = true;
    if (m_info.method != "GET" && m_info.method != "HEAD") {
        Finish(WebRequestResult::OtherError, "unsupported method " + m_info.method);
        return;
    }
    for (const auto& backend : web::Backends()) {
        if (backend.serves(m_info.url)) {
            m_transport = backend.make();
            m_transport->Start(m_info, *this);
            return;
        }
    }
    Finish(WebRequestResult::OtherError, "no backend serves the location " + m_info.url);
}

void WebRequest::Abort() {
    if (m_transport && !isDone()) m_transport->Abort();
    if (m_sent && !isDone()) Finish(WebRequestResult::OtherError, "aborted");
}

WebRequestResult WebRequest::result() const {
    return isDone() ? m_result : WebRequestResult::InProgress;
}

std::optional<std::vector<uint8_t>> WebRequest::TakeBody() {
    if (!isDone() || !m_hasBody) return std::nullopt;
    m_hasBody = false;
    return std::move(m_body);
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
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
    m_hasBody = hasBody;
    if (hasBody && sizeHint) m_body.reserve(static_cast<size_t>(std::min(*sizeHint, kMaxReserve)));
}

void WebRequest::Body(std::span<const uint8_t> chunk) {
    std::lock_guard lock(m_mutex);
    if (isDone() || !m_hasBody) return;
    m_body.insert(m_body.end(), chunk.begin(), chunk.end());
}

void WebRequest::Finish(WebRequestResult result, std::string error) {
    std::lock_guard lock(m_mutex);
    if (isDone()) return;
    m_result = result;
    m_error = std::move(error);
    m_done.store(true, std::memory_order_release);
}

}  // namespace rk::engine
