/*
 * Checks the general helpers of CommonUtils: time stamps, quitting, URI parsing, text replacement,
 * drag threshold, quality level and script memory. Most tests walk a table of inputs with their
 * expected results, and the failure message names the row. The clock tests swap in fixed clocks
 * through setters that outlast a single test, so their fixture puts the system clocks back. The
 * URI and text tests need no engine, while the settings and memory tests build one for each test
 * and read the effect back from it or from the Lua environment.
 */
#include "game/CommonUtils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <stdexcept>

#include "app/LuaManager.h"
#include "engine/Engine.h"
#include "script/LuaEnv.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

using Text = std::optional<std::string>;

// Restores the system clocks whatever a test did.
class ClockTest : public ::testing::Test {
protected:
    void TearDown() override {
        // An empty function selects the system clock again. TearDown runs even after a fatal
        // assertion, so a fixed time cannot leak into the next test.
        CommonUtils::SetWallClock({});
        CommonUtils::SetTickClock({});
    }
    static void WallAt(int64_t nanos) {
        // The value is captured by copy, since the clock function lives on after this call
        // returns.
        CommonUtils::SetWallClock([nanos] { return nanos; });
    }
};

struct StampCase {
    int64_t nanos;
    int64_t seconds;
    int64_t millis;
};

TEST_F(ClockTest, TimeStampRoundsToTheNearestUnitWithHalvesToEven) {
    constexpr int64_t kS = 1'000'000'000;
    constexpr int64_t kMs = 1'000'000;
    // Seconds and milliseconds are each rounded from the nanoseconds, not one from the other. Half
    // a second plus 1 ns rounds up to the next second, yet the milliseconds still end in 500
    // because 1 ns is far below half a millisecond. Negative times follow the same rule: -1.5 s
    // goes to -2 while its milliseconds are exactly -1500.
    const StampCase cases[] = {
        {1'700'000'000 * kS, 1'700'000'000, 1'700'000'000'000},
        {1'700'000'000 * kS + kS / 2, 1'700'000'000, 1'700'000'000'500},      // half: even below
        {1'700'000'001 * kS + kS / 2, 1'700'000'002, 1'700'000'001'500},      // half: even above
        {1'700'000'000 * kS + kS / 2 + 1, 1'700'000'001, 1'700'000'000'500},  // just past half
        {1'700'000'000 * kS + kS / 2 - 1, 1'700'000'000, 1'700'000'000'500},  // just below half
        {2 * kMs + kMs / 2, 0, 2},                                            // 2.5 ms -> 2
        {3 * kMs + kMs / 2, 0, 4},                                            // 3.5 ms -> 4
        {-kS / 2, 0, -500},                                                   // -0.5 s -> 0
        {-3 * kS / 2, -2, -1500},                                             // -1.5 s -> -2
    };
    for (const StampCase& c : cases) {
        WallAt(c.nanos);
        EXPECT_EQ(CommonUtils::GetTimeStamp(), c.seconds) << c.nanos;
        // Leaving the argument out must mean the same as true, which asks for seconds.
        EXPECT_EQ(CommonUtils::GetTimeStamp(true), c.seconds) << c.nanos;
        EXPECT_EQ(CommonUtils::GetTimeStamp(false), c.millis) << c.nanos;
    }
}

