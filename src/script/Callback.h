#pragma once
// Typed callbacks that scripts (or C++) provide. A Callback made from a Lua function holds a
// counted reference to it; one made from C++ holds the callable. Empty (from nil) means disabled:
// calling it does nothing. Always called on the main thread.
//   operator()  unguarded: a Lua error comes back as a ScriptError exception.
//   Guarded()   guarded: a failure is logged at error level with message and traceback.
#include <lua.hpp>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/Log.h"
#include "script/Errors.h"
#include "script/LuaRef.h"
#include "script/StackGuard.h"
#include "script/Traits.h"

namespace rk::script {

// Pushes the message handler every protected call uses; returns its stack index.
int PushErrorHandler(lua_State* L);
// Builds a ScriptError from the value the handler left at `index`.
ScriptError ErrorAt(lua_State* L, int index);
// Logs a failure of a guarded call: "label : message\n traceback" at error level.
void LogScriptFailure(std::string_view label, const ScriptError& error);
[[noreturn]] void ThrowOffMainThread();

// Runs fn; a failure is logged as LogScriptFailure does and gives false.
template <class F>
bool RunGuarded(std::string_view label, F&& fn) {
    try {
        fn();
        return true;
    } catch (const ScriptError& e) {
        LogScriptFailure(label, e);
    } catch (const std::exception& e) {
        LogScriptFailure(label, ScriptError(e.what()));
    }
    return false;
}

template <class Sig>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
public:
    Callback() = default;
    Callback(std::nullptr_t) {}  // NOLINT: nil assigns an empty callback
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, A...> &&
                                                !std::is_same_v<std::decay_t<F>, Callback>>>
    Callback(F f) : m_native(std::move(f)) {}  // NOLINT: lambdas convert implicitly

    static Callback FromLua(LuaRef function) {
        Callback c;
        c.m_lua = std::move(function);
        return c;
    }

    explicit operator bool() const { return m_native || !m_lua.IsEmpty(); }
    bool IsLua() const { return !m_lua.IsEmpty(); }
    const LuaRef& LuaFunction() const { return m_lua; }
    void Reset() { *this = Callback(); }

    R operator()(A... args) const {
        if (m_native) return m_native(args...);
        if (m_lua.IsEmpty()) return R();
        return CallLua(args...);
    }

    // Returns false (after logging) when the call failed. The result, if any, is dropped.
    bool Guarded(std::string_view label, A... args) const {
        return RunGuarded(label, [&] { (*this)(args...); });
    }

private:
    R CallLua(A... args) const {
        lua_State* L = m_lua.State();
        if (!L) return R();  // the environment is gone: nothing to call
        EnvCore* core = EnvCore::From(L);
        if (!core->OnMainThread()) ThrowOffMainThread();
        CallScope scope(L);
        StackGuard guard(L);
        int handler = PushErrorHandler(L);
        m_lua.Push(L);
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

    std::function<R(A...)> m_native;
    LuaRef m_lua;
};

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
        return C::FromLua(LuaRef::FromStack(L, i));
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

// The shared callback family (members whose argument types live in later layers are declared
// beside those types).
using OnCallBack = Callback<void()>;
using OnCallBackBool = Callback<void(bool)>;
using OnCallBackInt = Callback<void(int)>;
using OnCallBackFloat = Callback<void(float)>;
using OnCallBackString = Callback<void(std::string)>;
using OnCallBackBoolString = Callback<void(bool, std::string)>;
using OnCallBackII = Callback<void(int, int)>;
using OnCallBackFF = Callback<void(float, float)>;
using OnCallBackStringStringInt = Callback<void(std::string, std::string, int)>;
using OnCallBackStringReturnString = Callback<std::string(std::string, std::string, std::string)>;
using OnCallBackII_T = Callback<void(int, int, float, float, float, float)>;

}  // namespace rk::script
