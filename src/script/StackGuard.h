#pragma once
// Checks, in builds with RK_CHECKS, that a scope leaves the Lua stack `delta` slots higher than it
// found it. Disarm it before raising a Lua error (the error unwinds through the guard).
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace rk::script {

class StackGuard {
public:
#if RK_CHECKS
    explicit StackGuard(lua_State* L, int delta = 0)
        : m_L(L), m_top(lua_gettop(L)), m_delta(delta), m_uncaught(std::uncaught_exceptions()) {}
    ~StackGuard() {
        // A Lua error unwinding through the scope (the C++ build of Lua throws) leaves the stack
        // to Lua: nothing to check then.
        if (std::uncaught_exceptions() > m_uncaught) return;
        if (m_armed && lua_gettop(m_L) != m_top + m_delta) {
            std::fprintf(stderr, "reelkit: Lua stack unbalanced: expected %d, found %d\n",
                         m_top + m_delta, lua_gettop(m_L));
            std::abort();
        }
    }
    void Disarm() {
        m_armed = false;
    }
    void Expect(int delta) {
        m_delta = delta;
    }

private:
    lua_State* m_L;
    int m_top;
    int m_delta;
    int m_uncaught;
    bool m_armed = true;
#else
    explicit StackGuard(lua_State*, int = 0) {}
    void Disarm() {}
    void Expect(int) {}
#endif
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
};

}  // namespace rk::script
