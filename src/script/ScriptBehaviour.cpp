#include "script/ScriptBehaviour.h"

#include <lua.hpp>

#include "script/CallbackLua.h"
#include "script/StackGuard.h"

namespace rk::script {

namespace {
constexpr int kMaxIndexDepth = 16;
}  // namespace

bool ScriptBehaviour::ReceiveAnimationEvent(const engine::AnimationEvent& event) {
    lua_State* L = table.State();
    if (!L || table.Type() != LUA_TTABLE) return false;
    LuaRef function;
    {
        StackGuard guard(L);
        table.Push(L);
        // Raw lookups along the __index tables, so class-style tables find inherited functions
        // without running script code here (an error outside a protected call would abort).
        for (int depth = 0; depth < kMaxIndexDepth && lua_type(L, -1) == LUA_TTABLE; ++depth) {
            lua_pushlstring(L, event.functionName.data(), event.functionName.size());
            lua_rawget(L, -2);
            if (lua_type(L, -1) == LUA_TFUNCTION) {
                function = LuaRef::FromStack(L, -1);
                lua_pop(L, 1);
                break;
            }
            lua_pop(L, 1);
            if (!lua_getmetatable(L, -1)) break;
            lua_pushliteral(L, "__index");
            lua_rawget(L, -2);
            lua_remove(L, -2);  // the metatable
            lua_remove(L, -2);  // the table it belongs to
        }
        lua_pop(L, 1);
    }
    if (function.IsEmpty()) return false;
    RunGuarded("ScriptBehaviour." + event.functionName, [&] {
        CallLuaFunction<void, LuaRef, engine::AnimationEvent>(function, table, event);
    });
    return true;
}

}  // namespace rk::script
