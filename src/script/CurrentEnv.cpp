/*
 * Keeps the published environment as one borrowed pointer, overwritten by each publish.
 */
#include "script/CurrentEnv.h"

namespace rk {

namespace {
script::LuaEnv* g_current = nullptr;
}

script::LuaEnv* CurrentScriptEnv() {
    return g_current;
}

void PublishScriptEnv(script::LuaEnv* env) {
    g_current = env;
}

}  // namespace rk
