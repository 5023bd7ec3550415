// The whole script surface called the wrong way: every registered member with nil, values of the
// wrong kind, an object of another class and a destroyed handle, as self and as arguments. Each
// call must end in a clean Lua error (or succeed where nil is allowed), never a crash; the
// sanitizer build runs this walk too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ScriptSurface.h"
#include "support/AppFixture.h"
#include "script/LuaEnv.h"
#include "support/ScriptMisuse.h"

namespace rk {
namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ScriptMisuseTest : public test::AppTest {
protected:
    ~ScriptMisuseTest() override {
        if (env.State()) {
            EXPECT_EQ(lua_gettop(env.State()), 0) << "Lua stack unbalanced";
        }
    }
    script::LuaEnv env{ScriptRegistry()};
};

// Regression: a nil given for an object taken by reference (AppLaunch.Instance.StartGame(nil)),
// or as self of a method called with '.', built its message from a destroyed temporary.
TEST_F(ScriptMisuseTest, EveryMemberCalledWithNilOrWrongKindsFailsCleanly) {
    test::ScriptMisuse misuse(
        env.State(), ScriptRegistry(),
        {"nil", "true", "{}", "function() end", "Vector3(1, 2, 3)", "DEAD", "SceneObject"});
    ASSERT_GT(misuse.Targets().size(), 100u);
    const size_t values = misuse.ValueCount();
    const size_t own = values;  // the self choice that is the class's own instance
    size_t calls = 0, errors = 0, withInstance = 0;
    auto check = [&](const test::ScriptMisuse::Target& t, size_t self,
                     const std::vector<size_t>& args) {
        auto out = misuse.Call(t, self, args);
        ++calls;
        std::string what = test::ScriptMisuse::Describe(t) +
                           " self=" + (self < values ? misuse.ValueName(self) : "instance") +
                           " args=" + std::to_string(args.size()) + "x" +
                           (args.empty() ? "" : misuse.ValueName(args[0]));
        EXPECT_TRUE(out.balanced) << what;
        if (out.ok) return;
        ++errors;
        EXPECT_FALSE(out.error.empty()) << what;
        EXPECT_FALSE(Has(out.error, "( expected") || Has(out.error, "' ( "))
            << what << ": " << out.error;
        bool argumentError = Has(out.error, "bad argument") || Has(out.error, "bad self") ||
                             Has(out.error, "bad value") || Has(out.error, "wrong number of") ||
                             Has(out.error, "no overload");
        if (argumentError) {
            EXPECT_TRUE(Has(out.error, "'" + t.member->qualifiedName + "'"))
                << what << ": " << out.error;
        }
    };
    for (const auto& t : misuse.Targets()) {
        const bool takesSelf = test::ScriptMisuse::TakesSelf(t);
        const int maxArgs = test::ScriptMisuse::MaxArgs(t);
        int minArgs = maxArgs;
        for (auto& ov : t.member->overloads) minArgs = std::min(minArgs, ov.minArgs);
        // Wrong selves, with as many nil arguments as the member takes.
        if (takesSelf)
            for (size_t self = 0; self < values; ++self)
                check(t, self, std::vector<size_t>(static_cast<size_t>(maxArgs), 0));
        // The right self (or none), every argument of one wrong kind, too few to too many.
        if (takesSelf && !misuse.HasInstance(t)) continue;
        if (takesSelf) ++withInstance;
        for (int n = 0; n <= maxArgs + 1; ++n) {
            if (n == 0 && minArgs == 0) continue;  // a plain call, not a misuse
            for (size_t v = 0; v < values; ++v)
                check(t, own, std::vector<size_t>(static_cast<size_t>(n), v));
        }
    }
    EXPECT_GT(errors, calls / 2) << "most of these calls are misuse";
    EXPECT_GT(withInstance, 10u) << "instances were found for members taking self";
}

}  // namespace
}  // namespace rk
