/*
 * Keeps typed settings in one in-memory map and moves them to and from a JSON file. Open loads the
 * file through ParseFile, which throws Damaged on a broken shape; Open then has SetAside rename
 * the file and goes on with an empty store. Setters and deletes change only the map and the dirty
 * flag, and Save encodes the whole map and swaps it in through a temporary file. Text that is not
 * UTF-8 travels through EscapeBytes on the way out and UnescapeBytes on the way in. The state is
 * one unguarded static, so calls must not overlap between threads.
 */
#include "engine/Prefs.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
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
    // Set by changes to the map and cleared by a Save that went through; Close saves only when it
    // is set.
    bool dirty = false;
    // Set when a damaged file could not be moved aside: saving would destroy its bytes.
    bool saveBlocked = false;
};

State& S() {
    static State state;
    return state;
}

// Thrown by ParseValue and ParseFile and caught in Open, where the reason ends up in the log.
struct Damaged {
    std::string reason;
};

// The length of the well-formed UTF-8 sequence at `i` (surrogates, overlong forms and code
// points past U+10FFFF are not), or 0.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    // The allowed range of the second byte. It is narrower after four lead bytes; later bytes may
    // use the full 80 to BF.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would be a
        // surrogate.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
        // U+10FFFF.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not well formed. The subtraction cannot wrap,
    // as callers pass an `i` below the size.
    if (s.size() - i < n) return 0;
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

