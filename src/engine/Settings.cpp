/*
 * Loads the package's JSON settings into one process-wide text map and answers lookups from it,
 * with environment variables taking precedence. Load empties the map first, so after a failed load
 * there are no settings rather than the previous ones. Values become text on the way in, so Get
 * needs no type handling. The environment is read at each Get, not at load.
 */
#include "engine/Settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/JsonInput.h"
#include "engine/Log.h"
#include "engine/PackageArchive.h"

namespace rk::engine {

namespace {
std::map<std::string, std::string>& Values() {
    static std::map<std::string, std::string> values;
    return values;
}
}  // namespace

void Settings::Clear() {
    Values().clear();
}

void Settings::Load(const std::string& packageDataPath) {
    Clear();
    // For an archive this path is used only in log messages; the entry itself is read by name.
    std::string path = packageDataPath + "/reelkit.json";
    std::string text;
    if (PackageArchive::IsArchive(packageDataPath)) {
        std::string error;
        auto bytes = PackageArchive::ReadAll(packageDataPath, "reelkit.json", &error);
        if (!bytes) {
            // No bytes and no error text counts as having no settings, so nothing is logged.
            if (!error.empty()) Log::Error("settings file " + path + ": " + error);
            return;
        }
        text.assign(bytes->begin(), bytes->end());
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) return;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string why;
    std::optional<nlohmann::json> doc = ParseOutsideJson(text, &why);
    if (!doc || !doc->is_object()) {
        Log::Error("settings file " + path + " is not a JSON object" +
                   (why.empty() ? std::string() : " (" + why + ")") + "; its settings are ignored");
        return;
    }
    for (auto& [key, value] : doc->items()) {
        if (value.is_string())
            Values()[key] = value.get<std::string>();
        else if (value.is_boolean())
            Values()[key] = value.get<bool>() ? "true" : "false";
        else if (value.is_number_integer())
            Values()[key] = std::to_string(value.get<long long>());
        else if (value.is_number())
            Values()[key] = value.dump();
        else
            Log::Error("setting '" + key + "' in " + path +
                       " is not a text, number or boolean; ignored");
    }
}

std::string Settings::EnvName(const std::string& key) {
    std::string name = "REELKIT_";
    // The casts matter: the character functions are undefined for negative char values. Different
    // keys can share a variable: "a.b" and "a-b" both give REELKIT_A_B.
    for (char c : key)
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                    : '_';
    return name;
}

std::optional<std::string> Settings::Get(const std::string& key) {
    // A variable set to empty text still counts as set and hides the file's value.
    if (const char* env = std::getenv(EnvName(key).c_str())) return std::string(env);
    auto it = Values().find(key);
    if (it == Values().end()) return std::nullopt;
    return it->second;
}

}  // namespace rk::engine
