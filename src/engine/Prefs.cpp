#include "engine/Prefs.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <variant>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/JsonInput.h"
#include "engine/Log.h"

namespace rk::engine {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Value = std::variant<int32_t, float, std::string>;

constexpr const char* kFileName = "prefs.json";
constexpr int kFormatVersion = 1;

struct State {
    std::string folder;
    std::string filePath;
    std::map<std::string, Value> values;  // ordered, so saved files are stable
    bool open = false;
    bool dirty = false;
    // Set when a damaged file could not be moved aside: saving would destroy its bytes.
    bool saveBlocked = false;
};

State& S() {
    static State state;
    return state;
}

struct Damaged {
    std::string reason;
};

Value ParseValue(const std::string& key, const Json& entry) {
    if (!entry.is_object() || !entry.contains("t") || !entry.contains("v") ||
        !entry["t"].is_string())
        throw Damaged{"value \"" + key + "\" is not {\"t\":..,\"v\":..}"};
    const auto& type = entry["t"].get_ref<const std::string&>();
    const Json& v = entry["v"];
    if (type == "int") {
        if (v.is_number_integer()) {
            if (v.is_number_unsigned()) {
                auto u = v.get<uint64_t>();
                if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                    return static_cast<int32_t>(u);
            } else {
                auto i = v.get<int64_t>();
                if (i >= std::numeric_limits<int32_t>::min() &&
                    i <= std::numeric_limits<int32_t>::max())
                    return static_cast<int32_t>(i);
            }
        }
        throw Damaged{"value \"" + key + "\" is not an int32"};
    }
    if (type == "float") {
        if (v.is_number()) return static_cast<float>(v.get<double>());
        if (v.is_string()) {
            const auto& text = v.get_ref<const std::string&>();
            if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
            if (text == "inf") return std::numeric_limits<float>::infinity();
            if (text == "-inf") return -std::numeric_limits<float>::infinity();
        }
        throw Damaged{"value \"" + key + "\" is not a float"};
    }
    if (type == "string") {
        if (v.is_string()) return v.get<std::string>();
        throw Damaged{"value \"" + key + "\" is not a string"};
    }
    throw Damaged{"value \"" + key + "\" has unknown type \"" + type + "\""};
}

std::map<std::string, Value> ParseFile(const std::string& text) {
    std::string why;
    std::optional<Json> parsed = ParseOutsideJson<Json>(text, &why);
    if (!parsed) throw Damaged{"not JSON (" + why + ")"};
    Json& doc = *parsed;
    if (!doc.is_object()) throw Damaged{"not a JSON object"};
    if (!doc.contains("version") || !doc["version"].is_number_integer() ||
        doc["version"].get<int64_t>() != kFormatVersion)
        throw Damaged{"missing or unknown \"version\""};
    if (!doc.contains("values") || !doc["values"].is_object())
        throw Damaged{"missing \"values\" object"};
    std::map<std::string, Value> values;
    for (const auto& [key, entry] : doc["values"].items()) values[key] = ParseValue(key, entry);
    return values;
}

Json ToJson(const Value& value) {
    struct Visitor {
        Json operator()(int32_t i) const { return {{"t", "int"}, {"v", i}}; }
        Json operator()(float f) const {
            if (std::isnan(f)) return {{"t", "float"}, {"v", "nan"}};
            if (std::isinf(f)) return {{"t", "float"}, {"v", f > 0 ? "inf" : "-inf"}};
            // Through double so the float reads back bit-exact.
            return {{"t", "float"}, {"v", static_cast<double>(f)}};
        }
        Json operator()(const std::string& s) const { return {{"t", "string"}, {"v", s}}; }
    };
    return std::visit(Visitor{}, value);
}

// The first of "<file>.damaged", "<file>.damaged.1", ... that does not exist yet.
fs::path FreeDamagedPath(const fs::path& file) {
    fs::path candidate = file.string() + ".damaged";
    std::error_code ec;
    for (int n = 1; fs::exists(fs::symlink_status(candidate, ec)); ++n)
        candidate = file.string() + ".damaged." + std::to_string(n);
    return candidate;
}

void SetAside(const fs::path& file, const std::string& reason) {
    fs::path aside = FreeDamagedPath(file);
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        S().saveBlocked = true;
        Log::Error("Prefs: damaged settings file " + file.string() + " (" + reason +
                   ") could not be moved to " + aside.string() + ": " + ec.message() +
                   "; it is left in place and settings will not be saved");
        return;
    }
    Log::Error("Prefs: damaged settings file " + file.string() + " (" + reason + ") moved to " +
               aside.string() + "; starting with empty settings");
}

bool WriteWhole(const fs::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    // The rename below is only a safe swap if the new bytes are on disk first.
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (!ok) fs::remove(path, ec);
    return ok;
}

}  // namespace

void Prefs::Open(const std::string& folder) {
    Close();
    State& s = S();
    s.folder = folder;
    s.filePath = (fs::path(folder) / kFileName).string();
    s.open = true;

    std::error_code ec;
    if (!fs::exists(s.filePath, ec)) return;
    std::ifstream in(s.filePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        SetAside(s.filePath, "cannot be read");
        return;
    }
    try {
        s.values = ParseFile(text.str());
    } catch (const Damaged& d) {
        s.values.clear();
        SetAside(s.filePath, d.reason);
    }
}

void Prefs::Close() {
    State& s = S();
    if (s.open && s.dirty) Save();
    s = State{};
}

bool Prefs::IsOpen() {
    return S().open;
}
const std::string& Prefs::FilePath() {
    return S().filePath;
}

void Prefs::SetInt(const std::string& key, int32_t value) {
    S().values[key] = value;
    S().dirty = true;
}

int32_t Prefs::GetInt(const std::string& key, int32_t defaultValue) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return defaultValue;
    const auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : defaultValue;
}

void Prefs::SetFloat(const std::string& key, float value) {
    S().values[key] = value;
    S().dirty = true;
}

float Prefs::GetFloat(const std::string& key, float defaultValue) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return defaultValue;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    S().values[key] = value;
    S().dirty = true;
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return defaultValue;
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : defaultValue;
}

bool Prefs::HasKey(const std::string& key) {
    return S().values.contains(key);
}

void Prefs::DeleteKey(const std::string& key) {
    if (S().values.erase(key) > 0) S().dirty = true;
}

void Prefs::DeleteAll() {
    S().values.clear();
    S().dirty = true;
}

bool Prefs::Save() {
    State& s = S();
    if (!s.open) {
        Log::Error("Prefs: Save called with no settings folder open");
        return false;
    }
    if (s.saveBlocked) {
        Log::Error("Prefs: not saving over the damaged file " + s.filePath);
        return false;
    }
    Json values = Json::object();
    for (const auto& [key, value] : s.values) values[key] = ToJson(value);
    Json doc = {{"version", kFormatVersion}, {"values", std::move(values)}};
    // Invalid UTF-8 in a text is replaced rather than making the whole save fail.
    std::string bytes = doc.dump(1, '\t', false, Json::error_handler_t::replace) + "\n";

    std::error_code ec;
    fs::create_directories(s.folder, ec);
    fs::path temp = s.filePath + ".tmp";
    if (!WriteWhole(temp, bytes)) {
        Log::Error("Prefs: cannot write " + temp.string());
        return false;
    }
    fs::rename(temp, s.filePath, ec);
    if (ec) {
        fs::remove(temp, ec);
        Log::Error("Prefs: cannot replace " + s.filePath + ": " + ec.message());
        return false;
    }
    s.dirty = false;
    return true;
}

}  // namespace rk::engine