TEST_F(ClockTest, SystemTimeStampIsNow) {
    int64_t s = CommonUtils::GetTimeStamp();
    int64_t ms = CommonUtils::GetTimeStamp(false);
    EXPECT_GT(s, 1'600'000'000);  // after 2020
    // The seconds are rounded but the division truncates, and the clock is read twice, so a
    // difference of 1 is allowed. At 10.6 s the first gives 11 and the second 10600 / 1000 = 10.
    EXPECT_LE(std::llabs(ms / 1000 - s), 1);
}

TEST_F(ClockTest, TickCountWrapsAsASigned32BitNumber) {
    // Only the low 32 bits are kept and read as signed: 2^31 turns into the smallest negative
    // number and 2^32 + 5 into 5. Callers that time an interval must allow for the jump.
    const std::pair<int64_t, int32_t> cases[] = {
        {0, 0},
        {123456, 123456},
        {INT32_MAX, INT32_MAX},
        {int64_t{INT32_MAX} + 1, INT32_MIN},  // about 24.9 days after start
        {int64_t{UINT32_MAX} + 1 + 5, 5},     // about 49.7 days: round again
    };
    for (auto [ms, expected] : cases) {
        CommonUtils::SetTickClock([ms = ms] { return ms; });
        EXPECT_EQ(CommonUtils::GetTickCount(), expected) << ms;
    }
}

TEST(CommonUtilsDeathTest, QuitGameKillsTheProcessAtOnce) {
    // The threadsafe style starts the test binary afresh for the child process, which avoids
    // forking while other threads may hold locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call runs in the child, so the test runner survives. SIGKILL cannot be caught, so no
    // exit handlers or destructors run; anything that must be kept has to be saved before
    // QuitGame.
    EXPECT_EXIT(CommonUtils::QuitGame(), ::testing::KilledBySignal(SIGKILL), "");
}

// Port is -1 where the scheme has no known default and the text gives none. Query and fragment
// include their leading '?' and '#', and are empty when absent.
struct UriCase {
    const char* text;
    const char* scheme;
    const char* host;
    int port;
    const char* path;
    const char* query;
    const char* fragment;
    const char* absolute;
};

TEST(CommonUtilsUri, ParsesTheUsualParts) {
    // Scheme and host are lowered while the path keeps its case. A default port is dropped from
    // the absolute form, so wss with :443 loses it but ws with :9001 keeps it, and a bare colon
    // counts as no port. User information stays in the absolute form but is not part of Host.
    // Without "//", as in mailto, everything after the colon is the path.
    const UriCase cases[] = {
        {"http://example.com", "http", "example.com", 80, "/", "", "", "http://example.com/"},
        {"HTTPS://Game.Example.COM/a/b.zip?v=3&x=1#top", "https", "game.example.com", 443,
         "/a/b.zip", "?v=3&x=1", "#top", "https://game.example.com/a/b.zip?v=3&x=1#top"},
        {"ws://127.0.0.1:9001/socket", "ws", "127.0.0.1", 9001, "/socket", "", "",
         "ws://127.0.0.1:9001/socket"},
        {"wss://srv.example.com:443/s", "wss", "srv.example.com", 443, "/s", "", "",
         "wss://srv.example.com/s"},
        {"http://user:pw@h:8080/p", "http", "h", 8080, "/p", "", "", "http://user:pw@h:8080/p"},
        {"http://[::1]:8080/x", "http", "[::1]", 8080, "/x", "", "", "http://[::1]:8080/x"},
        {"ftp://files.example.com/a", "ftp", "files.example.com", 21, "/a", "", "",
         "ftp://files.example.com/a"},
        {"file:///data/app/a.txt", "file", "", -1, "/data/app/a.txt", "", "",
         "file:///data/app/a.txt"},
        {"custom://h/p", "custom", "h", -1, "/p", "", "", "custom://h/p"},
        {"mailto:someone@example.com", "mailto", "", -1, "someone@example.com", "", "",
         "mailto:someone@example.com"},
        {"http://h/a b?q=c d", "http", "h", 80, "/a%20b", "?q=c%20d", "", "http://h/a%20b?q=c%20d"},
        {"  http://h/x  ", "http", "h", 80, "/x", "", "", "http://h/x"},
        {"http://h:/x", "http", "h", 80, "/x", "", "", "http://h/x"},
    };
    for (const UriCase& c : cases) {
        SCOPED_TRACE(c.text);
        Uri u = CommonUtils::GetSystemUri(c.text);
        // The original text is kept untouched, including the outer blanks that are trimmed for the
        // parsed parts.
        EXPECT_EQ(u.OriginalString, c.text);
        EXPECT_EQ(u.Scheme, c.scheme);
        EXPECT_EQ(u.Host, c.host);
        EXPECT_EQ(u.Port, c.port);
        EXPECT_EQ(u.AbsolutePath, c.path);
        EXPECT_EQ(u.Query, c.query);
        EXPECT_EQ(u.Fragment, c.fragment);
        EXPECT_EQ(u.AbsoluteUri, c.absolute);
    }
    EXPECT_EQ(CommonUtils::GetSystemUri("http://h/p?q").PathAndQuery(), "/p?q");
    // What counts is the port's value, not whether it was written out: an explicit :80 on http is
    // still the default.
    EXPECT_FALSE(CommonUtils::GetSystemUri("http://h:81/").IsDefaultPort);
    EXPECT_TRUE(CommonUtils::GetSystemUri("http://h:80/").IsDefaultPort);
}

TEST(CommonUtilsUri, MalformedTextsGiveAClearError) {
    // The rows pin which fault is reported. 65536 is one past the highest port and gets the range
    // message, while blanks alone are treated like an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"", "the text is empty"},
        {"   ", "the text is empty"},
        {"example.com/path", "no scheme"},
        {"/relative/path", "no scheme"},
        {"://h", "no scheme"},
        {"1http://h", "must start with a letter"},
        {"ht tp://h", "invalid character in the scheme"},
        {"http://", "no host"},
        {"http:///path", "no host"},
        {"http://h:80a/", "invalid port '80a'"},
        {"http://h:65536/", "port 65536 is out of range"},
        {"http://h:123456/", "invalid port"},
        {"http://bad host/", "invalid character ' ' in the host"},
        {"http://[::1/", "unclosed '['"},
        {"http://[::1]x/", "unexpected text after the host"},
    };
    for (auto [text, why] : cases) {
        try {
            CommonUtils::GetSystemUri(text);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const std::invalid_argument& e) {
            std::string msg = e.what();
            // The message must quote the input exactly as it was passed, blanks included, as well
            // as give the reason.
            EXPECT_NE(msg.find(std::string("invalid URI '") + text + "'"), std::string::npos)
                << msg;
            EXPECT_NE(msg.find(why), std::string::npos) << msg;
        }
    }
}

