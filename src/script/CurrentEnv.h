#pragma once
// The script environment of the running app, as the script host publishes it: units below the
// host (log forwarding, memory figures, asset callbacks) reach the environment through this
// instead of through the host. Main thread only.
namespace rk {

namespace script {
class LuaEnv;
}

// The published environment, or null.
script::LuaEnv* CurrentScriptEnv();
// The host publishes its environment when it makes one and null when it lets it go.
void PublishScriptEnv(script::LuaEnv* env);

}  // namespace rk
