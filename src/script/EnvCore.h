#pragma once
// Shared state of one script environment, reachable from its lua_State through the state's extra
// space. References to Lua values hold it weakly, so they outlive a disposed environment safely.
#include <lua.hpp>

#include <memory>
#include <mutex>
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

    static EnvCore* From(lua_State* L) { return *static_cast<EnvCore**>(lua_getextraspace(L)); }
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread; }
    void ReleasePending();
};

}  // namespace rk::script
