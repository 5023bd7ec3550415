#pragma once
// The desktop stand-in for the platform SDK: answers every request from a scenario file, so a
// game runs end to end on a desktop or a build machine. Format: docs/sdk-scenario.md.
#include <map>
#include <string>
#include <vector>

#include "engine/sdk/SdkAnswer.h"
#include "engine/sdk/SdkBackend.h"

namespace rk::engine {

class DesktopSdkBackend : public SdkBackend {
public:
    // An event raised after an answer, its delays counted from the answer's arrival.
    struct Event {
        std::string name;
        nlohmann::json value;
        int delayFrames = 0;
        double delaySeconds = 0;
    };
    struct Scripted {
        SdkAnswer answer;
        int delayFrames = 1;
        double delaySeconds = 0;
        std::vector<Event> events;
    };

    DesktopSdkBackend() = default;
    // Reads the scenario file; a missing file means defaults only, a damaged one is reported at
    // error level and ignored.
    static std::unique_ptr<DesktopSdkBackend> FromFile(const std::string& path);
    // The same for kScenarioFile in the package data folder, a folder or a zip archive.
    static std::unique_ptr<DesktopSdkBackend> FromPackage(const std::string& packageDataPath);
    static constexpr const char* kScenarioFile = "sdk-scenario.json";
    // Parses a scenario text; throws std::runtime_error naming what is wrong.
    static std::unique_ptr<DesktopSdkBackend> FromText(const std::string& text);

    void Request(const std::string& request, const nlohmann::json& args, SdkReply reply) override;
    // A scripted answer's value (an error answer gives null); null when none is scripted.
    nlohmann::json Query(const std::string& request, const nlohmann::json& args) override;

    // Requests seen so far, in order (what a test or a curious user can inspect).
    const std::vector<std::string>& Calls() const { return m_calls; }

    // The answer given to a request without a scripted one.
    static Scripted DefaultAnswer(const std::string& request);

private:
    // The next scripted answer of `request`, or null when it has none.
    const Scripted* Next(const std::string& request);

    // A list of answers per request: the n-th call takes the n-th, the last one repeats.
    std::map<std::string, std::vector<Scripted>> m_script;
    std::map<std::string, size_t> m_used;
    std::vector<std::string> m_calls;
};

}  // namespace rk::engine
