#include "script/ScriptBehaviour.h"

#include <lua.hpp>

#include "script/CallbackLua.h"
#include "script/StackGuard.h"

namespace rk::script {

namespace {
constexpr int kMaxIndexDepth = 16;
}  // namespace

LuaRef ScriptBehaviour::FindFunction(std::string_view name) const {
    lua_State* L = table.State();
    if (!L || table.Type() != LUA_TTABLE) return {};
    LuaRef function;
    StackGuard guard(L);
    table.Push(L);
    // Raw lookups along the __index tables, so class-style tables find inherited functions
    // without running script code here (an error outside a protected call would abort).
    for (int depth = 0; depth < kMaxIndexDepth && lua_type(L, -1) == LUA_TTABLE; ++depth) {
        lua_pushlstring(L, name.data(), name.size());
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
    return function;
}

bool ScriptBehaviour::ReceiveAnimationEvent(const engine::AnimationEvent& event) {
    LuaRef function = FindFunction(event.functionName);
    if (function.IsEmpty()) return false;
    RunGuarded("ScriptBehaviour." + event.functionName, [&] {
        CallLuaFunction<void, LuaRef, engine::AnimationEvent>(function, table, event);
    });
    return true;
}

template <class A>
void ScriptBehaviour::CallContact(std::string_view name, std::string_view label, const A& arg) {
    LuaRef function = FindFunction(name);
    if (function.IsEmpty()) return;
    // The table is copied: the function may replace it, or destroy this component.
    LuaRef self = table;
    RunGuarded(label, [&] { CallLuaFunction<void, LuaRef, A>(function, self, arg); });
}

// Labels are literals: stays come every fixed step and should not build strings.
#define RK_SCRIPT_CONTACT(Name, Param, Arg)                                   \
    void ScriptBehaviour::Name(Param) {                                       \
        CallContact(#Name, "ScriptBehaviour." #Name, Arg);                    \
    }
RK_SCRIPT_CONTACT(OnTriggerEnter2D, engine::Collider2D* other, other)
RK_SCRIPT_CONTACT(OnTriggerStay2D, engine::Collider2D* other, other)
RK_SCRIPT_CONTACT(OnTriggerExit2D, engine::Collider2D* other, other)
RK_SCRIPT_CONTACT(OnCollisionEnter2D, const engine::Collision2D& c, ScriptCollision2D::From(c))
RK_SCRIPT_CONTACT(OnCollisionStay2D, const engine::Collision2D& c, ScriptCollision2D::From(c))
RK_SCRIPT_CONTACT(OnCollisionExit2D, const engine::Collision2D& c, ScriptCollision2D::From(c))
RK_SCRIPT_CONTACT(OnTriggerEnter, engine::Collider* other, other)
RK_SCRIPT_CONTACT(OnTriggerStay, engine::Collider* other, other)
RK_SCRIPT_CONTACT(OnTriggerExit, engine::Collider* other, other)
RK_SCRIPT_CONTACT(OnCollisionEnter, const engine::Collision& c, ScriptCollision::From(c))
RK_SCRIPT_CONTACT(OnCollisionStay, const engine::Collision& c, ScriptCollision::From(c))
RK_SCRIPT_CONTACT(OnCollisionExit, const engine::Collision& c, ScriptCollision::From(c))
#undef RK_SCRIPT_CONTACT

}  // namespace rk::script
