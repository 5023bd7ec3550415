#pragma once
// Whether two references name the same Lua value (the same function, table, ...), as Lua's
// raw equality says. Two references taken from one function at different times are separate
// registry slots, so LuaRef's == cannot tell. Light: no Lua header.
#include "script/Callback.h"
#include "script/LuaRef.h"

namespace rk::script {

// False when either is empty or dead.
bool SameLuaValue(const LuaRef& a, const LuaRef& b);

// Callbacks of one Lua function are the same; C++ callables never compare equal.
template <class Sig>
bool SameCallback(const Callback<Sig>& a, const Callback<Sig>& b) {
    return a.IsLua() && b.IsLua() && SameLuaValue(a.LuaFunction(), b.LuaFunction());
}

}  // namespace rk::script
