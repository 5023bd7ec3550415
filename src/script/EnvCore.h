#pragma once
// Shared state of one script environment, reachable from its lua_State through the state's extra
// space. References to Lua values hold it weakly, so they outlive a disposed environment safely.
#include <lua.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rk::script {

class Registry;

struct EnvCore : std::enable_shared_from_this<EnvCore> {
    lua_State* L = nullptr;  // null once disposed
    const Registry* registry = nullptr;
    std::thread::id mainThread;
    int cacheRef = LUA_NOREF;        // weak-valued table: object key -> userdata
    int tracebackRef = LUA_NOREF;    // message handler used by every protected call
    std::vector<int> metatableRefs;  // per registered class, by ClassInfo::index
    int listMetatableRef = LUA_NOREF;
    int closureMetatableRef = LUA_NOREF;

    // References dropped on another thread are released on the main thread at the next Tick.
    std::mutex pendingMutex;
    std::vector<int> pendingUnrefs;

    // Module loaders (LuaEnv::AddLoader), kept here so a running require never needs the
    // LuaEnv object.
    std::vector<std::function<std::optional<std::string>(std::string&)>> loaders;

    // Calls from C++ into Lua now on the stack. Disposing while one runs (a script that tears
    // down its own host) only marks the state; it is closed when the outermost call returns.
    int callDepth = 0;
    bool closePending = false;

    static EnvCore* From(lua_State* L) { return *static_cast<EnvCore**>(lua_getextraspace(L)); }
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread; }
    void ReleasePending();
    // Closes the state now, or when the outermost call returns if one runs.
    void Close();
};

// Held around every call from C++ into Lua, outside the call's stack guard: keeps the shared
// state alive and performs a close asked for during the call.
class CallScope {
public:
    explicit CallScope(lua_State* L) : m_core(EnvCore::From(L)->shared_from_this()) {
        ++m_core->callDepth;
    }
    ~CallScope() {
        if (--m_core->callDepth == 0 && m_core->closePending) m_core->Close();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    std::shared_ptr<EnvCore> m_core;
};

}  // namespace rk::script
