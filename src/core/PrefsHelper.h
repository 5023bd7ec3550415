#pragma once
// A map of text pairs kept in one stored setting ("car") as one JSON object. A component: it
// loads when it starts and saves when the app quits; main thread only. The stored settings
// (engine::Prefs) must be open for loading and saving to reach the disk.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Component.h"

namespace rk {

class PrefsHelper : public engine::Component {
    RK_COMPONENT(PrefsHelper)

    static constexpr std::string_view Key = "car";

    // The stored value for key, or defaultValue when the map has none; absent for an absent key.
    std::optional<std::string> GetData(const std::optional<std::string>& key,
                                       const std::optional<std::string>& defaultValue) const;
    // Sets the pair (an absent key does nothing); saves at once when isSave.
    void SetData(const std::optional<std::string>& key, const std::string& value, bool isSave);
    // With a non-empty map: writes it as one JSON object under "car" and flushes the stored
    // settings. An empty map writes nothing.
    void Save();
    // Replaces the map with the stored one; a text that is not a JSON object of text members
    // leaves the map empty (error logged).
    void Load();

    // Sorted by key, so the stored text is the same for the same pairs.
    std::map<std::string, std::string> baseData;

protected:
    void Start() override { Load(); }
    void OnApplicationQuit() override { Save(); }
};

// Makes PrefsHelper known by type name (GetOrAddComponent, AddComponent("PrefsHelper")).
void RegisterPrefsHelperType();

}  // namespace rk