// Each field can be absent, which is not the same as empty: an absent str gives back an absent
// result, while an empty one gives an empty text.
struct ReplaceCase {
    Text str, target, with, expected;
};

TEST(CommonUtilsText, ReplaceStr) {
    // In "aaaa" the target "aa" matches at 0 and then at 2, giving "bb". The search goes on after
    // the text just replaced; with "x" to "xx" it would otherwise find its own output again and
    // never end.
    const ReplaceCase cases[] = {
        {"a.b.c", ".", "/", "a/b/c"},
        {"aaaa", "aa", "b", "bb"},  // left to right, no overlaps
        {"abc", "x", "y", "abc"},
        {"abc", "b", "", "ac"},
        {"abc", "b", std::nullopt, "ac"},   // absent replacement: removed
        {"abc", "", "y", "abc"},            // empty target matches nothing
        {"abc", std::nullopt, "y", "abc"},  // absent target too
        {"", "a", "b", ""},
        {std::nullopt, "a", "b", std::nullopt},  // absent stays absent
        {"xx", "x", "xx", "xxxx"},               // replacement text is not searched again
    };
    for (const ReplaceCase& c : cases)
        EXPECT_EQ(CommonUtils::ReplaceStr(c.str, c.target, c.with), c.expected)
            << c.str.value_or("<nil>") << " / " << c.target.value_or("<nil>");
}

class CommonUtilsEngineTest : public ::testing::Test {
protected:
    test::LogCapture log;
    engine::Engine engine;
};

struct DragCase {
    float dpi;
    double value;
    int pixels;
};

