// The script host over encrypted packages: package choice by version, the loader and its patch
// files, entry scripts, pause / quit forwarding, the maintenance step, Dispose and Restart.
#include <gtest/gtest.h>

#include "app/LuaManager.h"
#include "base/MacroDefinition.h"
#include "io/FileUtils.h"
#include "script/LuaEnv.h"
#include "support/AppFixture.h"

namespace rk::test {

namespace {

// The tests build both the patch file name and the listed digest from this one result, so the two
// agree unless a test makes them differ on purpose.
std::string Md5(const std::string& s) {
    return FileUtils::GetStringMD5(s);
}

// Drives the host in its two stages: PreLoadLua runs the first package, unpack_lua.txt, and
// StartGame runs the main one, need_pack_lua.txt. Tests write the files before the stage that
// reads them, and the packaged scripts print marked lines that show which copy was run.
class LuaManagerTest : public AppTest {
protected:
    LuaManagerTest() { host = engine::SceneObject::Create("AppRoot")->AddComponent<LuaManager>(); }
    // The marker ends up in the printed line, so a test learns which package was used from the log
    // alone. Module names inside a package are in lower case.
    void ShippedFirst(const std::string& marker) {
        WriteBytes(
            Package() / "unpack_lua.txt",
            MakePackage({{"unpack.gamestartmain", "print('script: first " + marker + "')"}}));
    }
    // The folder name carries the number 12, so this package is a candidate just when the test
    // also calls Version with 12 as its first argument.
    void DownloadedFirst(const std::string& marker) {
        WriteBytes(
            Data() / "AB_12" / "unpack_lua.txt",
            MakePackage({{"unpack.gamestartmain", "print('script: first " + marker + "')"}}));
    }
    // The additional key holds a boolean, which checks that the reader accepts entries it does not
    // use.
    void Version(int force, int lua) {
        WriteFile(Package() / "version.json",
                  "{\"ForceUpdateABVersion\": " + std::to_string(force) +
                      ", \"luaVersion\": " + std::to_string(lua) + ", \"other\": true}");
    }
    // An error in the text comes out as a ScriptError, unlike SafeDoString, which logs it. The
    // environment must exist, so do not call this after Dispose.
    void Run(const std::string& lua) { host->GetLuaEnv()->DoString(lua); }
    std::vector<std::string> ScriptLines() const { return LinesStartingWith({"script: "}); }

