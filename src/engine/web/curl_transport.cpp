// http and https locations on libcurl. Time-outs are inactivity limits: connecting, or receiving
// nothing, for that many seconds ends the request (a long download that keeps moving is not cut
// off). A paused transfer (the sink is full) is not counted as inactive.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

#include "engine/web/CurlClient.h"
#include "engine/web/Transport.h"

namespace rk::engine::web {

namespace {

// Also strips the line ending libcurl leaves on header lines: " text/html\r\n" becomes
// "text/html", and a line of blanks becomes empty.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Separates ConnectionError from OtherError in Report. Time-outs and TLS failures count as
// connection failures; codes not listed, such as CURLE_TOO_MANY_REDIRECTS or the CURLE_WRITE_ERROR
// that follows when OnWrite returns 0, do not.
bool IsConnectionFailure(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CIPHER:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
        case CURLE_QUIC_CONNECT_ERROR:
        case CURLE_PROXY:
            return true;
        default:
            return false;
    }
}

// One transfer on an easy handle, run by the shared CurlClient. libcurl calls OnHeader and OnWrite
// with this object as user pointer, and OnDone reports the outcome to the sink.
class CurlTransport final : public Transport, private CurlClient::Job {
public:
    CurlTransport() : m_client(CurlClient::Engine()) {}
    ~CurlTransport() override {
        // A running transfer leaves the client before its handle is freed. The header list goes
        // last because libcurl uses it in place without copying it.
        if (m_added && !m_finished.load()) m_client.Remove(this);
        if (easy) curl_easy_cleanup(easy);
        if (m_headerList) curl_slist_free_all(m_headerList);
    }

    void Start(const RequestInfo& request, ResponseSink& sink) override {
        m_sink = &sink;
        m_head = request.method == "HEAD";
        easy = curl_easy_init();
        if (!easy) return sink.Finish(WebRequestResult::OtherError, "could not make a request");
        CurlClient::SetCommonOptions(this, request.url.c_str(), m_errorText);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
        // Chunks no larger than the sink's buffer, so a full buffer pauses at its bound.
        size_t chunk = request.receiveBufferSize ? request.receiveBufferSize : 256 * 1024;
        // A 4 KiB buffer is raised to CURL_MAX_WRITE_SIZE and a 1 MiB one is cut to 256 KiB. In
        // the first case a chunk may exceed the sink's buffer, which TryBody accepts when that
        // buffer is empty.
        chunk = std::clamp<size_t>(chunk, CURL_MAX_WRITE_SIZE, 256 * 1024);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(chunk));
        if (m_head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        if (!request.proxy.empty()) {
            curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.c_str());
            curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        }
        for (const auto& [name, value] : request.headers)
            m_headerList = curl_slist_append(m_headerList, (name + ": " + value).c_str());
        if (m_headerList) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headerList);
        // With 30, connecting may take 30 seconds, and a transfer that stays below 1 byte per
        // second for 30 seconds ends. Zero or less leaves these options untouched.
        if (request.timeoutSeconds > 0) {
            long t = request.timeoutSeconds;
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, t);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, t);
        }
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransport::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransport::OnWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        // Set before Add, since callbacks may start as soon as the client has the job, so every
        // option must be in place by now too. If no handle could be made it stays false, and
        // Abort, Resume and the destructor leave the client alone.
        m_added = true;
        m_client.Add(this);
    }

    void Abort() override {
        if (m_added && !m_finished.load()) m_client.Remove(this);
        // Keeps the destructor from removing the job a second time.
        m_finished = true;
    }

    void Resume() override {
        if (m_added && !m_finished.load()) m_client.Resume(this);
    }

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlTransport*>(user);
        std::string_view line(data, size * count);
        if (StartsWithNoCase(line, "http/")) {
            // A new response (after a redirect or an interim 1xx): start over.
            self->m_headers.clear();
            // Kept because Report uses it as the error text for codes of 400 and up.
            self->m_statusLine = Trim(line);
        } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
            // Split at the first colon only: "X-Time: 10:30" gives "X-Time" and "10:30". The blank
            // line that ends the headers has no colon and is ignored.
            self->m_headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        }
        return size * count;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlTransport*>(user);
        // Headers are complete once body bytes arrive, so the sink hears Begin before its first
        // chunk.
        self->BeginOnce();
        std::span<const uint8_t> chunk(reinterpret_cast<const uint8_t*>(data), size * count);
        // libcurl keeps a chunk answered with PAUSE and passes it in again after the transfer is
        // resumed, so nothing is lost or doubled.
        if (!self->m_sink->TryBody(chunk)) return CURL_WRITEFUNC_PAUSE;
        // Returning less than the chunk's size makes libcurl end the transfer; this is how a
        // failed handler stops it.
        return self->m_sink->WantsMore() ? size * count : 0;
    }

    long Code() {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    // Runs on the first body chunk, or from OnDone when there was none. It moves m_headers away,
    // so it must not run twice.
    void BeginOnce() {
        if (m_begun) return;
        m_begun = true;
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        std::optional<uint64_t> hint;
        // libcurl gives -1 when the length is unknown; the sink then gets no hint.
        if (length >= 0) hint = static_cast<uint64_t>(length);
        m_sink->Begin(Code(), std::move(m_headers), !m_head, hint);
    }

    void OnDone(CURLcode code) override {
        long status = Code();
        // Lets responses without body bytes, such as those to HEAD, still deliver code and
        // headers. The status is 0 when no response came, and Begin is then skipped.
        if (status > 0) BeginOnce();
        Report(code, status);
        // Only now: the owner may destroy this transport as soon as it sees m_finished.
        m_finished = true;
    }

    void Report(CURLcode code, long status) {
        if (code == CURLE_OK) {
            // A fully received 404 can be CURLE_OK, so the status decides. The text is the status
            // line, like "HTTP/1.1 404 Not Found", or "HTTP 404" without one.
            if (status >= 400) {
                std::string text =
                    m_statusLine.empty() ? "HTTP " + std::to_string(status) : m_statusLine;
                return m_sink->Finish(WebRequestResult::ProtocolError, text);
            }
            return m_sink->Finish(WebRequestResult::Success, {});
        }
        // From specific to general: a fixed text for time-outs, then the detail in m_errorText,
        // then libcurl's generic text for the code.
        std::string text = code == CURLE_OPERATION_TIMEDOUT ? "Request timeout"
                           : m_errorText[0]                 ? std::string(m_errorText)
                                                            : curl_easy_strerror(code);
        m_sink->Finish(IsConnectionFailure(code) ? WebRequestResult::ConnectionError
                                                 : WebRequestResult::OtherError,
                       text);
    }

    CurlClient& m_client;
    ResponseSink* m_sink = nullptr;
    bool m_head = false;
    bool m_added = false;
    std::atomic<bool> m_finished{false};
    bool m_begun = false;  // pass side
    curl_slist* m_headerList = nullptr;
    std::string m_statusLine;
    WebHeaders m_headers;
    // Starts zeroed, so an empty first character tells Report that no detail was written.
    char m_errorText[CURL_ERROR_SIZE] = {};
};

}  // namespace

bool ServesHttpLocation(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

std::unique_ptr<Transport> MakeCurlTransport() {
    return std::make_unique<CurlTransport>();
}

}  // namespace rk::engine::web
