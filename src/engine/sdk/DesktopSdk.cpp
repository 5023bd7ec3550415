/*
 * Replays canned answers to SDK requests from a JSON scenario. When there is text to read, the
 * loaders end in FromText, which checks it and fills a table of answer lists keyed by request
 * name; a problem there throws, and the file and package loaders log it and return an empty
 * backend instead. At run time Request and Query both record the name and take the next answer
 * through Next, so they share one position per request name. Request falls back to DefaultAnswer
 * and passes the answer and its events to Sdk with their delays, whereas Query returns the value
 * at once.
 */
#include "engine/sdk/DesktopSdk.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/JsonInput.h"
#include "engine/Log.h"
#include "engine/PackageArchive.h"

namespace rk::engine {

namespace {

// Turns one JSON answer into a Scripted, throwing with the request's name at the first member that
// does not fit. Members left out keep the struct's defaults: one frame of delay, no seconds, no
// events.
DesktopSdkBackend::Scripted ParseAnswer(const std::string& request, const nlohmann::json& j) {
    if (!j.is_object()) throw std::runtime_error("'" + request + "': an answer must be an object");
    DesktopSdkBackend::Scripted s;
    // An error takes precedence: a "value" beside it is accepted but not read, and "message" has
    // an effect only together with "error".
    if (j.contains("error")) {
        const auto& e = j["error"];
        if (!e.is_number_integer())
            throw std::runtime_error("'" + request + "': \"error\" must be an integer code");
        s.answer.ok = false;
        s.answer.errorCode = e.get<int64_t>();
        if (j.contains("message")) {
            if (!j["message"].is_string())
                throw std::runtime_error("'" + request + "': \"message\" must be a text");
            s.answer.errorMessage = j["message"].get<std::string>();
        }
    } else if (j.contains("value")) {
        s.answer.value = j["value"];
    }
    if (j.contains("delayFrames")) {
        if (!j["delayFrames"].is_number_integer() || j["delayFrames"].get<int>() < 0)
            throw std::runtime_error("'" + request +
                                     "': \"delayFrames\" must be a whole number >= 0");
        s.delayFrames = j["delayFrames"].get<int>();
    }
    if (j.contains("delaySeconds")) {
        if (!j["delaySeconds"].is_number() || j["delaySeconds"].get<double>() < 0)
            throw std::runtime_error("'" + request + "': \"delaySeconds\" must be a number >= 0");
        s.delaySeconds = j["delaySeconds"].get<double>();
        if (!j.contains("delayFrames")) s.delayFrames = 1;
    }
    if (j.contains("events")) {
        const auto& list = j["events"];
        if (!list.is_array())
            throw std::runtime_error("'" + request + "': \"events\" must be a list");
        for (const auto& e : list) {
            if (!e.is_object() || !e.contains("event") || !e["event"].is_string())
                throw std::runtime_error("'" + request + "': an event needs an \"event\" name");
            // Event delays start at 0 and are relative; Request adds the answer's own delay to
            // them.
            DesktopSdkBackend::Event ev;
            ev.name = e["event"].get<std::string>();
            if (e.contains("value")) ev.value = e["value"];
            if (e.contains("delayFrames")) {
                if (!e["delayFrames"].is_number_integer() || e["delayFrames"].get<int>() < 0)
                    throw std::runtime_error("'" + request +
                                             "': an event's \"delayFrames\" must be >= 0");
                ev.delayFrames = e["delayFrames"].get<int>();
            }
            if (e.contains("delaySeconds")) {
                if (!e["delaySeconds"].is_number() || e["delaySeconds"].get<double>() < 0)
                    throw std::runtime_error("'" + request +
                                             "': an event's \"delaySeconds\" must be >= 0");
                ev.delaySeconds = e["delaySeconds"].get<double>();
            }
            // Unknown members are refused, so a misspelt "delayFrame" fails the load and is not
            // silently ignored.
            for (auto& [key, _] : e.items())
                if (key != "event" && key != "value" && key != "delayFrames" &&
                    key != "delaySeconds")
                    throw std::runtime_error("'" + request + "': unknown event member \"" + key +
                                             "\"");
            s.events.push_back(std::move(ev));
        }
    }
    for (auto& [key, _] : j.items()) {
        if (key != "error" && key != "message" && key != "value" && key != "delayFrames" &&
            key != "delaySeconds" && key != "events")
            throw std::runtime_error("'" + request + "': unknown member \"" + key + "\"");
    }
    return s;
}

}  // namespace

std::unique_ptr<DesktopSdkBackend> DesktopSdkBackend::FromText(const std::string& text) {
    std::string why;
    std::optional<nlohmann::json> parsed = ParseOutsideJson(text, &why);
    if (!parsed) throw std::runtime_error("not valid JSON: " + why);
    nlohmann::json& root = *parsed;
    if (!root.is_object()) throw std::runtime_error("the scenario must be a JSON object");
    auto backend = std::make_unique<DesktopSdkBackend>();
    for (auto& [request, answers] : root.items()) {
        if (request.find('.') == std::string::npos)
            throw std::runtime_error("'" + request + "': a request is named \"Service.method\"");
        std::vector<Scripted> list;
        if (answers.is_array()) {
            // Next takes size() - 1 of this list, which would wrap round for an empty one.
            if (answers.empty())
                throw std::runtime_error("'" + request + "': an empty list of answers");
            for (auto& a : answers) list.push_back(ParseAnswer(request, a));
        } else {
            // A single answer becomes a list of one, which then repeats for later calls.
            list.push_back(ParseAnswer(request, answers));
        }
        backend->m_script[request] = std::move(list);
    }
    return backend;
}

namespace {

// A damaged scenario is reported and the defaults apply.
std::unique_ptr<DesktopSdkBackend> FromScenarioText(const std::string& text,
                                                    const std::string& where) {
    // One bad answer discards the whole scenario. Catching std::exception also covers errors
    // thrown by the JSON library.
    try {
        auto backend = DesktopSdkBackend::FromText(text);
        Log::Info("sdk: desktop answers from " + where);
        return backend;
    } catch (const std::exception& e) {
        Log::Error("sdk: ignoring " + where + ": " + e.what());
        return std::make_unique<DesktopSdkBackend>();
    }
}

}  // namespace

std::unique_ptr<DesktopSdkBackend> DesktopSdkBackend::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives the defaults without a log line.
    if (!in) return std::make_unique<DesktopSdkBackend>();
    std::stringstream text;
    text << in.rdbuf();
    return FromScenarioText(text.str(), path);
}

