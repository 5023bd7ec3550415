#pragma once
// The build's compile-time switches, readable at run time by code and scripts.
#include "BuildSwitches.h"

namespace rk {

class MacroDefinition {
public:
    static bool ENGINE_ANDROID() { return build::kEngineAndroid; }
    static bool ENGINE_IOS() { return build::kEngineIos; }
    static bool ENGINE_EDITOR() { return build::kEngineEditor; }
    static bool DOWNLOAD_AB() { return build::kDownloadAb; }
    static bool RES_FROM_AB() { return build::kResFromAb; }
    static bool LUA_FROM_AB() { return build::kLuaFromAb; }
    static bool UseSDK() { return build::kUseSdk; }
};

}  // namespace rk