    LuaManager* host;
};

}  // namespace

// The shipped luaVersion is 7. A stored 8 selects the downloaded package if its file is there; a
// stored 7 or 6, no stored version, or a missing file all lead to the shipped one. Equal versions
// therefore count as not newer.
TEST_F(LuaManagerTest, FirstPackageChoiceByStoredVersion) {
    struct Case {
        std::optional<int> stored;
        bool downloadedPresent;
        const char* used;
    };
    for (const Case& c :
         {Case{7, true, "shipped"}, Case{8, false, "shipped"}, Case{std::nullopt, true, "shipped"},
          Case{8, true, "downloaded"}, Case{6, true, "shipped"}}) {
        // The -99 just stands for "nothing stored" in the failure message; it is not written to
        // the preferences.
        SCOPED_TRACE(::testing::Message() << c.stored.value_or(-99) << c.downloadedPresent);
        // The rows share one host, so files, preferences, opened packages and log lines of the
        // previous row are removed first. Otherwise a row could pass on what an earlier one left
        // behind.
        std::filesystem::remove_all(Data() / "AB_12");
        engine::Prefs::DeleteAll();
        KVPackageManagerEX::Instance().Clear();
        log.Clear();
        Version(12, 7);
        ShippedFirst("shipped");
        if (c.downloadedPresent) DownloadedFirst("downloaded");
        // The 12 inside the key is the ForceUpdateABVersion written above; a version stored under
        // another number would not count for this row.
        if (c.stored) engine::Prefs::SetInt("APP_ForLua_12_LuaPatchVer", *c.stored);
        host->PreLoadLua();
        EXPECT_EQ(ScriptLines(), std::vector<std::string>{std::string("script: first ") + c.used});
        EXPECT_EQ(LuaManager::ForceUpdateABVersion, "12");
        // Lua's require keeps a loaded module under its name and would not run it again. Dropping
        // the entry makes the next row print its own line.
        Run("package.loaded['Unpack.GameStartMain'] = nil");
    }
}

// With no version.json the version and the download path stay empty, and both stages fall back to
// the shipped files.
TEST_F(LuaManagerTest, WithoutVersionFileBothShippedPackagesAreUsed) {
    ShippedFirst("shipped");
    // Stored under the key with an empty version: it must not select anything.
    engine::Prefs::SetInt("APP_ForLua__LuaPatchVer", 99);
    host->PreLoadLua();
    EXPECT_EQ(LuaManager::ForceUpdateABVersion, "");
    EXPECT_EQ(PathManager::PersistentDataUnpackLuaPath, "");
    EXPECT_TRUE(log.Contains("xxx load unpack from BaseData:"));
    EXPECT_EQ(ScriptLines(), std::vector<std::string>{"script: first shipped"});
    // Written after PreLoadLua on purpose: the main package is not needed until StartGame, which
    // has to pick it up from here.
    WriteBytes(Package() / "need_pack_lua.txt",
               MakePackage({{"applogic.appmain",
                             "AppMain = {Start = function() print('script: "
                             "main shipped') end}"}}));
    host->StartGame();
    EXPECT_TRUE(log.Contains("xxx load pack from BaseData:"));
    EXPECT_EQ(ScriptLines().back(), "script: main shipped");
}

// The four texts are a cut-off object, an array in place of an object, an object without
// ForceUpdateABVersion, and one with text where a number belongs. Each is reported and start-up
// still reaches the shipped script.
TEST_F(LuaManagerTest, ADamagedVersionFileIsReportedAndTheShippedPackageUsed) {
    for (const char* text :
         {"{", "[]", R"({"luaVersion": 3})", R"({"ForceUpdateABVersion": "x", "luaVersion": 3})"}) {
        SCOPED_TRACE(text);
        log.Clear();
        KVPackageManagerEX::Instance().Clear();
        WriteFile(Package() / "version.json", text);
        ShippedFirst("shipped");
        host->PreLoadLua();
        EXPECT_TRUE(log.Contains("xxx version.json unreadable"));
        EXPECT_EQ(ScriptLines(), std::vector<std::string>{"script: first shipped"});
        Run("package.loaded['Unpack.GameStartMain'] = nil");
    }
}

// No version is stored in the preferences here. For the main package the presence of the
// downloaded file decides, whereas the first package would stay with the shipped copy in that
// case.
TEST_F(LuaManagerTest, TheDownloadedMainPackageWinsWhenPresent) {
    Version(12, 7);
    ShippedFirst("shipped");
    host->PreLoadLua();
    WriteBytes(Package() / "need_pack_lua.txt",
               MakePackage({{"applogic.appmain",
                             "AppMain = {Start = function() print('script: "
                             "main shipped') end}"}}));
    WriteBytes(Data() / "AB_12" / "need_pack_lua.txt",
               MakePackage({{"applogic.appmain",
                             "AppMain = {Start = function() print('script: "
                             "main downloaded') end}"}}));
    host->StartGame();
    EXPECT_TRUE(log.Contains("xxx load pack from PersistentData"));
    EXPECT_EQ(ScriptLines().back(), "script: main downloaded");
    EXPECT_TRUE(host->HasGameStart());
}

// The base fixture has already created the host, so this constructor can run the first stage at
// once. The tests then call LoadCustomLua in place of StartGame and look at what require returns.
class PatchTest : public LuaManagerTest {
protected:
    PatchTest() {
        Version(12, 7);
        ShippedFirst("shipped");
        // Two modules end in appmain but sit under different prefixes, which lets a test see that
        // a patch is matched by the last part of the name.
        WriteBytes(Package() / "need_pack_lua.txt",
                   MakePackage({{"applogic.appmain", "return 'from package'"},
                                {"other.appmain", "return 'other from package'"},
                                {"applogic.helper", "return 'helper from package'"}}));
        host->PreLoadLua();
    }
    // The argument is pasted in as raw JSON, so the caller supplies the square brackets. The
    // numbers 5 and 3 are later read back as the strings "5" and "3".
    void PatchList(const std::string& infos) {
        WriteFile(Data() / "version_temp.json",
                  R"({"abVersion": 5, "patchIndex": 3, "patchInfos": )" + infos + "}");
    }
    // The result travels through a global, which is then read from the Lua stack. The text is
    // copied into a std::string before the pop, because the pointer belongs to Lua. Clearing
    // package.loaded lets the same module be required again after the patches change.
    std::string Require(const std::string& module) {
        Run("_G.result = tostring(require('" + module + "'))");
        Run("package.loaded['" + module + "'] = nil");
        lua_State* L = host->GetLuaEnv()->State();
        lua_getglobal(L, "result");
        std::string r = lua_tostring(L, -1);
        lua_pop(L, 1);
        return r;
    }
    // An empty string means that require succeeded, so a check against "" is a check that it
    // failed.
    std::string RequireError(const std::string& module) {
        try {
            Run("require('" + module + "')");
        } catch (const script::ScriptError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(PatchTest, APatchServesEveryModuleOfThatFileName) {
    const std::string source = "return 'from patch'";
    WriteFile(Data() / "LuaPatch" / ("AppMain" + Md5(source) + ".lua"), source);
    PatchList(R"([{"name": "AppMain", "md5": ")" + Md5(source) + R"("}])");
    host->LoadCustomLua();
    EXPECT_EQ(LuaManager::ABVersion, "5");
    EXPECT_EQ(LuaManager::PatchIndex, "3");
    EXPECT_TRUE(log.Contains("patchinfo:AppMain"));
    EXPECT_EQ(Require("AppLogic.AppMain"), "from patch");
    EXPECT_EQ(Require("Other.AppMain"), "from patch");
    EXPECT_EQ(Require("AppLogic.Helper"), "helper from package");
    EXPECT_TRUE(log.Contains("xxx load patch:"));
}

// The digest is in upper case in the list and in the file name, yet the patch is accepted. The
// first entry says "feed", for which no file is written, so the served text shows that the second
// entry replaced it.
TEST_F(PatchTest, TheListedMd5IsComparedInLowerCaseAndTheLastDuplicateWins) {
    const std::string source = "return 'from patch'";
    std::string upper = Md5(source);
    // The cast to unsigned char is required by toupper, whose behaviour is undefined for negative
    // values other than EOF.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    WriteFile(Data() / "LuaPatch" / ("AppMain" + upper + ".lua"), source);
    PatchList(R"([{"name": "AppMain", "md5": "feed"}, {"name": "AppMain", "md5": ")" + upper +
              R"("}])");
    host->LoadCustomLua();
    EXPECT_EQ(Require("AppLogic.AppMain"), "from patch");
}

// Covers changed content, a listed patch without a file, a name with a backslash and a digest that
// holds path parts. AppMain and Helper also exist in the package, yet require fails for them: a
// listed patch that cannot be used does not fall back to the packaged module.
TEST_F(PatchTest, MissingTamperedOrHostilePatchesAreNotServedAtAll) {
    const std::string source = "return 'from patch'";
    const std::string md5 = Md5(source);
    // The file name carries the expected digest while the content differs, so the mismatch can be
    // found only by hashing what was read.
    WriteFile(Data() / "LuaPatch" / ("AppMain" + md5 + ".lua"), "return 'tampered'");
    WriteFile(Data() / "LuaPatch" / ("\\evil" + md5 + ".lua"), source);
    PatchList(R"([{"name": "AppMain", "md5": ")" + md5 + R"("},
                  {"name": "Helper", "md5": "0123"},
                  {"name": "\\evil", "md5": ")" +
              md5 + R"("},
                  {"name": "Other", "md5": "../../x"}])");
    host->LoadCustomLua();
    // The error has to contain the module name as the script wrote it, with its capitals, and not
    // the lower-case form used for lookup.
    EXPECT_NE(RequireError("AppLogic.AppMain").find("AppLogic.AppMain"), std::string::npos);
    EXPECT_TRUE(log.Contains("xxx patch md5 mismatch"));
    EXPECT_NE(RequireError("AppLogic.Helper"), "") << "a listed patch with no file";
    // Two levels of escaping apply: the C++ literal gives Lua the text x.\\evil, which Lua reads
    // as x.\evil. Its last part is then \evil, the same name as in the list.
    EXPECT_NE(RequireError("x.\\\\evil"), "");
    EXPECT_NE(RequireError("Some.Other"), "");
    EXPECT_TRUE(log.Contains("xxx refused patch entry"));
}

