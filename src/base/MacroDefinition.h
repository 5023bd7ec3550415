#pragma once
// The build's compile-time switches, readable at run time by code and scripts. Tests may pin a
// switch for their own duration with ScopedSwitch, so both sides of a switch are testable in one
// build; the app never does.
#include <optional>

#include "BuildSwitches.h"

namespace rk {

enum class BuildSwitch {
    ENGINE_ANDROID,
    ENGINE_IOS,
    ENGINE_EDITOR,
    DOWNLOAD_AB,
    RES_FROM_AB,
    LUA_FROM_AB,
    UseSDK,
    Count
};

class MacroDefinition {
public:
    static bool ENGINE_ANDROID() { return Get(BuildSwitch::ENGINE_ANDROID, build::kEngineAndroid); }
    static bool ENGINE_IOS() { return Get(BuildSwitch::ENGINE_IOS, build::kEngineIos); }
    static bool ENGINE_EDITOR() { return Get(BuildSwitch::ENGINE_EDITOR, build::kEngineEditor); }
    static bool DOWNLOAD_AB() { return Get(BuildSwitch::DOWNLOAD_AB, build::kDownloadAb); }
    static bool RES_FROM_AB() { return Get(BuildSwitch::RES_FROM_AB, build::kResFromAb); }
    static bool LUA_FROM_AB() { return Get(BuildSwitch::LUA_FROM_AB, build::kLuaFromAb); }
    static bool UseSDK() { return Get(BuildSwitch::UseSDK, build::kUseSdk); }

private:
    friend class ScopedSwitch;
    static bool Get(BuildSwitch s, bool built) {
        const auto& o = s_pinned[static_cast<int>(s)];
        return o ? *o : built;
    }
    static inline std::optional<bool> s_pinned[static_cast<int>(BuildSwitch::Count)];
};

// Test hook: pins one switch until destroyed.
class ScopedSwitch {
public:
    ScopedSwitch(BuildSwitch s, bool value) : m_switch(s), m_old(Slot()) { Slot() = value; }
    ~ScopedSwitch() { Slot() = m_old; }
    ScopedSwitch(const ScopedSwitch&) = delete;
    ScopedSwitch& operator=(const ScopedSwitch&) = delete;

private:
    std::optional<bool>& Slot() { return MacroDefinition::s_pinned[static_cast<int>(m_switch)]; }
    BuildSwitch m_switch;
    std::optional<bool> m_old;
};

}  // namespace rk
