// The binding conventions, exercised from Lua against a registry of small fixture classes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/Object.h"
#include "script/LuaEnv.h"
#include "support/TestSupport.h"

namespace rk::script {
namespace {

// Exercises the Lua binding layer through a registry of small classes, each chosen to bring out
// some of its conventions: values, shared objects, inheritance, handles, enums, overloads and
// container conversions. FixtureRegistry builds that registry once, and BindingTest gives each of
// its tests a new LuaEnv on top of it. Tests run Lua chunks and then check results, ScriptError
// contents or captured log lines, while the bulk of the conventions is checked by a Lua script
// whose printed lines are turned into test failures. The last test needs no environment: it dumps
// the registry as annotations and has plain Lua compile the text.
struct Vec2 {
    float x = 0, y = 0;
};

// The constructors, the copy constructor included, raise `alive` and the destructor lowers it, so
// the count equals the number of existing instances. A new constructor must do the same or the
// count drifts.
class Counter {
public:
    Counter() { ++alive; }
    explicit Counter(double start) : m_value(start) { ++alive; }
    // Declaring this suppresses the implicit move constructor, so constructing from a temporary
    // copies through here as well and stays counted.
    Counter(const Counter& o) : label(o.label), onFire(o.onFire), m_value(o.m_value) { ++alive; }
    ~Counter() { --alive; }
    // Returns the new running total, not just the sum of its arguments: a Counter started at 5
    // returns 8 from Add(1, 2) and keeps 8.
    double Add(double a, double b) { return m_value += a + b; }
    // The three overloads prefix their result differently so that a caller can tell which one was
    // picked: 3 gives "int 3", the string "3" gives "text 3", and 3, 4 gives "pair 7".
    std::string Describe(int n) const { return "int " + std::to_string(n); }
    std::string Describe(const std::string& s) const { return "text " + s; }
    std::string Describe(int a, int b) const { return "pair " + std::to_string(a + b); }
    double Value() const { return m_value; }
    void SetValue(double v) { m_value = v; }
    std::string label = "none";
    OnCallBackInt onFire;
    void Fire(int n) { onFire(n); }
    static inline int alive = 0;

private:
    double m_value = 0;
};

class Animal {
public:
    virtual ~Animal() = default;
    // Virtual, so the binding made from &Animal::Sound still reaches the override when the object
    // is a Dog.
    virtual std::string Sound() const { return "..."; }
    std::string Name() const { return "animal"; }
};
class Dog : public Animal {
public:
    std::string Sound() const override { return "woof"; }
    int Legs() const { return 4; }
};

// An engine-owned object: scripts get handles that die with it.
class Thing : public engine::Object {
public:
    explicit Thing(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }
    // Sole owner of the Things that Make creates. The elements are pointers, so growth of the
    // vector leaves the addresses handed out by Make valid.
    static inline std::vector<std::unique_ptr<Thing>> all;
    static Thing* Make(std::string name) {
        all.push_back(std::make_unique<Thing>(std::move(name)));
        return all.back().get();
    }
    // Erasing the owning pointer destroys the Thing at once, while scripts may still hold handles
    // to it. A pointer that isn't in the list, null included, removes nothing.
    static void Kill(Thing* t) {
        std::erase_if(all, [t](auto& p) { return p.get() == t; });
    }

private:
    std::string m_name;
};

// The numbers are repeated by hand where the registry declares the enum, so the two places must
// change together.
enum class Mode { Queue = 1, Now = 2 };

Registry& FixtureRegistry() {
    // Built on the first call and shared from then on. Nothing here deletes it, so it outlasts the
    // environments that refer to it.
    static Registry* reg = [] {
        auto* r = new Registry();
        r->Class<Vec2>("Vec2", ObjectKind::Value)
            .Ctor<>()
            .Ctor<float, float>({"x", "y"})
            .Field("x", &Vec2::x)
            .Field("y", &Vec2::y)
            .Meta("__add",
                  [](const Vec2& a, const Vec2& b) {
                      // Addition yields a new Vec2 and leaves both operands as they were; the
                      // equality below it compares coordinates, so two separate objects can be
                      // equal.
                      return Vec2{a.x + b.x, a.y + b.y};
                  })
            .Meta("__eq", [](const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; });
        // Describe is overloaded, so &Counter::Describe alone is ambiguous and each registration
        // needs its cast. Absorb takes its argument by reference and therefore can't accept nil,
        // which the argument-error test relies on. `readOnly` shares the getter of `value` but is
        // given no setter.
        r->Class<Counter>("Counter", ObjectKind::Plain)
            .Ctor<>()
            .Ctor<double>({"start"})
            .Method("Add", &Counter::Add, {"a", "b"})
            .Method("Describe",
                    static_cast<std::string (Counter::*)(int) const>(&Counter::Describe))
            .Method("Describe", static_cast<std::string (Counter::*)(const std::string&) const>(
                                    &Counter::Describe))
            .Method("Describe",
                    static_cast<std::string (Counter::*)(int, int) const>(&Counter::Describe))
            .Method("Fire", &Counter::Fire)
            .Method("Absorb",
                    [](Counter& self, Counter& other) { return self.Add(other.Value(), 0); },
                    {"other"})
            .Property("value", &Counter::Value, &Counter::SetValue)
            .Property("readOnly", &Counter::Value)
            .Field("label", &Counter::label)
            .Field("onFire", &Counter::onFire)
            .Static("Twice", [](int64_t v) { return v * 2; })
            .Static("Echo", [](std::vector<uint8_t> bytes) { return bytes; })
            .Static("Range",
                    [](int n) {
                        std::vector<int> out;
                        // Range(3) returns 0, 10, 20; zero or a negative count returns an empty
                        // list.
                        for (int i = 0; i < n; ++i) out.push_back(i * 10);
                        return out;
                    })
            .Static("Sum",
                    [](const std::vector<int>& v) {
                        int s = 0;
                        for (int x : v) s += x;
                        return s;
                    })
            .Static("Weigh",  // a map in: the sum of key * (x + y)
                    [](const std::map<int32_t, Vec2>& m) {
                        double s = 0;
                        // For example, key 2 with Vec2(1, 3) contributes 2 * (1 + 3) = 8.
                        for (auto& [k, v] : m) s += k * (v.x + v.y);
                        return s;
                    })
            .Static("Squares",
                    [](int n) {
                        std::map<int32_t, int> out;
                        // Squares(3) gives 10 = 1, 20 = 4, 30 = 9. The keys have gaps, so the
                        // result can't be mistaken for a list.
                        for (int i = 1; i <= n; ++i) out[i * 10] = i * i;
                        return out;
                    })
            .Static("Maybe",
                    [](std::optional<int> v) -> std::optional<std::string> {
                        // Tests for presence, not for truth: 0 is a given value and returns "0",
                        // while only a missing one returns nothing.
                        if (!v) return std::nullopt;
                        return std::to_string(*v);
                    })
            .Static("Opt", [](int a, std::optional<int> b) { return a + b.value_or(100); })
            .Static("ModeOf", [](Mode m) { return static_cast<int>(m); })
            .Static("Throw", []() -> int { throw std::runtime_error("disk on fire"); })
            .Static("Call", [](OnCallBackStringReturnString cb) { return cb("a", "b", "c"); })
            .Static("Shared",
                    [] {
                        // The static pointer keeps this one Counter for the rest of the process,
                        // so changes made by a script are seen by later calls, and `alive` stays
                        // one higher after the first call.
                        static auto shared = std::make_shared<Counter>(7);
                        return shared;
                    })
            .StaticField("alive", &Counter::alive)
            .Constant("Version", std::string("1.2"));
        r->Class<Animal>("Animal", ObjectKind::Plain)
            .Ctor<>()
            .Method("Sound", &Animal::Sound)
            .Property("name", &Animal::Name);
        // Sound and name aren't registered again here; Dog gets them through Base<Animal>.
        r->Class<Dog>("Dog", ObjectKind::Plain).Base<Animal>().Ctor<>().Method("Legs", &Dog::Legs);
        // Construction goes through Make, which leaves ownership with Thing::all and gives the
        // script only a handle.
        r->Class<Thing>("Thing", ObjectKind::Handle)
            .Constructor([](std::string name) { return Thing::Make(std::move(name)); })
            .Property("name", [](const Thing& t) { return t.Name(); })
            .Method("Shout", [](Thing& t) { return t.Name() + "!"; })
            .Static("Kill", &Thing::Kill)
            .Static("Same", [](Thing* a, Thing* b) { return a == b; });
        r->Enum("Mode").Value("Queue", 1).Value("Now", 2);
        return r;
    }();
    return *reg;
}

// A file that can't be opened yields an empty string rather than an error. The conventions test
// would run that as an empty chunk, and its check for the closing tally is what then fails.
std::string ReadSource(const std::string& name) {
    std::ifstream in(std::string(RK_TEST_SOURCE_DIR) + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<LuaEnv>(FixtureRegistry());
        // Put in front of the existing path, so modules in the test's own lua folder are found
        // first.
        env->DoString(std::string("package.path = '") + RK_TEST_SOURCE_DIR +
                      "/lua/?.lua;' .. package.path");
    }
    void TearDown() override {
        // A disposed environment has no state left to inspect. In an open one, a value still on
        // the stack means some call pushed more than it popped.
        if (!env->IsDisposed()) {
            EXPECT_EQ(lua_gettop(env->State()), 0) << "Lua stack unbalanced";
        }
        // The environment goes before the Things, so Lua shuts down while the objects its handles
        // refer to still exist.
        env.reset();
        Thing::all.clear();
    }
    std::unique_ptr<LuaEnv> env;
};

TEST_F(BindingTest, ConventionsFromLua) {
    test::LogCapture log;
    try {
        env->DoString(ReadSource("script/lua/bindings.lua"), "@bindings.lua");
    } catch (const ScriptError& e) {
        ADD_FAILURE() << e.what();
    }
    for (auto& l : log.Lines())
        if (l.message.rfind("FAIL", 0) == 0) ADD_FAILURE() << l.message;
    // The leading space matters: "10 failed" contains "0 failed" but not " 0 failed".
    EXPECT_TRUE(log.Contains(" 0 failed")) << "the script did not finish";
}

struct ArgErrorCase {
    const char* code;
    const char* message;
};

// Regression: a nil given for an object taken by reference, or as the self of a method called
// with '.', built its error message from a destroyed temporary (no class name, or garbage).
TEST_F(BindingTest, NilForAnObjectByReferenceNamesTheClassInTheError) {
    // The rows about self stop before the closing bracket, which leaves the rest of those messages
    // open.
    const ArgErrorCase cases[] = {
        {"Counter():Absorb(nil)",
         "bad argument #1 to 'Counter.Absorb' (Counter expected, got nil)"},
        {"Counter():Absorb(Vec2())",
         "bad argument #1 to 'Counter.Absorb' (Counter expected, got Vec2)"},
        {"Counter().Absorb(nil, Counter())",
         "bad self to 'Counter.Absorb' (Counter expected, got nil"},
        {"Thing('t').Shout(nil)", "bad self to 'Thing.Shout' (Thing expected, got nil"},
        {"Thing('t').Shout(Counter())", "bad self to 'Thing.Shout' (Thing expected, got Counter"},
    };
    for (const ArgErrorCase& c : cases) {
        try {
            env->DoString(c.code, "@misuse.lua");
            ADD_FAILURE() << c.code << ": no error";
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.code << ": " << e.what();
        }
    }
}

TEST_F(BindingTest, ScriptErrorCarriesMessageAndTraceback) {
    try {
        // The "@" in the chunk name makes Lua report it as a file, hence "t.lua:1". The line break
        // keeps the raising line apart from the calling one.
        env->DoString("local function inner() error('boom') end\ninner()", "@t.lua");
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("t.lua:1: boom"), std::string::npos) << e.what();
        EXPECT_NE(e.Traceback().find("inner"), std::string::npos) << e.Traceback();
    }
}

TEST_F(BindingTest, SafeDoStringLogsLabelMessageAndTrace) {
    test::LogCapture log;
    EXPECT_FALSE(env->SafeDoString("error('bad thing')", "chunk", "LuaException"));
    ASSERT_EQ(log.Lines().size(), 1u);
    const auto& line = log.Lines()[0];
    EXPECT_EQ(line.level, engine::LogLevel::Error);
    // Searching from position 0 only makes this a starts-with test, so the frames of the traceback
    // may vary. Without "@", Lua shows the chunk name as [string "chunk"].
    EXPECT_EQ(
        line.message.rfind("LuaException : [string \"chunk\"]:1: bad thing\n stack traceback:", 0),
        0u)
        << line.message;
    EXPECT_TRUE(env->SafeDoString("x = 1"));
}

TEST_F(BindingTest, CallbacksFromLuaAndBack) {
    env->DoString("function Greet(a, b, c) return a .. b .. c end");
    auto greet = env->GetFunction<std::string(std::string, std::string, std::string)>("Greet");
    ASSERT_TRUE(greet);
    EXPECT_EQ(greet("x", "y", "z"), "xyz");
    // A path whose first part doesn't exist gives an empty callback, not an exception.
    EXPECT_FALSE(env->GetFunction<void()>("Missing.Nested"));

    env->DoString("function Fails() error('inside callback') end");
    auto fails = env->GetFunction<void()>("Fails");
    // The same failing function is called both ways: directly the error reaches the caller as
    // ScriptError, while Guarded logs it under the given label and returns false.
    EXPECT_THROW(fails(), ScriptError);
    test::LogCapture log;
    EXPECT_FALSE(fails.Guarded("Timer"));
    EXPECT_TRUE(log.Contains("Timer : [string \"chunk\"]:1: inside callback"));
}

TEST_F(BindingTest, CallbackSurvivesDisposeAsDeadNoOp) {
    env->DoString("function F() return 5 end");
    auto f = env->GetFunction<int()>("F");
    EXPECT_EQ(f(), 5);
    env->Dispose();
    EXPECT_EQ(f(), 0);  // the environment is gone: nothing runs, nothing crashes
    EXPECT_TRUE(env->IsDisposed());
}

TEST_F(BindingTest, CustomLoaderCanRenameModule) {
    std::vector<std::string> asked;
    // The name arrives by reference. Returning nothing declines the module; assigning to the name
    // changes the source Lua records for the chunk, here from Game.Main to @Game/Main.lua.
    env->AddLoader([&](std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name != "Game.Main") return std::nullopt;
        name = "Game/Main.lua";
        return std::string("return { where = debug.getinfo(1, 'S').source }");
    });
    env->DoString("M = require('Game.Main')");
    env->DoString("assert(M.where == '@Game/Main.lua', M.where)");
    try {
        env->DoString("require('Nope.Missing')");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("no custom loader has 'Nope.Missing'"),
                  std::string::npos);
    }
    // Names are noted before the rename, so the list holds what the scripts asked for, with one
    // call per require.
    EXPECT_EQ(asked, (std::vector<std::string>{"Game.Main", "Nope.Missing"}));
}

