/*
 * Compares two references by pushing both values onto their common state, since registry slots
 * differ even for one function.
 */
#include "script/LuaIdentity.h"

#include <lua.hpp>

#include "script/StackGuard.h"

namespace rk::script {

bool SameLuaValue(const LuaRef& a, const LuaRef& b) {
    lua_State* L = a.State();
    if (!L || L != b.State()) return false;
    StackGuard guard(L);
    a.Push(L);
    b.Push(L);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

}  // namespace rk::script
