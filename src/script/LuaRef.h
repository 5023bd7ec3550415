#pragma once
// A counted reference to a Lua value kept in the registry. Copies share one registry slot, released
// when the last copy goes (on the main thread, or at the next maintenance step when dropped on
// another thread). After the environment is disposed a reference is dead and pushes nil.
// Light on purpose: framework headers hold references (through callbacks) without Lua's headers.
#include <memory>

struct lua_State;

namespace rk::script {

class LuaRef {
public:
    LuaRef() = default;
    // Takes a reference to the value at `index` (the stack is unchanged).
    static LuaRef FromStack(lua_State* L, int index);

    bool IsEmpty() const { return !m_holder; }
    bool IsAlive() const;  // the environment still exists
    // Pushes the value, or nil when empty or dead. Returns false in those cases.
    bool Push(lua_State* L) const;
    lua_State* State() const;  // null when empty or dead
    int Type() const;          // LUA_TNONE when empty or dead

    bool operator==(const LuaRef& o) const { return m_holder == o.m_holder; }

private:
    struct Holder;  // the registry slot and its environment, in LuaRef.cpp
    std::shared_ptr<Holder> m_holder;
};

}  // namespace rk::script

namespace rk::script {
// True for nil, an empty or dead reference, or a handle whose engine object was destroyed.
bool IsNull(const LuaRef& value);
}  // namespace rk::script
