#pragma once
// The SDK's spontaneous events and the services' shared state, in one place that knows every
// facade.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace rk::engine {

// Hands a raised event to the facade that owns it (main thread, from Sdk::Pump).
void DispatchSdkEvent(const std::string& event, const nlohmann::json& value);
// Every event name DispatchSdkEvent knows, sorted.
std::vector<std::string> SdkEventNames();
// Forgets what the facades remember (session, loaded ads, delegates, subscribers).
void ResetSdkServices();

// Subscribers of one event of a service (services that are subscribed to instead of being
// given a delegate). Add returns a token for Remove.
template <class... A>
class SdkEvent {
public:
    int Add(std::function<void(A...)> fn) {
        m_subs.emplace(++m_next, std::move(fn));
        return m_next;
    }
    void Remove(int token) { m_subs.erase(token); }
    void Clear() { m_subs.clear(); }
    size_t Count() const { return m_subs.size(); }
    void Raise(A... args) const {
        // A copy: a subscriber may unsubscribe while it runs.
        auto subs = m_subs;
        for (auto& [_, fn] : subs)
            if (fn) fn(args...);
    }

private:
    std::map<int, std::function<void(A...)>> m_subs;
    int m_next = 0;
};

}  // namespace rk::engine
