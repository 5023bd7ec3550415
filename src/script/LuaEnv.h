#pragma once
// The one script environment: a Lua 5.4 state with the registered classes installed, custom
// module loaders, guarded and unguarded chunk runs, collector control and typed access to global
// functions. Main thread only; references into it die safely with it.
#include <lua.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/CallbackLua.h"
#include "script/EnvCore.h"
#include "script/Registry.h"

namespace rk::script {

class LuaEnv {
public:
    explicit LuaEnv(const Registry& registry = Registry::Global());
    ~LuaEnv();
    LuaEnv(const LuaEnv&) = delete;
    LuaEnv& operator=(const LuaEnv&) = delete;

    // Null once disposed, and while a dispose waits for the running call to return.
    lua_State* State() const { return m_core && !m_core->closePending ? m_core->L : nullptr; }
    bool IsDisposed() const { return State() == nullptr; }

    // Runs a text chunk under a chunk name; a compile or run failure throws ScriptError.
    void DoString(std::string_view code, std::string_view chunkName = "chunk");
    // The same, guarded: a failure is logged as "label : message\n traceback" and gives false.
    bool SafeDoString(std::string_view code, std::string_view chunkName = "chunk",
                      std::string_view label = "LuaException");

    // A module loader: receives the module name by reference (it may change it; the new name
    // becomes the chunk name) and returns the module's bytes, or nothing to let the next loader
    // be asked. Loaders added here are asked in order, before Lua's own searchers.
    using Loader = std::function<std::optional<std::string>(std::string& moduleName)>;
    void AddLoader(Loader loader);

    // The periodic maintenance step: releases references dropped on other threads and runs one
    // incremental collector step.
    void Tick();
    void FullGc();
    void GcRestart();
    size_t MemoryInUseBytes() const;
    int MemoryInUseKb() const { return static_cast<int>(MemoryInUseBytes() / 1024); }

    // A global function (dotted paths such as "AppMain.Start" walk tables) as a typed callback;
    // empty when absent or not a function.
    template <class Sig>
    Callback<Sig> GetFunction(std::string_view path) const {
        lua_State* L = State();
        if (!L) return {};
        StackGuard guard(L);
        if (!PushPath(path) || lua_type(L, -1) != LUA_TFUNCTION) {
            lua_pop(L, 1);
            return {};
        }
        auto ref = LuaRef::FromStack(L, -1);
        lua_pop(L, 1);
        return LuaCallback<Sig>(std::move(ref));
    }
    // Pushes the value at a dotted global path (nil when absent); true when found.
    bool PushPath(std::string_view path) const;

    // Closes the state. References and callbacks into it go dead; calling them does nothing.
    void Dispose();

private:
    static int Searcher(lua_State* L);
    static int Print(lua_State* L);

    std::shared_ptr<EnvCore> m_core;
};

}  // namespace rk::script
