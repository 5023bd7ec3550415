/*
 * Converts tween ids and targets between the Lua stack and engine values. For both types, Is tests
 * a stack slot, while Get converts it and reports anything unusable through detail::Mismatch. Ids
 * travel both ways and keep their Lua type, but targets only travel inward.
 */
#pragma once
// How tween ids and tween targets cross into Lua. An id is an integer, a number or a string (nil:
// none); a target is any engine object handle (a dead one still names its object) or a plain
// object such as a material.
#include <lua.hpp>

#include <string>

#include "engine/tween/Tween.h"
#include "script/Traits.h"

namespace rk::script {

template <>
struct IsBuiltinClass<engine::TweenId> : std::true_type {};
template <>
struct IsBuiltinClass<engine::TweenTarget> : std::true_type {};

template <>
struct Traits<engine::TweenId> {
    static void Push(lua_State* L, const engine::TweenId& id) {
        // Integers and floats are pushed by separate calls so the Lua subtype survives: 7 comes
        // back as 7, not 7.0.
        if (id.IsInt())
            lua_pushinteger(L, static_cast<lua_Integer>(id.AsInt()));
        else if (id.IsNumber())
            lua_pushnumber(L, id.AsNumber());
        else if (id.IsString())
            lua_pushlstring(L, id.AsString().data(), id.AsString().size());
        else
            lua_pushnil(L);
    }
    static bool Is(lua_State* L, int i) {
        const int t = lua_type(L, i);
        return t == LUA_TNIL || t == LUA_TNONE || t == LUA_TNUMBER || t == LUA_TSTRING;
    }
    static engine::TweenId Get(lua_State* L, int i) {
        switch (lua_type(L, i)) {
            case LUA_TNONE:
            case LUA_TNIL:
                return {};
            case LUA_TNUMBER:
                // The test is on the Lua subtype, not the value: 3 gives an int64_t id, 3.0 a
                // double one.
                if (lua_isinteger(L, i)) return engine::TweenId(int64_t{lua_tointeger(L, i)});
                return engine::TweenId(static_cast<double>(lua_tonumber(L, i)));
            case LUA_TSTRING: {
                size_t n = 0;
                // The explicit length keeps strings with embedded zero bytes whole.
                const char* s = lua_tolstring(L, i, &n);
                return engine::TweenId(std::string(s, n));
            }
            default:
                detail::Mismatch(i, "tween id (integer, number or string)");
        }
    }
    static std::string LuaName() { return "integer|number|string|nil"; }
};

template <>
struct Traits<engine::TweenTarget> {
    static void Push(lua_State* L, const engine::TweenTarget&) { lua_pushnil(L); }
    // Accepts more than Get does: a plain object that does not cast to Material passes here and is
    // refused there.
    static bool Is(lua_State* L, int i) { return ToBox(L, i) != nullptr; }
    static engine::TweenTarget Get(lua_State* L, int i) {
        BoxHeader* h = ToBox(L, i);
        if (!h) detail::Mismatch(i, "tween target (an engine object or a material)");
        if (h->kind == ObjectKind::Handle) return engine::TweenTarget(h->id);
        // The slot's info is tested first so that CastTo is not handed a null class.
        if (auto* m = ClassSlot<engine::Material>::info
                          ? static_cast<engine::Material*>(
                                detail::CastTo(h, ClassSlot<engine::Material>::info))
                          : nullptr)
            return engine::TweenTarget(m);
        detail::Mismatch(i, "tween target (an engine object or a material)");
    }
    static std::string LuaName() { return "userdata"; }
};

}  // namespace rk::script