std::unique_ptr<DesktopSdkBackend> DesktopSdkBackend::FromPackage(
    const std::string& packageDataPath) {
    const std::string path = packageDataPath + "/" + kScenarioFile;
    // In a folder the scenario is read as an ordinary file; for an archive the joined path serves
    // just as a label in the log.
    if (!PackageArchive::IsArchive(packageDataPath)) return FromFile(path);
    std::string error;
    auto bytes = PackageArchive::ReadAll(packageDataPath, kScenarioFile, &error);
    if (!bytes) {
        // No bytes and no error text leads quietly to the defaults; an error text is logged first.
        if (!error.empty()) Log::Error("sdk: ignoring " + path + ": " + error);
        return std::make_unique<DesktopSdkBackend>();
    }
    return FromScenarioText(std::string(bytes->begin(), bytes->end()), path);
}

// The isDefault flag tells facades such as QSAccount to build their own default and leave
// answer.value unread.
DesktopSdkBackend::Scripted DesktopSdkBackend::DefaultAnswer(const std::string& request) {
    Scripted s;
    // Each facade gives its documented default value; the splash ends at once.
    s.answer.isDefault = true;
    if (request == "QSLottieSplash.showLottieSplash") s.answer.value = "SplashSuccess";
    return s;
}

const DesktopSdkBackend::Scripted* DesktopSdkBackend::Next(const std::string& request) {
    auto it = m_script.find(request);
    if (it == m_script.end()) return nullptr;
    size_t& used = m_used[request];
    // The count keeps rising past the end while the index is clamped: with two answers, calls 1, 2
    // and 3 use indexes 0, 1 and 1. The pointer refers into m_script, so the table must not change
    // while it is in use.
    const Scripted* s = &it->second[std::min(used, it->second.size() - 1)];
    ++used;
    return s;
}

void DesktopSdkBackend::Request(const std::string& request, const nlohmann::json& args,
                                SdkReply reply) {
    m_calls.push_back(request);
    const Scripted* scripted = Next(request);
    Scripted s = scripted ? *scripted : DefaultAnswer(request);
    Sdk::Deliver(std::move(reply), s.answer, s.delayFrames, s.delaySeconds);
    // Events come after the answer: their delays add to its own.
    int frames = std::max(1, s.delayFrames);
    // An answer after 2 frames and 0.5 s with an event of 3 frames and 1 s raises the event after
    // 5 frames and 1.5 s. An answer delay of 0 frames still counts as 1 here.
    for (const Event& e : s.events)
        Sdk::RaiseEvent(e.name, e.value, frames + e.delayFrames, s.delaySeconds + e.delaySeconds);
}

nlohmann::json DesktopSdkBackend::Query(const std::string& request, const nlohmann::json&) {
    m_calls.push_back(request);
    const Scripted* s = Next(request);
    // Query is synchronous: delays and events of the scripted answer have no effect, and
    // DefaultAnswer is not consulted.
    if (!s || !s->answer.ok) return nullptr;
    return s->answer.value;
}

}  // namespace rk::engine