TEST_F(BindingTest, CollectorControlAndMemory) {
    size_t before = env->MemoryInUseBytes();
    env->DoString("big = {} for i = 1, 100000 do big[i] = i end");
    // The bounds are loose on purpose of tolerance: 500000 bytes is only 5 per element, and after
    // the collection up to 100000 bytes may remain.
    EXPECT_GT(env->MemoryInUseBytes(), before + 500000);
    env->DoString("big = nil");
    env->FullGc();
    EXPECT_LT(env->MemoryInUseBytes(), before + 100000);
    env->DoString("collectgarbage('stop')");
    env->GcRestart();
    env->DoString("assert(collectgarbage('isrunning'))");
    env->Tick();
}

TEST_F(BindingTest, PrintWritesOneInfoLine) {
    test::LogCapture log;
    env->DoString("print('a', 1, nil, true)");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].message, "a\t1\tnil\ttrue");
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Info);
}

TEST_F(BindingTest, PlainObjectsAreSharedWithTheCollector) {
    // The C++ holder keeps the object alive after Lua lets go, and Lua's copy stays valid too.
    env->DoString("keep = Counter.Shared(); keep.label = 'seen'");
    env->DoString("keep = nil; collectgarbage()");
    // A new Counter would carry the label "none", so reading "seen" proves this is the object the
    // script changed earlier.
    env->DoString("assert(Counter.Shared().label == 'seen')");
}

}  // namespace
}  // namespace rk::script

namespace rk::script {
namespace {

TEST(ApiDump, AnnotationsDescribeTheSurfaceAndParseAsLua) {
    std::string dump = FixtureRegistry().DumpAnnotations();
    EXPECT_NE(dump.find("---@class Dog: Animal"), std::string::npos);
    // The names a and b come from the list given at registration; the overload checked next was
    // registered without one and falls back to arg1.
    EXPECT_NE(dump.find("---@param a number\n---@param b number\n---@return number\n"
                        "function Counter:Add(a, b) end"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("---@overload fun(self: Counter, arg1: string): string"),
              std::string::npos);
    EXPECT_NE(dump.find("---@enum Mode\nMode = {\n    Queue = 1,"), std::string::npos);
    EXPECT_NE(dump.find("---@field value number"), std::string::npos);
    lua_State* L = luaL_newstate();
    // Loading compiles the text without running it, so this checks syntax only. The error text is
    // read just on failure; on success the top of the stack is the compiled function.
    int rc = luaL_loadbuffer(L, dump.data(), dump.size(), "=dump");
    EXPECT_EQ(rc, LUA_OK) << lua_tostring(L, -1);
    lua_close(L);
}

}  // namespace
}  // namespace rk::script
