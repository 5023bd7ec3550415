/*
 * Owns a Lua state through a shared EnvCore and runs script code in it. The constructor links the
 * state to its core first, because Searcher and the call scopes find the core through the
 * lua_State, then adds the print and module hooks and installs the registered classes. Code enters
 * through DoString, and a require inside it reaches the loaders through Searcher. Tick is the
 * regular upkeep, and Dispose ends the state.
 */
#include "script/LuaEnv.h"

#include "engine/Log.h"

namespace rk::script {

LuaEnv::LuaEnv(const Registry& registry) : m_core(std::make_shared<EnvCore>()) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::runtime_error("cannot create a Lua state (out of memory)");
    m_core->L = L;
    m_core->mainThread = std::this_thread::get_id();
    *static_cast<EnvCore**>(lua_getextraspace(L)) = m_core.get();
    luaL_openlibs(L);

    StackGuard guard(L);
    lua_pushcfunction(L, &LuaEnv::Print);
    lua_setglobal(L, "print");

    // Our searcher goes right after the preload one, ahead of Lua's file searchers.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    lua_Integer n = luaL_len(L, -1);
    // Walks down from the end so no entry is overwritten before it is moved: with four searchers,
    // 4, 3 and 2 go to 5, 4 and 3, leaving slot 2 free.
    for (lua_Integer i = n; i >= 2; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushcfunction(L, &LuaEnv::Searcher);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);

    registry.Install(L);
}

LuaEnv::~LuaEnv() {
    Dispose();
}

void LuaEnv::DoString(std::string_view code, std::string_view chunkName) {
    lua_State* L = State();
    if (!L) return;
    // Declared before the stack guard so it is destroyed after it: a close requested by the script
    // then happens once the guard is done with the state.
    CallScope scope(L);
    StackGuard guard(L);
    int handler = PushErrorHandler(L);
    std::string name(chunkName);
    int rc = luaL_loadbuffer(L, code.data(), code.size(), name.c_str());
    if (rc == LUA_OK) rc = lua_pcall(L, 0, 0, handler);
    if (rc != LUA_OK) {
        // The error is copied out before lua_settop drops it together with the handler.
        ScriptError err = ErrorAt(L, -1);
        lua_settop(L, handler - 1);
        throw err;
    }
    lua_settop(L, handler - 1);
}

bool LuaEnv::SafeDoString(std::string_view code, std::string_view chunkName,
                          std::string_view label) {
    return RunGuarded(label, [&] { DoString(code, chunkName); });
}

void LuaEnv::AddLoader(Loader loader) {
    if (m_core) m_core->loaders.push_back(std::move(loader));
}

int LuaEnv::Searcher(lua_State* L) {
    EnvCore* core = EnvCore::From(L);
    {
        std::string err;
        bool found = false;
        try {
            std::string name = luaL_checkstring(L, 1);
            for (auto& loader : core->loaders) {
                // Each loader gets a fresh copy of the name, which it may rewrite; the rewritten
                // name is used for the chunk and in error texts.
                std::string asked = name;
                std::optional<std::string> bytes = loader(asked);
                if (!bytes) continue;
                std::string chunk = "@" + asked;
                if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunk.c_str()) != LUA_OK) {
                    err = "error loading module '" + asked + "':\n\t" + lua_tostring(L, -1);
                    lua_pop(L, 1);
                } else {
                    lua_pushlstring(L, asked.data(), asked.size());
                    found = true;
                }
                // The first loader to return bytes decides, even when they do not compile; later
                // loaders are not asked.
                break;
            }
            if (!found && err.empty()) {
                std::string msg = "no custom loader has '" + name + "'";
                lua_pushlstring(L, msg.data(), msg.size());
                // A single string tells require that this searcher found nothing, so it goes on to
                // the next one and keeps the text for its final error.
                return 1;
            }
        } catch (const std::exception& e) {
            err = std::string("module loader failed: ") + e.what();
        }
        // The two results are the compiled chunk and the name, which require passes to the chunk
        // as its second argument.
        if (found) return 2;
        lua_pushlstring(L, err.data(), err.size());
    }
    // lua_error does not return, so it stands outside the block, after the C++ strings there have
    // been destroyed.
    return lua_error(L);
}

int LuaEnv::Print(lua_State* L) {
    int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&b, '\t');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    engine::Log::Info(std::string_view(s, len));
    lua_pop(L, 1);
    return 0;
}

void LuaEnv::Tick() {
    lua_State* L = State();
    if (!L) return;
    m_core->ReleasePending();
    lua_gc(L, LUA_GCSTEP, 0);
}

void LuaEnv::FullGc() {
    if (lua_State* L = State()) {
        m_core->ReleasePending();
        lua_gc(L, LUA_GCCOLLECT);
    }
}

void LuaEnv::GcRestart() {
    if (lua_State* L = State()) lua_gc(L, LUA_GCRESTART);
}

size_t LuaEnv::MemoryInUseBytes() const {
    lua_State* L = State();
    if (!L) return 0;
    // Lua reports whole kilobytes and the remainder separately: 2 and 100 give 2148 bytes.
    return static_cast<size_t>(lua_gc(L, LUA_GCCOUNT)) * 1024 +
           static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB));
}

// Leaves exactly one value on the stack, whatever the result. For "a.b" it replaces the globals
// table with a, then a with b; if a is not a table, it leaves nil and returns false. A final value
// of false still counts as found.
bool LuaEnv::PushPath(std::string_view path) const {
    lua_State* L = State();
    lua_pushglobaltable(L);
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        std::string part(path.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return false;
        }
        lua_getfield(L, -1, part.c_str());
        lua_remove(L, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return !lua_isnil(L, -1);
}

// If a call into Lua is running, the state is closed only when the outermost one returns.
void LuaEnv::Dispose() {
    if (m_core) m_core->Close();
}

}  // namespace rk::script
