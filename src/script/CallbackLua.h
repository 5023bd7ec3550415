#pragma once
// The Lua side of the callback family: calling a Lua function as a typed callback, and the
// conversions of callbacks to and from Lua values. Binding code only.
#include <lua.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "script/Callback.h"
#include "script/EnvCore.h"
#include "script/StackGuard.h"
#include "script/Traits.h"

namespace rk::script {

// Pushes the message handler every protected call uses; returns its stack index.
int PushErrorHandler(lua_State* L);
// Builds a ScriptError from the value the handler left at `index`.
ScriptError ErrorAt(lua_State* L, int index);
[[noreturn]] void ThrowOffMainThread();

// A protected call of a Lua function with typed arguments and result. A dead environment calls
// nothing; a Lua error or a result of the wrong type throws ScriptError.
template <class R, class... A>
R CallLuaFunction(const LuaRef& function, A... args) {
    lua_State* L = function.State();
    if (!L) return R();  // the environment is gone: nothing to call
    EnvCore* core = EnvCore::From(L);
    if (!core->OnMainThread()) ThrowOffMainThread();
    CallScope scope(L);
    StackGuard guard(L);
    int handler = PushErrorHandler(L);
    function.Push(L);
    (Traits<detail::Bare<A>>::Push(L, args), ...);
    constexpr int kResults = std::is_void_v<R> ? 0 : 1;
    if (lua_pcall(L, static_cast<int>(sizeof...(A)), kResults, handler) != LUA_OK) {
        ScriptError err = ErrorAt(L, -1);
        lua_settop(L, handler - 1);
        throw err;
    }
    if constexpr (std::is_void_v<R>) {
        lua_settop(L, handler - 1);
    } else {
        std::optional<R> out;
        std::string bad;
        try {
            out.emplace(Traits<detail::Bare<R>>::Get(L, -1));
        } catch (const ArgTypeError& e) {
            bad = std::string("callback returned ") + lua_typename(L, lua_type(L, -1)) + ", " +
                  e.expected + " expected";
        }
        lua_settop(L, handler - 1);
        if (!out) throw ScriptError(bad);
        return std::move(*out);
    }
}

template <class Sig>
struct LuaCallbackMaker;

template <class R, class... A>
struct LuaCallbackMaker<R(A...)> {
    static Callback<R(A...)> Make(LuaRef function) {
        auto call = [function](A... args) -> R {
            return CallLuaFunction<R, A...>(function, std::forward<A>(args)...);
        };
        return Callback<R(A...)>::FromLua(std::move(function), std::move(call));
    }
};

// The callback of a Lua function (the reference is kept for identity and for pushing back).
template <class Sig>
Callback<Sig> LuaCallback(LuaRef function) {
    return LuaCallbackMaker<Sig>::Make(std::move(function));
}

template <class Sig>
struct IsBuiltinClass<Callback<Sig>> : std::true_type {};

// C++ callables handed to scripts become Lua closures.
void PushNativeClosure(lua_State* L, std::function<int(lua_State*)> fn);

template <class R, class... A>
struct Traits<Callback<R(A...)>> {
    using C = Callback<R(A...)>;
    static void Push(lua_State* L, const C& c) {
        if (c.IsLua()) {
            c.LuaFunction().Push(L);
        } else if (c) {
            PushNativeClosure(L, [c](lua_State* S) -> int {
                auto call = [&]<size_t... I>(std::index_sequence<I...>) {
                    return c(Arg<A>::Get(S, static_cast<int>(I) + 1)...);
                };
                if constexpr (std::is_void_v<R>) {
                    call(std::index_sequence_for<A...>{});
                    return 0;
                } else {
                    return Result<R>::Push(S, call(std::index_sequence_for<A...>{}));
                }
            });
        } else {
            lua_pushnil(L);
        }
    }
    static bool Is(lua_State* L, int i) {
        return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TFUNCTION;
    }
    static C Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return {};
        if (lua_type(L, i) != LUA_TFUNCTION) detail::Mismatch(i, "function or nil");
        return LuaCallback<R(A...)>(LuaRef::FromStack(L, i));
    }
    static std::string LuaName() {
        std::string s = "fun(";
        std::vector<std::string> names{Arg<A>::LuaName()...};
        for (size_t i = 0; i < names.size(); ++i)
            s += (i ? ", arg" : "arg") + std::to_string(i + 1) + ": " + names[i];
        s += ")";
        if constexpr (!std::is_void_v<R>) s += ": " + Traits<detail::Bare<R>>::LuaName();
        return s + "|nil";
    }
};

}  // namespace rk::script
