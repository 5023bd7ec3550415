/*
 * Checks how settings are read from reelkit.json in a package folder or zip archive, and how they
 * are looked up. Load fills one static store that Get reads, with environment variables taking
 * precedence over the file. Damaged, missing or too deeply nested files leave the store without
 * values. Since the store and the environment belong to the whole process, the tests have to clean
 * up both after themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Settings.h"
#include "support/TestSupport.h"
#include "support/ZipFixture.h"

namespace rk::engine {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Without this, a value set by one test would be seen by the next one in the same process.
    void TearDown() override {
        unsetenv("REELKIT_LOGLEVEL");
        Settings::Clear();
    }
    test::TempDir dir;
};

TEST_F(SettingsTest, FileValuesAndEnvironmentOverride) {
    // One value of each scalar JSON type; Get hands all of them back as text, the number 0.5 as
    // "0.5" and the boolean as "true".
    test::WriteFile(dir.Path() / "reelkit.json",
                    R"({"logLevel": "warning", "retries": 3, "verbose": true, "ratio": 0.5})");
    Settings::Load(dir.Str());
    EXPECT_EQ(Settings::Get("logLevel"), "warning");
    EXPECT_EQ(Settings::Get("retries"), "3");
    EXPECT_EQ(Settings::Get("verbose"), "true");
    EXPECT_EQ(Settings::Get("ratio"), "0.5");
    EXPECT_EQ(Settings::Get("missing"), std::nullopt);
    EXPECT_EQ(Settings::Get("missing", "dflt"), "dflt");
    // Set after Load and seen without loading again, so the environment is consulted when a value
    // is read.
    setenv("REELKIT_LOGLEVEL", "error", 1);
    EXPECT_EQ(Settings::Get("logLevel"), "error");
}

TEST_F(SettingsTest, EnvironmentNames) {
    // The name is put in upper case behind a prefix, and dots and hyphens become underscores. A
    // change of case inside a word adds no underscore, so logLevel becomes LOGLEVEL.
    EXPECT_EQ(Settings::EnvName("logLevel"), "REELKIT_LOGLEVEL");
    EXPECT_EQ(Settings::EnvName("sdk.scenario-file"), "REELKIT_SDK_SCENARIO_FILE");
}

// Regression: a settings file nested past the JSON depth limit was parsed whole.
TEST_F(SettingsTest, DeeplyNestedFileIsRefusedWithTheReason) {
    test::LogCapture log;
    // "colour" comes before the deep value and is fine by itself; that it is missing afterwards
    // shows that the file is refused as a whole.
    test::WriteFile(dir.Path() / "reelkit.json",
                    "{\"colour\": \"red\", \"x\": " + std::string(100000, '[') +
                        std::string(100000, ']') + "}");
    Settings::Load(dir.Str());
    EXPECT_EQ(Settings::Get("colour"), std::nullopt) << "the defaults apply";
    EXPECT_TRUE(log.Contains("nested deeper than 256 levels"));
}

TEST_F(SettingsTest, DamagedFileIsReportedAndIgnored) {
    test::LogCapture log;
    test::WriteFile(dir.Path() / "reelkit.json", "{ not json");
    Settings::Load(dir.Str());
    EXPECT_EQ(Settings::Get("logLevel"), std::nullopt);
    EXPECT_TRUE(log.Contains("is not a JSON object"));
    // A nested value is refused alone; the rest of the file still counts.
    test::WriteFile(dir.Path() / "reelkit.json", R"({"a": {"b": 1}, "c": "d"})");
    // The second load reads the replaced file. "a" holds an object, which has no plain text value,
    // so it is reported by name while "c" is taken.
    Settings::Load(dir.Str());
    EXPECT_EQ(Settings::Get("c"), "d");
    EXPECT_TRUE(log.Contains("setting 'a'"));
}

TEST_F(SettingsTest, MissingFileMeansNoSettings) {
    Settings::Load(dir.Str());
    EXPECT_EQ(Settings::Get("logLevel"), std::nullopt);
}

}  // namespace
}  // namespace rk::engine

namespace rk::engine {
namespace {

TEST(SettingsArchiveTest, AnArchivePackageCarriesItsSettingsFile) {
    test::TempDir dir;
    test::WriteZip(dir.Path() / "pkg.zip", {{"reelkit.json", R"({"logLevel": "warning"})"}});
    Settings::Load((dir.Path() / "pkg.zip").string());
    EXPECT_EQ(Settings::Get("logLevel"), "warning");
    // Loading an archive without the file also removes the "warning" from the first one: a load
    // replaces the store and does not add to it.
    test::WriteZip(dir.Path() / "bare.zip", {{"other.txt", "x"}});
    Settings::Load((dir.Path() / "bare.zip").string());
    EXPECT_EQ(Settings::Get("logLevel"), std::nullopt) << "no settings file, no settings";
    // This test does not use the fixture, so it has to clear the store itself.
    Settings::Clear();
}

}  // namespace
}  // namespace rk::engine
