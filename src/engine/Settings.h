#pragma once
// Run-time settings: "reelkit.json" in the package data folder (one JSON object of texts, numbers
// and booleans), each overridable by an environment variable REELKIT_<KEY> (the key in upper case,
// every character other than a letter or digit turned into "_": "logLevel" -> REELKIT_LOGLEVEL).
// Secrets such as key texts live here, never in the code. Main thread; loaded once at start-up.
#include <optional>
#include <string>

namespace rk::engine {

class Settings {
public:
    // Reads <packageDataPath>/reelkit.json (the entry "reelkit.json" when the package data folder
    // is a zip archive). A missing file means no settings; a damaged one is reported at error
    // level and ignored (the package folder is read-only: nothing is moved).
    static void Load(const std::string& packageDataPath);
    static void Clear();

    // The environment variable if set, else the file's value (numbers and booleans as text).
    static std::optional<std::string> Get(const std::string& key);
    static std::string Get(const std::string& key, const std::string& fallback) {
        return Get(key).value_or(fallback);
    }
    static std::string EnvName(const std::string& key);
};

}  // namespace rk::engine
