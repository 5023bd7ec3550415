// Tearing an environment down from inside a call into it (a script that destroys its own host):
// the state stays usable until the outermost call returns, then it is closed.
#include <gtest/gtest.h>

#include "script/Callback.h"
#include "script/LuaEnv.h"

namespace rk::script {
namespace {

std::unique_ptr<LuaEnv> g_owned;

int DestroyEnv(lua_State*) {
    g_owned.reset();  // the LuaEnv object itself goes while its DoString runs
    return 0;
}

}  // namespace

TEST(EnvLifetime, DestroyingTheEnvironmentDuringACallClosesItWhenTheCallReturns) {
    g_owned = std::make_unique<LuaEnv>();
    LuaEnv* env = g_owned.get();
    env->AddLoader([](std::string& name) -> std::optional<std::string> {
        if (name == "late") return std::string("return 7");
        return std::nullopt;
    });
    lua_State* L = env->State();
    lua_pushcfunction(L, &DestroyEnv);
    lua_setglobal(L, "destroy_env");
    // The rest of the chunk still runs, including a require through the loaders.
    env->DoString("destroy_env(); result = require('late'); assert(result == 7)");
    EXPECT_EQ(g_owned, nullptr);
}

TEST(EnvLifetime, ACallbackDisposingItsEnvironmentReturnsCleanly) {
    LuaEnv env;
    env.DoString("function run(dispose) dispose(); return 'done' end");
    auto run = env.GetFunction<std::string(OnCallBack)>("run");
    std::string out = run(OnCallBack([&] { env.Dispose(); }));
    EXPECT_EQ(out, "done");
    EXPECT_TRUE(env.IsDisposed());
    // Nothing more runs in a closed environment.
    EXPECT_EQ(run(OnCallBack([] {})), "");
    env.DoString("error('never runs')");
}

}  // namespace rk::script
