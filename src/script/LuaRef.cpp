/*
 * Keeps Lua values alive from C++ through registry slots, each owned by a shared Holder. FromStack
 * fills a slot, Push reads it back, and the last copy's destructor frees it. The Holder has only a
 * weak link to EnvCore, so references may outlive the state and then turn dead.
 */
#include "script/LuaRef.h"

#include <lua.hpp>

#include "script/EnvCore.h"

namespace rk::script {

struct LuaRef::Holder {
    std::weak_ptr<EnvCore> env;
    int ref = LUA_NOREF;
    int type = LUA_TNIL;
    ~Holder();
};

void EnvCore::ReleasePending() {
    std::vector<int> refs;
    {
        // The list is swapped out under the lock, so other threads wait only for the swap and not
        // for the unref loop.
        std::lock_guard lock(pendingMutex);
        refs.swap(pendingUnrefs);
    }
    if (!L) return;
    for (int r : refs) luaL_unref(L, LUA_REGISTRYINDEX, r);
}

void EnvCore::Close() {
    if (!L) return;
    // A state with a call still running cannot be closed under it; closePending makes State()
    // return null meanwhile.
    if (callDepth > 0) {
        closePending = true;
        return;
    }
    closePending = false;
    ReleasePending();
    lua_State* state = L;
    {
        std::lock_guard lock(pendingMutex);
        L = nullptr;  // references dropped from now on find the state gone
    }
    loaders.clear();
    lua_close(state);
}

LuaRef LuaRef::FromStack(lua_State* L, int index) {
    LuaRef r;
    EnvCore* core = EnvCore::From(L);
    auto holder = std::make_shared<Holder>();
    holder->type = lua_type(L, index);
    lua_pushvalue(L, index);
    // luaL_ref pops the copy made above, which leaves the caller's stack as it was.
    holder->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // The core is owned by its LuaEnv through a shared_ptr whose control block we reach through
    // the environment's self reference.
    holder->env = core->weak_from_this();
    r.m_holder = std::move(holder);
    return r;
}

LuaRef::Holder::~Holder() {
    auto core = env.lock();
    if (!core || ref == LUA_NOREF || ref == LUA_REFNIL) return;
    if (core->OnMainThread()) {
        // L is already null while lua_close runs, so holders destroyed by finalizers skip the
        // unref.
        if (core->L) luaL_unref(core->L, LUA_REGISTRYINDEX, ref);
    } else {
        std::lock_guard lock(core->pendingMutex);
        core->pendingUnrefs.push_back(ref);
    }
}

bool LuaRef::IsAlive() const {
    if (!m_holder) return false;
    auto core = m_holder->env.lock();
    return core && core->L;
}

bool LuaRef::Push(lua_State* L) const {
    if (!IsAlive()) {
        lua_pushnil(L);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_holder->ref);
    return true;
}

lua_State* LuaRef::State() const {
    if (!m_holder) return nullptr;
    auto core = m_holder->env.lock();
    // A state that is closing takes no new calls.
    return core && !core->closePending ? core->L : nullptr;
}

int LuaRef::Type() const {
    return IsAlive() ? m_holder->type : LUA_TNONE;
}

}  // namespace rk::script