TEST_F(CommonUtilsEngineTest, DragThresholdIsDpiOverValueRoundedUp) {
    // The result is the ceiling of dpi / value: 401 / 40 = 10.025 gives 11, 160 / 40 gives 4, and
    // 420 / 2.5 gives 168. A dpi of 0 gives a threshold of 0 and not an error.
    const DragCase cases[] = {
        {420, 40, 11},                                             // 10.5 -> 11
        {400, 40, 10},                                             // exact stays
        {401, 40, 11}, {160, 40, 4}, {420, 2.5, 168}, {0, 40, 0},  // a screen without a dpi figure
    };
    for (const DragCase& c : cases) {
        engine.GetScreen().SetDpi(c.dpi);
        CommonUtils::SetPixelDragThreshold(c.value);
        EXPECT_EQ(engine.GetUiSettings().PixelDragThreshold(), c.pixels) << c.dpi << "/" << c.value;
    }
    engine.GetScreen().SetDpi(420);
    // The 3 is set first so that the 11 can only come from the call without an argument; it is
    // what 420 dpi gives with a divisor of 40.
    engine.GetUiSettings().SetPixelDragThreshold(3);
    CommonUtils::UpdatePixelDragThreshold();
    EXPECT_EQ(engine.GetUiSettings().PixelDragThreshold(), 11);
}

TEST_F(CommonUtilsEngineTest, DragThresholdRefusesADivisorNotAboveZero) {
    engine.GetUiSettings().SetPixelDragThreshold(7);
    // NaN fails every comparison, so a check for value <= 0 would let it through; the test has to
    // be that the value is above 0. A refused value leaves the threshold at 7 and writes to the
    // log.
    for (double bad : {0.0, -40.0, std::nan("")}) CommonUtils::SetPixelDragThreshold(bad);
    EXPECT_EQ(engine.GetUiSettings().PixelDragThreshold(), 7);
    EXPECT_TRUE(log.Contains("the divisor must be above 0"));
}

TEST_F(CommonUtilsEngineTest, QualityLevelChangesOnlyToADefinedLevel) {
    engine::Quality& q = engine.GetQuality();
    ASSERT_EQ(q.Count(), 3);
    // The rows run in order and build on each other: valid levels are 0 to 2, and after level 1 is
    // set, the calls with 3, 99 and -1 must leave it there without clamping.
    const std::pair<int, int> cases[] = {{0, 0}, {2, 2}, {1, 1}, {3, 1}, {99, 1}, {-1, 1}};
    for (auto [level, expected] : cases) {
        CommonUtils::SetQualitySettingsLevel(level);
        EXPECT_EQ(q.Level(), expected) << level;
    }
}

TEST_F(CommonUtilsEngineTest, ScriptMemoryAndCollectionWithAndWithoutAnEnvironment) {
    // Before a LuaManager exists there is no script environment: the memory figure is 0 and a
    // collection does nothing.
    EXPECT_EQ(CommonUtils::GetLuaMemroy(), 0);
    EXPECT_NO_THROW(CommonUtils::HostGc());

    auto* root = engine::SceneObject::Create("root");
    root->AddComponent<LuaManager>();
    script::LuaEnv* env = CurrentScriptEnv();
    ASSERT_NE(env, nullptr);
    int base = CommonUtils::GetLuaMemroy();
    EXPECT_GT(base, 0);
    env->DoString("junk = {} for i = 1, 20000 do junk[i] = {i} end");
    int grown = CommonUtils::GetLuaMemroy();
    EXPECT_GT(grown, base + 500);  // 20,000 small tables are well over 500 KiB
    // Dropping the global makes the tables unreachable but does not free them; the collection on
    // the next line does, and the figure must fall by more than 500.
    env->DoString("junk = nil");
    CommonUtils::HostGc();
    EXPECT_LT(CommonUtils::GetLuaMemroy(), grown - 500);
    // The figure is in whole KiB, with the remainder of the byte count cut off.
    EXPECT_EQ(CommonUtils::GetLuaMemroy(), static_cast<int>(env->MemoryInUseBytes() / 1024));
}

}  // namespace
}  // namespace rk
