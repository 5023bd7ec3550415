/*
 * Copies three settings into the shared key texts; a missing setting replaces any earlier value
 * with an empty text.
 */
#include "base/KeyTexts.h"

#include "engine/Log.h"
#include "engine/Settings.h"

namespace rk {

void KeyTexts::Load() {
    script = engine::Settings::Get("scriptKey", "");
    spine = engine::Settings::Get("spineKey", "");
    zipPassword = engine::Settings::Get("zipPassword", "");
    // An empty spine or zipPassword text passes without a warning.
    if (script.empty())
        engine::Log::Warning(
            "the \"scriptKey\" setting is missing (reelkit.json or REELKIT_SCRIPTKEY): script "
            "packages cannot be read");
}

}  // namespace rk
