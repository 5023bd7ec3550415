/*
 * Checks a typed key and value store that lives in one JSON file inside a folder. A typical test
 * sets values, saves, closes and opens the folder again, so that what it reads must have come from
 * disk. The store is reached through static calls and its state outlasts a test, so the fixture
 * closes it before and after each one. Tests of damaged or hand-made input write the file first,
 * then open the store and look at the values, the captured log and the files left in the folder.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/Prefs.h"
#include "support/TestSupport.h"

namespace rk::engine {
namespace {

namespace fs = std::filesystem;

// A sorted set makes comparisons independent of the order in which the directory is listed.
// Subfolders are named but not entered, and a folder that does not exist makes directory_iterator
// throw.
std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Closing in SetUp gives a test a store with no folder open, whatever ran before it. Closing in
// TearDown matters too, since Close writes unsaved changes and must do so while this test's folder
// member is still alive.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override { Prefs::Close(); }
    void TearDown() override { Prefs::Close(); }

    // Forces the next reads to come from the file instead of memory. Close saves pending changes
    // first, so a test that calls this without Save is also testing the save on close.
    void Reopen() {
        Prefs::Close();
        Prefs::Open(m_dir.Str());
    }
    fs::path File() const { return m_dir.Path() / "prefs.json"; }

    // Destroyed after TearDown has run, so the last Close can still use the folder.
    test::TempDir m_dir;
};

TEST_F(PrefsTest, ValuesSurviveSaveAndReopen) {
    Prefs::Open(m_dir.Str());
    Prefs::SetInt("coins", 1234);
    Prefs::SetInt("min", std::numeric_limits<int32_t>::min());
    Prefs::SetInt("max", std::numeric_limits<int32_t>::max());
    Prefs::SetFloat("volume", 0.1f);  // not exact in decimal: must come back bit-exact
    // Smaller than the least normal float, about 1.18e-38, so a writer or parser that flushes
    // subnormals to zero would fail here.
    Prefs::SetFloat("tiny", 1.0e-38f);
    // The quotes, line break and tab all need escaping in JSON, and the accented letter takes more
    // than one byte.
    Prefs::SetString("name", "Zoë \"quoted\"\n\ttab");
    Prefs::SetString("empty", "");
    ASSERT_TRUE(Prefs::Save());

    Reopen();
    EXPECT_EQ(Prefs::GetInt("coins"), 1234);
    EXPECT_EQ(Prefs::GetInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Prefs::GetInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Prefs::GetFloat("volume"), 0.1f);
    EXPECT_EQ(Prefs::GetFloat("tiny"), 1.0e-38f);
    EXPECT_EQ(Prefs::GetString("name"), "Zoë \"quoted\"\n\ttab");
    EXPECT_TRUE(Prefs::HasKey("empty"));
    // Passing a different default tells a stored empty text from a key that was lost.
    EXPECT_EQ(Prefs::GetString("empty", "default"), "");
}

TEST_F(PrefsTest, NonFiniteFloatsSurviveSave) {
    Prefs::Open(m_dir.Str());
    // JSON has no number literal for NaN or the infinities, so these need a form of their own in
    // the file.
    Prefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    Prefs::SetFloat("inf", std::numeric_limits<float>::infinity());
    Prefs::SetFloat("ninf", -std::numeric_limits<float>::infinity());
    ASSERT_TRUE(Prefs::Save());
    // Starts after the save, so the count covers only closing and reading back. A file the reader
    // took for damaged would show up as an error here.
    test::LogCapture log;
    Reopen();
    EXPECT_EQ(log.CountAtLeast(LogLevel::Error), 0u);
    // NaN is unequal to itself, so an equality check could not pass.
    EXPECT_TRUE(std::isnan(Prefs::GetFloat("nan")));
    EXPECT_EQ(Prefs::GetFloat("inf"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Prefs::GetFloat("ninf"), -std::numeric_limits<float>::infinity());
}

TEST_F(PrefsTest, GetOfAnotherTypeGivesTheDefaultAndTypeIsKept) {
    Prefs::Open(m_dir.Str());
    Prefs::SetInt("i", 5);
    Prefs::SetFloat("f", 2.5f);
    Prefs::SetString("s", "7");
    ASSERT_TRUE(Prefs::Save());
    Reopen();
    // The default of -1 differs from the 5 a conversion would give, so a silent int to float
    // conversion is caught.
    EXPECT_EQ(Prefs::GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(Prefs::GetString("i", "d"), "d");
    EXPECT_EQ(Prefs::GetInt("f", -1), -1);
    // The text "7" would parse as a number, yet a typed read must not try.
    EXPECT_EQ(Prefs::GetInt("s", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("s", -1.0f), -1.0f);
    EXPECT_EQ(Prefs::GetInt("missing", 9), 9);
    EXPECT_EQ(Prefs::GetInt("i"), 5);
    EXPECT_EQ(Prefs::GetFloat("f"), 2.5f);
    EXPECT_EQ(Prefs::GetString("s"), "7");

    // Setting a key with another type replaces its type.
    Prefs::SetString("i", "now text");
    EXPECT_EQ(Prefs::GetInt("i", -1), -1);
    EXPECT_EQ(Prefs::GetString("i"), "now text");
}

TEST_F(PrefsTest, OpenCreatesNothingAndCloseSavesOnlyChanges) {
    Prefs::Open(m_dir.Str());
    // Asking for a key is not a change, so the Close that follows has nothing to write and the
    // folder stays empty.
    EXPECT_FALSE(Prefs::HasKey("x"));
    Prefs::Close();
    EXPECT_TRUE(FilesIn(m_dir.Path()).empty());

    // The folder itself is made by the first save.
    fs::path nested = m_dir.Path() / "a" / "b";
    // Neither "a" nor "b" exists yet, and opening such a path must still work.
    Prefs::Open(nested.string());
    Prefs::SetInt("x", 1);
    Prefs::Close();  // unsaved change: saved here
    Prefs::Open(nested.string());
    EXPECT_EQ(Prefs::GetInt("x"), 1);
}

TEST_F(PrefsTest, DeletionsPersist) {
    Prefs::Open(m_dir.Str());
    Prefs::SetInt("a", 1);
    Prefs::SetInt("b", 2);
    ASSERT_TRUE(Prefs::Save());
    Reopen();
    Prefs::DeleteKey("a");
    // Deleting a key that was never set has to be harmless, and must not disturb "b".
    Prefs::DeleteKey("never-there");
    // There is no Save before this, so the deletion reaches the disk only if it counts as a change
    // when the store closes.
    Reopen();
    EXPECT_FALSE(Prefs::HasKey("a"));
    EXPECT_EQ(Prefs::GetInt("b"), 2);
    Prefs::DeleteAll();
    Reopen();
    EXPECT_FALSE(Prefs::HasKey("b"));
    // Deleting everything writes a file without entries; it does not remove the file.
    EXPECT_TRUE(fs::exists(File()));
}

TEST_F(PrefsTest, SaveLeavesNoTemporaryFile) {
    Prefs::Open(m_dir.Str());
    Prefs::SetInt("a", 1);
    ASSERT_TRUE(Prefs::Save());
    // The second save replaces an existing file, a different case from the first, which creates
    // it.
    Prefs::SetInt("a", 2);
    ASSERT_TRUE(Prefs::Save());
    // Comparing the whole listing catches a leftover under any name, not just the expected
    // temporary one.
    EXPECT_EQ(FilesIn(m_dir.Path()), std::set<std::string>{"prefs.json"});
}

TEST_F(PrefsTest, FailedSaveKeepsThePreviousFile) {
    Prefs::Open(m_dir.Str());
    Prefs::SetInt("a", 1);
    ASSERT_TRUE(Prefs::Save());
    const std::string before = test::ReadFile(File());

    // A directory where the temporary file goes makes the write fail before any rename.
    fs::create_directory(m_dir.Path() / "prefs.json.tmp");
    // A child makes the directory non-empty, so a plain remove cannot clear it out of the way and
    // let the save succeed.
    fs::create_directory(m_dir.Path() / "prefs.json.tmp" / "keep");
    // The new value makes the content differ from the saved one, so a file that was replaced after
    // all would fail the comparison below.
    Prefs::SetInt("a", 2);
    test::LogCapture log;
    EXPECT_FALSE(Prefs::Save());
    EXPECT_GE(log.CountAtLeast(LogLevel::Error), 1u);
    EXPECT_EQ(test::ReadFile(File()), before);
    // Clears the obstacle before TearDown, whose Close may try to write the value 2 again.
    fs::remove_all(m_dir.Path() / "prefs.json.tmp");
}

// Regression: texts that are not UTF-8 came back with U+FFFD after a save, and two such keys
// collapsed into one.
TEST_F(PrefsTest, BytesThatAreNotUtf8ReadBackAsStored) {
    struct Case {
        const char* what;
        std::string key, value;
    };
    // The two latin-1 keys would both turn into "k" plus U+FFFD if bad bytes were replaced.
    // Several texts hold a real backslash beside a bad byte, so escaping must keep the four
    // characters \x41 from coming back as "A". The texts with a NUL give their length, because
    // construction from a plain literal would stop at the NUL.
    const Case cases[] = {
        {"latin-1 value", "name", "caf\xe9"},
        {"latin-1 key 1", "k\xe9", "one"},
        {"latin-1 key 2", "k\xe8", "two"},
        {"both", "\xff\xfe", "\x80\x81\\x41"},
        {"backslashes next to a bad byte", "a\\x41\xc0", "\\\\\xc3"},
        {"cut sequence", "cut\xe2\x82", "\xf0\x9f\x98"},
        {"surrogate and overlong", "\xed\xa0\x80", "\xc0\xaf"},
        {"nul byte", std::string("n\0\xfful", 5), std::string("v\0\x01", 3)},
        {"valid text stays in values", "plain \\x41", "Zo\xc3\xab \\ \xe2\x82\xac"},
    };
    Prefs::Open(m_dir.Str());
    for (const Case& c : cases) Prefs::SetString(c.key, c.value);
    // Numbers under such keys must keep their type as well, so the escaped form cannot be for
    // texts alone.
    Prefs::SetInt("\xfe int", -7);
    Prefs::SetFloat("\xfe float", 0.25f);
    ASSERT_TRUE(Prefs::Save());
    Reopen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Prefs::GetString(c.key, "<none>"), c.value);
    }
    EXPECT_EQ(Prefs::GetInt("\xfe int"), -7);
    EXPECT_EQ(Prefs::GetFloat("\xfe float"), 0.25f);
    // EF BF BD is U+FFFD in UTF-8, the key both "k" entries would have merged into.
    EXPECT_FALSE(Prefs::HasKey("k\xef\xbf\xbd"));
    const std::string file = test::ReadFile(File());
    EXPECT_EQ(file.find("\xef\xbf\xbd"), std::string::npos) << "no replacement character";
    const auto doc = nlohmann::json::parse(file);
    EXPECT_TRUE(doc["values"].contains("plain \\x41")) << "valid texts stay where they were";
    // The key "name" is valid text, but its value is not, so the entry as a whole moves to the
    // escaped list.
    EXPECT_FALSE(doc["values"].contains("name"));
    bool found = false;
    // The byte E9 is expected as the four characters \xe9. The entry carries its own key and type,
    // since it no longer sits under a key in "values".
    for (const auto& e : doc["escaped"])
        found = found || (e["k"] == "name" && e["v"] == "caf\\xe9" && e["t"] == "string");
    EXPECT_TRUE(found) << file;
}

// Files written before the escaped list, and hand-made ones, read as they always did.
TEST_F(PrefsTest, EscapedEntriesAndTheFilesBeforeThem) {
    test::WriteFile(
        File(),
        "{\"version\":1,\"values\":{\"a\\\\x41\":{\"t\":\"string\",\"v\":\"x\\\\xff\"}},"
        "\"escaped\":[{\"k\":\"b\\\\xff\",\"t\":\"string\",\"v\":\"\\\\\\\\\\\\x00\"},"
        "{\"k\":\"n\",\"t\":\"int\",\"v\":3}]}");
    Prefs::Open(m_dir.Str());
    EXPECT_EQ(Prefs::GetString("a\\x41"), "x\\xff") << "\"values\" is never unescaped";
    EXPECT_EQ(Prefs::GetString("b\xff"), std::string("\\\0", 2));
    // A plain key and a number are accepted in the list even though neither needs escaping.
    EXPECT_EQ(Prefs::GetInt("n"), 3);
}

// Regression: a failed save said "cannot write ..." without the system's reason.
TEST_F(PrefsTest, AFailedSaveGivesTheSystemsReason) {
    Prefs::Open(m_dir.Str());
    fs::create_directory(m_dir.Path() / "prefs.json.tmp");
    Prefs::SetInt("a", 2);
    test::LogCapture log;
    EXPECT_FALSE(Prefs::Save());
    // Builds the expected reason with strerror, so the check does not depend on the system's
    // wording. The path named is the temporary file's, as that is the one that could not be
    // written.
    EXPECT_TRUE(log.Contains("cannot write " + (m_dir.Path() / "prefs.json.tmp").string() + ": " +
                             std::strerror(EISDIR)));
    fs::remove_all(m_dir.Path() / "prefs.json.tmp");
}

TEST_F(PrefsTest, SaveWithoutOpenFails) {
    test::LogCapture log;
    Prefs::SetInt("a", 1);
    EXPECT_FALSE(Prefs::Save());
    // One error in total for both calls: a value may be set with no folder open, and the failure
    // is reported once.
    EXPECT_EQ(log.CountAtLeast(LogLevel::Error), 1u);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The content ends at its first NUL.
struct DamagedCase {
    const char* name;
    const char* content;
};
// GoogleTest finds this by the argument's namespace and prints the name in place of the struct's
// raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class PrefsDamagedTest : public PrefsTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(PrefsDamagedTest, IsKeptAsideReportedAndReplaced) {
    const std::string content = GetParam().content;
    test::WriteFile(File(), content);
    test::LogCapture log;
    Prefs::Open(m_dir.Str());

    const fs::path aside = m_dir.Path() / "prefs.json.damaged";
    // The damaged file is moved, not copied, so nothing unreadable is left under the normal name.
    EXPECT_FALSE(fs::exists(File()));
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(test::ReadFile(aside), content);
    // Damage is reported once, and that report has to lead the user both to the file and to where
    // it went.
    ASSERT_EQ(log.CountAtLeast(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(File().string()));
    EXPECT_TRUE(log.Contains(aside.string()));
    // Several of the shapes contain an entry "a", and none of them may be loaded.
    EXPECT_FALSE(Prefs::HasKey("a"));

    Prefs::SetInt("a", 3);
    ASSERT_TRUE(Prefs::Save());
    Reopen();
    EXPECT_EQ(Prefs::GetInt("a"), 3);
    // Saving new values must not touch the copy that was kept.
    EXPECT_EQ(test::ReadFile(aside), content);
}

// The shapes go from text that is not JSON to well-formed documents breaking a single rule.
// 2147483648 is one more than an int32 can hold, \q is no known escape, and a key present in both
// "values" and "escaped" is refused because the two could disagree.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PrefsDamagedTest,
    ::testing::Values(
        DamagedCase{"NotJson", "{\"version\":1,\"values\":{\"a\":"}, DamagedCase{"Empty", ""},
        DamagedCase{"Array", "[1,2]"}, DamagedCase{"NoValues", "{\"version\":1}"},
        DamagedCase{"NoVersion", "{\"values\":{}}"},
        DamagedCase{"UnknownVersion", "{\"version\":2,\"values\":{}}"},
        DamagedCase{"ValuesNotObject", "{\"version\":1,\"values\":[]}"},
        DamagedCase{"EntryNotObject", "{\"version\":1,\"values\":{\"a\":5}}"},
        DamagedCase{"UnknownType", "{\"version\":1,\"values\":{\"a\":{\"t\":\"bool\",\"v\":1}}}"},
        DamagedCase{"IntAsText", "{\"version\":1,\"values\":{\"a\":{\"t\":\"int\",\"v\":\"5\"}}}"},
        DamagedCase{"IntFraction", "{\"version\":1,\"values\":{\"a\":{\"t\":\"int\",\"v\":1.5}}}"},
        DamagedCase{"IntTooBig",
                    "{\"version\":1,\"values\":{\"a\":{\"t\":\"int\",\"v\":2147483648}}}"},
        DamagedCase{"FloatAsWord",
                    "{\"version\":1,\"values\":{\"a\":{\"t\":\"float\",\"v\":\"big\"}}}"},
        DamagedCase{"StringAsNumber",
                    "{\"version\":1,\"values\":{\"a\":{\"t\":\"string\",\"v\":1}}}"},
        DamagedCase{"NoValue", "{\"version\":1,\"values\":{\"a\":{\"t\":\"int\"}}}"},
        DamagedCase{"EscapedNotArray", "{\"version\":1,\"values\":{},\"escaped\":{}}"},
        DamagedCase{"EscapedWithoutKey",
                    "{\"version\":1,\"values\":{},\"escaped\":[{\"t\":\"int\",\"v\":1}]}"},
        DamagedCase{"EscapedBadEscape",
                    "{\"version\":1,\"values\":{},\"escaped\":[{\"k\":"
                    "\"\\\\q\",\"t\":\"int\",\"v\":1}]}"},
        DamagedCase{"EscapedKeyTwice",
                    "{\"version\":1,\"values\":{\"a\":{\"t\":\"int\",\"v\":1}},"
                    "\"escaped\":[{\"k\":\"a\",\"t\":\"int\",\"v\":2}]}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, OneBadValueDiscardsNoneOfTheGoodOnesOnDisk) {
    // The whole file is kept aside, good values included, rather than half-loaded.
    const std::string content =
        "{\"version\":1,\"values\":{\"good\":{\"t\":\"int\",\"v\":1},"
        "\"bad\":{\"t\":\"int\",\"v\":\"x\"}}}";
    test::WriteFile(File(), content);
    test::LogCapture log;
    Prefs::Open(m_dir.Str());
    EXPECT_FALSE(Prefs::HasKey("good"));
    EXPECT_EQ(test::ReadFile(m_dir.Path() / "prefs.json.damaged"), content);
}

TEST_F(PrefsTest, LaterDamageNeverOverwritesAnEarlierKeptCopy) {
    test::LogCapture log;
    // Open moves the file aside in each round, taking the first free name: no suffix, then .1,
    // then .2. A fixed name would leave only "third".
    for (const char* content : {"first", "second", "third"}) {
        test::WriteFile(File(), content);
        Prefs::Open(m_dir.Str());
        Prefs::Close();
    }
    EXPECT_EQ(test::ReadFile(m_dir.Path() / "prefs.json.damaged"), "first");
    EXPECT_EQ(test::ReadFile(m_dir.Path() / "prefs.json.damaged.1"), "second");
    EXPECT_EQ(test::ReadFile(m_dir.Path() / "prefs.json.damaged.2"), "third");
    EXPECT_TRUE(log.Contains((m_dir.Path() / "prefs.json.damaged.2").string()));
}

}  // namespace
}  // namespace rk::engine