// The third text has a good abVersion of 2 and a broken patch entry. ABVersion must still be "1"
// afterwards, so the list has to be read completely before its values are put in place.
TEST_F(PatchTest, ADamagedPatchListChangesNothing) {
    LuaManager::ABVersion = "1";
    for (const char* text :
         {"{", R"({"patchInfos": []})", R"({"abVersion": 2, "patchInfos": [{"name": 1}]})"}) {
        SCOPED_TRACE(text);
        WriteFile(Data() / "version_temp.json", text);
        host->LoadCustomLua();
        EXPECT_EQ(LuaManager::ABVersion, "1");
        EXPECT_TRUE(LuaManager::luaPatchInfo.empty());
        EXPECT_EQ(Require("AppLogic.AppMain"), "from package");
    }
}

// The script asks for No.Such but the log line shows no.such, since package lookup works on the
// lower-case name.
TEST_F(LuaManagerTest, AModuleInNoPackageIsAScriptErrorWithTheCannotFindLine) {
    ShippedFirst("shipped");
    host->PreLoadLua();
    EXPECT_THROW(Run("require('No.Such')"), script::ScriptError);
    EXPECT_TRUE(log.Contains("xxx error cannt find name =  no.such"));
}

// With LUA_FROM_AB off, modules are read from files whose folders and capitals follow the module
// name, so Unpack.GameStartMain becomes Unpack/GameStartMain.lua.
TEST_F(LuaManagerTest, LooseScriptsReceiveTheFileNameAndStayInTheirFolder) {
    ScopedSwitch loose(BuildSwitch::LUA_FROM_AB, false);
    WriteFile(LooseScripts() / "Unpack" / "GameStartMain.lua",
              "print('script: loose ' .. debug.getinfo(1, 'S').source)");
    // A file that would print a line if it were reached; the last check of the test counts that
    // line and expects none.
    WriteFile(root.Path() / "outside.lua", "print('script: escaped')");
    host->PreLoadLua();
    // Lua marks a chunk that came from a file with a leading @. What follows must be the path
    // relative to the script folder, not the full path on disk.
    EXPECT_EQ(ScriptLines(), std::vector<std::string>{"script: loose @Unpack/GameStartMain.lua"});
    // The names try a parent folder, an absolute path, a double dot between words and backslashes.
    // The last literal reaches Lua with doubled backslashes and is read there as x\..\outside.
    for (const char* hostile : {"../outside", "/etc/passwd", "a..outside", "x\\\\..\\\\outside"}) {
        SCOPED_TRACE(hostile);
        EXPECT_THROW(Run(std::string("require('") + hostile + "')"), script::ScriptError);
    }
    EXPECT_TRUE(log.Contains("xxx refused module name"));
    EXPECT_EQ(LinesStartingWith({"script: escaped"}).size(), 0u);
}

