// A bound instance method taking two numbers and returning one, against the same call through a
// hand-written lua_CFunction on a userdata with a plain method table.
#include <benchmark/benchmark.h>

#include "script/LuaEnv.h"

namespace {

using namespace rk::script;

// Bound without properties, and also the payload of the hand-written userdata, so both sides run
// the same C++ Add.
struct Calc {
    double bias = 1;
    double Add(double a, double b) { return a + b + bias; }
};
// The same arithmetic as Calc; the difference that matters is the bound field, which changes how
// members are looked up.
struct CalcWithProps {
    double bias = 1;
    double Add(double a, double b) { return a + b + bias; }
};

// Built once on first use and shared by the environments of all three benchmarks. It is never
// deleted, so it stays valid until the process ends.
Registry& BenchRegistry() {
    static Registry* reg = [] {
        auto* r = new Registry();
        r->Class<Calc>("Calc", ObjectKind::Plain).Ctor<>().Method("Add", &Calc::Add);
        r->Class<CalcWithProps>("CalcWithProps", ObjectKind::Plain)
            .Ctor<>()
            .Method("Add", &CalcWithProps::Add)
            .Field("bias", &CalcWithProps::bias);
        return r;
    }();
    return *reg;
}

// Checks the receiver and both arguments before the call and raises a Lua error on a mismatch, so
// the baseline is not faster merely by skipping type checks.
int HandAdd(lua_State* L) {
    auto* c = static_cast<Calc*>(luaL_checkudata(L, 1, "HandCalc"));
    double a = luaL_checknumber(L, 2);
    double b = luaL_checknumber(L, 3);
    lua_pushnumber(L, c->Add(a, b));
    return 1;
}

// Constructs the object inside Lua's own memory, so the collector frees it. No finalizer is needed
// because Calc holds just a double.
int HandNew(lua_State* L) {
    new (lua_newuserdatauv(L, sizeof(Calc), 0)) Calc();
    luaL_setmetatable(L, "HandCalc");
    return 1;
}

// The object arrives as an argument and is kept in a local, so no global lookup is timed inside
// the loop. With bias 1 each step adds i + 1, giving 500,500 + 1,000 = 501,500.
constexpr const char* kLoop = R"(
    local obj = ...
    local s = 0
    for i = 1, 1000 do s = obj:Add(i, s) end
    return s
)";

// `ctor` is a Lua expression that creates the object. The compiled chunk is held in the registry,
// so neither compiling nor construction is timed.
void RunLoop(benchmark::State& state, LuaEnv& env, const char* ctor) {
    lua_State* L = env.State();
    luaL_loadstring(L, kLoop);
    int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    env.DoString(std::string("benchObj = ") + ctor);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_getglobal(L, "benchObj");
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    // Each iteration makes 1,000 method calls, so the items per second are calls and not loops.
    state.SetItemsProcessed(state.iterations() * 1000);
    luaL_unref(L, LUA_REGISTRYINDEX, fn);
}

void BM_HandWrittenMethod(benchmark::State& state) {
    LuaEnv env(BenchRegistry());
    lua_State* L = env.State();
    luaL_newmetatable(L, "HandCalc");
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &HandAdd);
    lua_setfield(L, -2, "Add");
    // Pops the method table into the metatable's __index, so Lua finds Add by a plain table lookup
    // without calling a function.
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    lua_register(L, "HandCalc", &HandNew);
    RunLoop(state, env, "HandCalc()");
}
BENCHMARK(BM_HandWrittenMethod);

void BM_BoundMethod(benchmark::State& state) {
    LuaEnv env(BenchRegistry());
    RunLoop(state, env, "Calc()");
}
BENCHMARK(BM_BoundMethod);

// A class that also has properties resolves members through an __index function.
void BM_BoundMethodOnClassWithProperties(benchmark::State& state) {
    LuaEnv env(BenchRegistry());
    RunLoop(state, env, "CalcWithProps()");
}
BENCHMARK(BM_BoundMethodOnClassWithProperties);

}  // namespace

BENCHMARK_MAIN();