// An empty text counts as UTF-8.
bool IsUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8SequenceAt(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Any bytes as UTF-8 text: a backslash doubled, \xNN (two hex digits) for each byte that is not
// part of a UTF-8 sequence.
std::string EscapeBytes(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // The three bytes 'a', FF and a backslash come out as a\xff\\, seven characters.
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8SequenceAt(s, i);
        if (n == 0) {
            // Steps over one byte only, so a good sequence right after a bad byte is kept as it
            // is.
            const auto u = static_cast<unsigned char>(s[i++]);
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
            continue;
        }
        if (s[i] == '\\') out += '\\';
        out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

// Undoes EscapeBytes; a lone backslash or an unknown escape gives nullopt. It also takes
// upper-case digits and escapes of ordinary bytes (\x41 is 'A'), so two different escaped texts
// can mean the same bytes.
std::optional<std::string> UnescapeBytes(std::string_view s) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
        } else if (i + 1 < s.size() && s[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (i + 3 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) >= 0 &&
                   hex(s[i + 3]) >= 0) {
            // For \xff this is 15 * 16 + 15 = 255.
            out += static_cast<char>(hex(s[i + 2]) * 16 + hex(s[i + 3]));
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Turns one {"t", "v"} object into a value or throws Damaged. `key` serves only the messages.
Value ParseValue(const std::string& key, const Json& entry) {
    // The order matters: operator[] on a const Json needs the member to exist, so contains is
    // asked first.
    if (!entry.is_object() || !entry.contains("t") || !entry.contains("v") ||
        !entry["t"].is_string())
        throw Damaged{"value \"" + key + "\" is not {\"t\":..,\"v\":..}"};
    const auto& type = entry["t"].get_ref<const std::string&>();
    const Json& v = entry["v"];
    if (type == "int") {
        // A number written with a fraction, such as 5.0, is not an integer to the parser and is
        // refused.
        if (v.is_number_integer()) {
            // The parser holds non-negative integers as unsigned, so the two kinds are checked
            // apart. 3000000000 exceeds 2147483647 and falls through to the throw below instead of
            // wrapping to a negative value.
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
        // Takes integers too, so a hand-written "v": 1 is a good float.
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

// Builds the map in a local and throws at the first fault, so a damaged file never yields part of
// its values.
std::map<std::string, Value> ParseFile(const std::string& text) {
    std::string why;
    std::optional<Json> parsed = ParseOutsideJson<Json>(text, &why);
    if (!parsed) throw Damaged{"not JSON (" + why + ")"};
    Json& doc = *parsed;
    if (!doc.is_object()) throw Damaged{"not a JSON object"};
    // On a non-const Json operator[] would insert a missing member as null, so contains comes
    // first; the type test keeps get from throwing an exception of another type.
    if (!doc.contains("version") || !doc["version"].is_number_integer() ||
        doc["version"].get<int64_t>() != kFormatVersion)
        throw Damaged{"missing or unknown \"version\""};
    if (!doc.contains("values") || !doc["values"].is_object())
        throw Damaged{"missing \"values\" object"};
    std::map<std::string, Value> values;
    for (const auto& [key, entry] : doc["values"].items()) values[key] = ParseValue(key, entry);
    if (!doc.contains("escaped")) return values;
    if (!doc["escaped"].is_array()) throw Damaged{"\"escaped\" is not an array"};
    for (const Json& entry : doc["escaped"]) {
        if (!entry.is_object() || !entry.contains("k") || !entry["k"].is_string())
            throw Damaged{"an escaped entry has no text \"k\""};
        // Messages show the key in its escaped form, which keeps them readable whatever bytes it
        // stands for.
        const std::string& shownKey = entry["k"].get_ref<const std::string&>();
        std::optional<std::string> key = UnescapeBytes(shownKey);
        if (!key) throw Damaged{"escaped key \"" + shownKey + "\" has a bad escape"};
        Value value = ParseValue(shownKey, entry);
        // Only text values are escaped; numbers are in this list just because of their key.
        if (auto* text = std::get_if<std::string>(&value)) {
            std::optional<std::string> bytes = UnescapeBytes(*text);
            if (!bytes) throw Damaged{"escaped value \"" + shownKey + "\" has a bad escape"};
            value = std::move(*bytes);
        }
        // emplace does not overwrite, so an escaped key that decodes to one already read, from
        // either list, is reported instead of silently winning.
        if (!values.emplace(std::move(*key), std::move(value)).second)
            throw Damaged{"key \"" + shownKey + "\" is stored twice"};
    }
    return values;
}

Json ToJson(const Value& value) {
    struct Visitor {
        Json operator()(int32_t i) const { return {{"t", "int"}, {"v", i}}; }
        Json operator()(float f) const {
            // The library dumps a non-finite number as null, which ParseValue would refuse, so
            // these go out as the texts it knows.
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
    // symlink_status does not follow links, so a dangling link also counts as a taken name.
    for (int n = 1; fs::exists(fs::symlink_status(candidate, ec)); ++n)
        candidate = file.string() + ".damaged." + std::to_string(n);
    return candidate;
}

// Gets the damaged file out of the way of the next Save. If the rename fails, saveBlocked makes
// Save refuse until the state is reset by Close.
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

// Writes the whole file; "" on success, else the system's reason.
std::string WriteWhole(const fs::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::strerror(errno);
    std::string error;
    // Keeps the first failure only, as later ones may just follow from it. A failure that left
    // errno at 0 is reported as EIO, so the result cannot read as success.
    auto check = [&](bool ok) {
        if (!ok && error.empty()) error = std::strerror(errno ? errno : EIO);
    };
    errno = 0;
    check(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    check(std::fflush(f) == 0);
    // The rename below is only a safe swap if the new bytes are on disk first.
    check(::fsync(::fileno(f)) == 0);
    // Runs whatever failed before, so the handle is released; closing can report a write error
    // too.
    check(std::fclose(f) == 0);
    std::error_code ec;
    // Does not leave a half-written file behind.
    if (!error.empty()) fs::remove(path, ec);
    return error;
}

}  // namespace

void Prefs::Open(const std::string& folder) {
    // Comes first because unsaved changes belong to the old folder, whose path is replaced below.
    Close();
    State& s = S();
    s.folder = folder;
    s.filePath = (fs::path(folder) / kFileName).string();
    // Set before loading, so a missing or damaged file still leaves an open, empty store that can
    // be saved.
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
    // Must run before the reset, which clears the values and path that Save needs. The reset
    // follows whether or not Save succeeded.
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
    // Replaces a value of any type under this key; the key's type is that of the last setter.
    S().values[key] = value;
    S().dirty = true;
}

int32_t Prefs::GetInt(const std::string& key, int32_t defaultValue) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return defaultValue;
    // get_if gives null for another type: a stored float 2.0 is not converted but yields the
    // default.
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
    // True for a value of any type, so a getter of another type may still return its default.
    return S().values.contains(key);
}

void Prefs::DeleteKey(const std::string& key) {
    // Deleting an absent key changes nothing and so causes no write on Close.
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
    // JSON texts are UTF-8: an entry whose key or text value is not goes, escaped, to a list of
    // its own, so every byte a script stored reads back.
    Json values = Json::object();
    Json escaped = Json::array();
    for (const auto& [key, value] : s.values) {
        const auto* text = std::get_if<std::string>(&value);
        // A number under a key that is not UTF-8 is escaped as well, since the key is JSON text
        // too.
        if (IsUtf8(key) && (!text || IsUtf8(*text))) {
            // Entries here keep single backslashes as they are; ParseFile unescapes only the other
            // list.
            values[key] = ToJson(value);
            continue;
        }
        Json entry = text ? ToJson(Value(EscapeBytes(*text))) : ToJson(value);
        // A key of the bytes c, a, f, E9 is kept as caf\xe9, because E9 would need two more bytes
        // to form a sequence.
        entry["k"] = EscapeBytes(key);
        escaped.push_back(std::move(entry));
    }
    Json doc = {{"version", kFormatVersion}, {"values", std::move(values)}};
    // Written only when needed, and ParseFile treats its absence as an empty list.
    if (!escaped.empty()) doc["escaped"] = std::move(escaped);
    std::string bytes;
    try {
        // Strict makes dump throw on text that is not UTF-8 rather than replace bytes. Nothing on
        // disk has been touched yet.
        bytes = doc.dump(1, '\t', false, Json::error_handler_t::strict) + "\n";
    } catch (const Json::exception& e) {
        Log::Error("Prefs: cannot encode the settings: " + std::string(e.what()));
        return false;
    }

    std::error_code ec;
    // A failure here is not looked at; it shows when the temporary file cannot be opened.
    fs::create_directories(s.folder, ec);
    // Beside the target, because a rename can replace a file in one step only within one file
    // system.
    fs::path temp = s.filePath + ".tmp";
    if (std::string why = WriteWhole(temp, bytes); !why.empty()) {
        Log::Error("Prefs: cannot write " + temp.string() + ": " + why);
        return false;
    }
    fs::rename(temp, s.filePath, ec);
    if (ec) {
        fs::remove(temp, ec);
        Log::Error("Prefs: cannot replace " + s.filePath + ": " + ec.message());
        return false;
    }
    // Cleared only once the new file is in place, so after a failed Save the changes still count
    // as unsaved.
    s.dirty = false;
    return true;
}

}  // namespace rk::engine
