#pragma once
// Stored settings: int32, float and text values under string keys, kept in "<folder>/prefs.json".
// All static, main thread only. Nothing is written until Save (or Close with unsaved changes).
//
// File format (UTF-8 JSON, keys sorted):
//   {"version": 1,
//    "values": {"coins": {"t": "int", "v": 5},
//               "volume": {"t": "float", "v": 0.5},
//               "name": {"t": "string", "v": "abc"}}}
// "int" values are JSON integers in the int32 range. "float" values are JSON numbers, or the texts
// "nan", "inf", "-inf" (JSON has no such numbers). An entry whose key or text value is not UTF-8
// is stored instead in the list "escaped" beside "values", as {"k": key, "t": .., "v": ..} with
// the key and a text value escaped (a backslash doubled, \xNN for each byte outside a UTF-8
// sequence), so any bytes read back as stored; files without it read as before. Other top-level
// members are ignored.
// A file that is not JSON or breaks this shape is damaged: it is renamed aside to
// "prefs.json.damaged" (or ".damaged.1", ".2", ... so an earlier kept copy is never overwritten),
// reported with Log::Error, and the store starts empty.
#include <cstdint>
#include <string>

namespace rk::engine {

class Prefs {
public:
    // Closes any open store (saving it if changed), then loads "<folder>/prefs.json" if present.
    static void Open(const std::string& folder);
    // Saves if there are unsaved changes, then forgets every value and the folder.
    static void Close();
    static bool IsOpen();
    static const std::string& FilePath();  // empty when not open

    static void SetInt(const std::string& key, int32_t value);
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    // Getters of a key stored with another type return the default.

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Writes a temporary file in the same folder and renames it over prefs.json, so a crash
    // mid-write leaves the previous file whole. False (and logged) when not open or on failure.
    static bool Save();
};

}  // namespace rk::engine
