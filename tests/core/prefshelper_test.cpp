/*
 * Checks how PrefsHelper keeps a map of text pairs in the stored setting "car" as one JSON object.
 * Each test opens Prefs on its own temporary folder and starts a helper by running one frame. It
 * then changes the map through the helper and reads the setting directly, or reopens Prefs to see
 * what was really written.
 */
#include "core/PrefsHelper.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

using engine::Prefs;
using engine::SceneObject;

class PrefsHelperTest : public ::testing::Test {
protected:
    void SetUp() override { Prefs::Open(dir.Str()); }
    void TearDown() override { Prefs::Close(); }

    // A new helper that has started (and so loaded).
    PrefsHelper* Started() {
        auto* helper = SceneObject::Create("prefs")->AddComponent<PrefsHelper>();
        engine.Frame();
        return helper;
    }
    void Reopen() {
        Prefs::Close();
        Prefs::Open(dir.Str());
    }

    // TearDown closes Prefs before any member is destroyed, and engine goes before dir, so the
    // folder outlives both.
    test::TempDir dir;
    test::LogCapture log;
    engine::Engine engine;
};

TEST_F(PrefsHelperTest, PairsSurviveSaveAndReloadAsOneJsonObject) {
    PrefsHelper* helper = Started();
    EXPECT_TRUE(helper->baseData.empty());
    helper->SetData("name", "Zoë \"q\"", false);
    helper->SetData("level", "12", true);
    // This save also writes the pair set above without one. Keys come out sorted, so level
    // precedes name.
    EXPECT_EQ(Prefs::GetString("car"), R"({"level":"12","name":"Zoë \"q\""})");

    Reopen();
    PrefsHelper* again = Started();
    EXPECT_EQ(again->GetData("name", "d"), "Zoë \"q\"");
    EXPECT_EQ(again->GetData("level", "d"), "12");
    EXPECT_EQ(again->GetData("missing", "d"), "d");
    EXPECT_EQ(again->GetData(std::nullopt, "d"), std::nullopt);
    EXPECT_EQ(again->GetData("missing", std::nullopt), std::nullopt);
}

TEST_F(PrefsHelperTest, SetDataWithoutSaveWritesNothingUntilQuit) {
    PrefsHelper* helper = Started();
    helper->SetData("k", "v", false);
    helper->SetData(std::nullopt, "ignored", true);  // absent key: nothing, not even a save
    EXPECT_FALSE(Prefs::HasKey("car"));
    engine.Quit();
    Reopen();
    EXPECT_EQ(Prefs::GetString("car"), R"({"k":"v"})");
}

TEST_F(PrefsHelperTest, AnEmptyMapNeverReachesTheStoredSetting) {
    Prefs::SetString("car", R"({"old":"1"})");
    PrefsHelper* helper = Started();
    helper->baseData.clear();
    helper->Save();
    EXPECT_EQ(Prefs::GetString("car"), R"({"old":"1"})");
}

TEST_F(PrefsHelperTest, AStoredTextThatIsNoObjectOfTextsLeavesTheMapEmpty) {
    // The third text has one good pair, yet the number beside it makes the whole object rejected.
    const char* bad[] = {"not json", "[1,2]", R"({"a":"x","b":2})", R"("text")", "{"};
    for (const char* text : bad) {
        Prefs::SetString("car", text);
        PrefsHelper* helper = Started();
        EXPECT_TRUE(helper->baseData.empty()) << text;
        EXPECT_EQ(Prefs::GetString("car"), text) << "the stored text is left as it was";
    }
    EXPECT_GE(log.CountAtLeast(engine::LogLevel::Error), 5u);
}

}  // namespace
}  // namespace rk
