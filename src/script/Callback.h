#pragma once
// Typed callbacks that scripts (or C++) provide. A Callback made from a Lua function holds a
// counted reference to it; one made from C++ holds the callable. Empty (from nil) means disabled:
// calling it does nothing. Always called on the main thread.
//   operator()  unguarded: a Lua error comes back as a ScriptError exception.
//   Guarded()   guarded: a failure is logged at error level with message and traceback.
// This header is light (no Lua header): framework classes hold callbacks in their headers. The
// Lua side (calling into Lua, conversion to and from Lua values) is in script/CallbackLua.h.
#include <functional>
#include <string_view>
#include <type_traits>

#include "script/Errors.h"
#include "script/LuaRef.h"

namespace rk::script {

// Logs a failure of a guarded call: "label : message\n traceback" at error level.
void LogScriptFailure(std::string_view label, const ScriptError& error);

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
    Callback(F f) : m_call(std::move(f)) {}  // NOLINT: lambdas convert implicitly

    // A callback of a Lua function; `call` makes the protected call (the binding layer's
    // LuaCallback builds both).
    static Callback FromLua(LuaRef function, std::function<R(A...)> call) {
        Callback c;
        c.m_lua = std::move(function);
        c.m_call = std::move(call);
        return c;
    }

    explicit operator bool() const { return static_cast<bool>(m_call); }
    bool IsLua() const { return !m_lua.IsEmpty(); }
    const LuaRef& LuaFunction() const { return m_lua; }
    void Reset() { *this = Callback(); }

    R operator()(A... args) const {
        if (!m_call) return R();
        return m_call(args...);
    }

    // Returns false (after logging) when the call failed. The result, if any, is dropped.
    bool Guarded(std::string_view label, A... args) const {
        return RunGuarded(label, [&] { (*this)(args...); });
    }

private:
    std::function<R(A...)> m_call;
    LuaRef m_lua;  // the function itself, so it reaches scripts again as the same value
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
