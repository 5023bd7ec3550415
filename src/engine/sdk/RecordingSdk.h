#pragma once
// A programmable SDK backend for tests: it records every request and query, keeps each request's
// reply until the test answers it, and answers queries from values the test set.
//
//   auto* sdk = RecordingSdkBackend::Install();
//   QSAccount::Instance().Login();
//   sdk->Succeed("QSAccount.Login", {{"Twid", "7"}});   // delivered in the next frame
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/sdk/SdkAnswer.h"
#include "engine/sdk/SdkBackend.h"

namespace rk::engine {

class RecordingSdkBackend : public SdkBackend {
public:
    struct Call {
        std::string request;
        nlohmann::json args;
    };

    // Makes one, installs it as the backend and returns it (owned by the SDK layer).
    static RecordingSdkBackend* Install();

    void Request(const std::string& request, const nlohmann::json& args, SdkReply reply) override;
    nlohmann::json Query(const std::string& request, const nlohmann::json& args) override;

    // Every request and query so far, in order.
    const std::vector<Call>& Calls() const { return m_calls; }
    std::vector<std::string> Requests() const;
    size_t Count(const std::string& request) const;
    // The latest call of `request`; null when there was none.
    const Call* Last(const std::string& request) const;
    // Requests still waiting for an answer.
    size_t Waiting(const std::string& request) const;

    // Answers the oldest waiting request of that name, `delayFrames` frames later (at least one).
    // False when none waits.
    bool Answer(const std::string& request, SdkAnswer answer, int delayFrames = 1);
    bool Succeed(const std::string& request, nlohmann::json value = nullptr);
    bool Fail(const std::string& request, int64_t code, std::string message = "");
    // Answers with the facade's default value (what the desktop gives when nothing is scripted).
    bool Default(const std::string& request);
    // The value later queries of `request` answer with (null: the facade's default).
    void SetQuery(const std::string& request, nlohmann::json value);

private:
    std::vector<Call> m_calls;
    std::map<std::string, std::deque<SdkReply>> m_waiting;
    std::map<std::string, nlohmann::json> m_queries;
};

}  // namespace rk::engine
