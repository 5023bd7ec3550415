/*
 * Stands in for the platform SDK in memory. Requests and queries are logged in one shared list; a
 * request's reply then waits in a queue under its name until Answer, or a helper built on it,
 * takes the oldest and passes it to Sdk::Deliver. Names are matched exactly, so an answer must use
 * the same text as the request.
 */
#include "engine/sdk/RecordingSdk.h"

namespace rk::engine {

RecordingSdkBackend* RecordingSdkBackend::Install() {
    auto backend = std::make_unique<RecordingSdkBackend>();
    // Taken before the move, which leaves `backend` null. The pointer is good only while the SDK
    // layer keeps this backend.
    RecordingSdkBackend* raw = backend.get();
    Sdk::SetBackend(std::move(backend));
    return raw;
}

void RecordingSdkBackend::Request(const std::string& request, const nlohmann::json& args,
                                  SdkReply reply) {
    m_calls.push_back({request, args});
    // Fire-and-forget requests are recorded only.
    if (reply) m_waiting[request].push_back(std::move(reply));
}

nlohmann::json RecordingSdkBackend::Query(const std::string& request, const nlohmann::json& args) {
    m_calls.push_back({request, args});
    // Uses find so that asking for an unset name adds no entry; the result is then null.
    auto it = m_queries.find(request);
    return it == m_queries.end() ? nlohmann::json() : it->second;
}

std::vector<std::string> RecordingSdkBackend::Requests() const {
    std::vector<std::string> out;
    for (const auto& c : m_calls) out.push_back(c.request);
    return out;
}

// Counts queries as well as requests, answered or not.
size_t RecordingSdkBackend::Count(const std::string& request) const {
    size_t n = 0;
    for (const auto& c : m_calls) n += c.request == request;
    return n;
}

// Points into m_calls, so the next recorded request or query may invalidate it; copy what is
// needed first.
const RecordingSdkBackend::Call* RecordingSdkBackend::Last(const std::string& request) const {
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
        if (it->request == request) return &*it;
    return nullptr;
}

size_t RecordingSdkBackend::Waiting(const std::string& request) const {
    auto it = m_waiting.find(request);
    return it == m_waiting.end() ? 0 : it->second.size();
}

bool RecordingSdkBackend::Answer(const std::string& request, SdkAnswer answer, int delayFrames) {
    auto it = m_waiting.find(request);
    if (it == m_waiting.end() || it->second.empty()) return false;
    // Moved out before pop_front destroys the queue's element. Removing it now means that, with
    // two waiting, a second Answer reaches the second request even before the first is delivered.
    SdkReply reply = std::move(it->second.front());
    it->second.pop_front();
    Sdk::Deliver(std::move(reply), std::move(answer), delayFrames);
    return true;
}

bool RecordingSdkBackend::Succeed(const std::string& request, nlohmann::json value) {
    SdkAnswer a;
    a.value = std::move(value);
    return Answer(request, std::move(a));
}

bool RecordingSdkBackend::Fail(const std::string& request, int64_t code, std::string message) {
    SdkAnswer a;
    a.ok = false;
    a.errorCode = code;
    a.errorMessage = std::move(message);
    return Answer(request, std::move(a));
}

bool RecordingSdkBackend::Default(const std::string& request) {
    SdkAnswer a;
    // `ok` stays true and `value` null; the flag alone marks the answer as a default.
    a.isDefault = true;
    return Answer(request, std::move(a));
}

void RecordingSdkBackend::SetQuery(const std::string& request, nlohmann::json value) {
    m_queries[request] = std::move(value);
}

}  // namespace rk::engine