// The first pause and resume come before StartGame and must leave no line, although the script
// environment is already running. After StartGame the same events arrive in order, followed by
// quit.
TEST_F(LuaManagerTest, PauseResumeAndQuitReachTheScriptsOnlyOnceTheGameRuns) {
    ShippedFirst("shipped");
    WriteBytes(Package() / "need_pack_lua.txt", MakePackage({{"applogic.appmain", R"(
AppMain = {}
function AppMain.Start() end
function AppMain.OnApplicationPause() print('script: pause') end
function AppMain.OnApplicationUnPause() print('script: unpause') end
function AppMain.OnApplicationQuit() print('script: quit') end)"}}));
    host->PreLoadLua();
    engine.SetPaused(true);
    engine.SetPaused(false);
    EXPECT_TRUE(LinesStartingWith({"script: pause", "script: unpause"}).empty());
    host->StartGame();
    engine.SetPaused(true);
    engine.SetPaused(false);
    engine.Quit();
    EXPECT_EQ(ScriptLines(), (std::vector<std::string>{"script: first shipped", "script: pause",
                                                       "script: unpause", "script: quit"}));
}

// One sixteenth is exact in binary, so the times can be compared with plain equality. The step
// needs more than 1.0 s since the last one: frame 33 is at 2.0625 s, exactly 1.0 after 1.0625, and
// does nothing; frame 34 at 2.125 s runs it.
TEST_F(LuaManagerTest, TheMaintenanceStepRunsOnTheFirstFramePastOneSecond) {
    // 1/16 s per frame: frame 16 is at 1.0 s (not past), frame 17 at 1.0625 s.
    Frames(16);
    EXPECT_EQ(LuaManager::lastGCTime, 0.0);
    Frames(1);
    EXPECT_EQ(LuaManager::lastGCTime, 1.0625);
    Frames(14);  // 0.875 s after the step
    EXPECT_EQ(LuaManager::lastGCTime, 1.0625);
    Frames(2);  // exactly 1.0 s after: still not past
    EXPECT_EQ(LuaManager::lastGCTime, 1.0625);
    Frames(1);
    EXPECT_EQ(LuaManager::lastGCTime, 2.125);
}

// SafeDoString must not throw: indexing nil becomes a log line at error level.
TEST_F(LuaManagerTest, ErrorsInScriptTextsAreLoggedWithTheTrace) {
    host->SafeDoString("local x = nil; x.y = 1");
    bool found = false;
    // The rfind with position 0 tests for a prefix. The line break followed by a space shows that
    // trace lines come after the message.
    for (auto& l : log.Lines())
        if (l.level == engine::LogLevel::Error && l.message.rfind("xxx lua exception : ", 0) == 0 &&
            l.message.find("\n ") != std::string::npos)
            found = true;
    EXPECT_TRUE(found);
    host->StartShowLoginView();  // GameStartMain is not defined
    EXPECT_TRUE(log.Contains("GameStartMain.lua"));
}

// Three calls lead to two runs: PreLoadLua runs the module, LoadScript finds it loaded already,
// and ReloadScript runs it afresh.
TEST_F(LuaManagerTest, ReloadScriptRunsTheModuleAgain) {
    ScopedSwitch loose(BuildSwitch::LUA_FROM_AB, false);
    WriteFile(LooseScripts() / "Unpack" / "GameStartMain.lua", "print('script: ran')");
    host->PreLoadLua();
    host->LoadScript(LuaManager::preLoadMainLua);
    host->ReloadScript(LuaManager::preLoadMainLua);
    EXPECT_EQ(ScriptLines().size(), 2u);
}

// Dispose leaves the host alive without an environment. Later calls have to accept that: Restart
// does not create a new one, and SafeDoString and PreLoadLua return without running anything.
TEST_F(LuaManagerTest, DisposeAndRestart) {
    host->Dispose();
    EXPECT_EQ(host->GetLuaEnv(), nullptr);
    EXPECT_EQ(CurrentScriptEnv(), nullptr);
    host->Restart();  // nothing left to restart
    EXPECT_EQ(host->GetLuaEnv(), nullptr);
    host->SafeDoString("error('never runs')");
    host->PreLoadLua();
    EXPECT_FALSE(log.Contains("never runs"));
}

// The second argument of MakePackage replaces the default key, so the host cannot open the file.
// PreLoadLua reports this, then reports the module as not found, and returns without throwing.
TEST_F(LuaManagerTest, AWrongKeyPackageIsReportedAndStartUpGoesOn) {
    WriteBytes(Package() / "unpack_lua.txt",
               MakePackage({{"unpack.gamestartmain", "print('x')"}}, "another key"));
    host->PreLoadLua();
    EXPECT_TRUE(log.Contains("xxx load lua package failed"));
    EXPECT_TRUE(log.Contains("xxx error cannt find name =  unpack.gamestartmain"));
}

}  // namespace rk::test
