/*
 * Keeps text pairs in memory and moves them to and from a single JSON string in the stored
 * settings. GetData and a SetData without isSave touch only the map. Load replaces whatever the
 * map held, so pairs set earlier and not saved are lost.
 */
#include "core/PrefsHelper.h"

#include <nlohmann/json.hpp>

#include "engine/ComponentRegistry.h"
#include "engine/JsonInput.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

namespace rk {

std::optional<std::string> PrefsHelper::GetData(
    const std::optional<std::string>& key, const std::optional<std::string>& defaultValue) const {
    if (!key) return std::nullopt;
    auto it = baseData.find(*key);
    return it != baseData.end() ? std::optional<std::string>(it->second) : defaultValue;
}

void PrefsHelper::SetData(const std::optional<std::string>& key, const std::string& value,
                          bool isSave) {
    if (!key) return;
    baseData[*key] = value;
    if (isSave) Save();
}

void PrefsHelper::Save() {
    // After a failed Load the map is empty, so a Save with no pair set since leaves the unreadable
    // text in place.
    if (baseData.empty()) return;
    std::string text = nlohmann::json(baseData).dump();
    if (text.empty()) return;
    engine::Prefs::SetString(std::string(Key), text);
    engine::Prefs::Save();
}

void PrefsHelper::Load() {
    baseData.clear();
    std::string text = engine::Prefs::GetString(std::string(Key), "");
    if (text.empty()) return;
    std::string why;
    std::optional<nlohmann::json> doc = engine::ParseOutsideJson(text, &why);
    if (!doc || !doc->is_object()) {
        engine::Log::Error("PrefsHelper: the stored \"car\" text is not a JSON object" +
                           (why.empty() ? std::string() : " (" + why + ")") + "; starting empty");
        return;
    }
    // Filled aside and moved in only once every member has passed: {"a":"1","b":2} leaves baseData
    // empty, not holding just a.
    std::map<std::string, std::string> loaded;
    for (const auto& [k, v] : doc->items()) {
        if (!v.is_string()) {
            engine::Log::Error("PrefsHelper: stored \"car\" member '" + k +
                               "' is not a text; starting empty");
            return;
        }
        loaded.emplace(k, v.get<std::string>());
    }
    baseData = std::move(loaded);
}

void RegisterPrefsHelperType() {
    engine::RegisterComponentType<PrefsHelper>(PrefsHelper::kTypeName);
}

}  // namespace rk
