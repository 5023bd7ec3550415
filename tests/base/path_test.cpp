/*
 * Checks the path helpers and the table of application paths. The PathUtil tests run rows of text
 * through the helpers, keeping absent text apart from empty text and pinning down what comes back
 * when a marker is not found. The PathManager tests work on static fields derived from three
 * engine roots: a fixture sets the roots, calls Init to build the table, and puts the old roots
 * back afterwards. Between those steps the tests cover version-dependent paths, creation of the
 * writable folder, joining and rebuilding.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/PathManager.h"
#include "base/PathUtil.h"
#include "engine/Paths.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

namespace fs = std::filesystem;
using Text = std::optional<std::string>;
constexpr std::nullopt_t kAbsent = std::nullopt;

// Absent and empty text are different values, both as input and as result: GetFileName gives ""
// for "" but absent for absent, while Replace gives absent for both.
struct OneArgCase {
    const char* op;
    Text input;
    Text expected;
};

// Looks the operation up by name, so a table row needs only text. The map is built on the first
// call and reused, and at() throws for a name it lacks, which makes a mistyped row fail instead of
// being skipped.
Text Call(const std::string& op, const Text& in) {
    static const std::map<std::string, std::function<Text(const Text&)>> ops = {
        {"Replace", PathUtil::Replace},
        {"RemoveResourcePath", PathUtil::RemoveResourcePath},
        {"RemoveresourcePath", PathUtil::RemoveresourcePath},
        {"RemoveWorkAssetsPath", PathUtil::RemoveWorkAssetsPath},
        {"GetAppdataPath", PathUtil::GetAppdataPath},
        {"GetAssetPath", PathUtil::GetAssetPath},
        {"GetFolderName", PathUtil::GetFolderName},
        {"GetFilesParentFolder", PathUtil::GetFilesParentFolder},
        {"GetFileName", PathUtil::GetFileName},
        {"GetFileNameWithoutExtension", PathUtil::GetFileNameWithoutExtension},
        {"GetFileExtension", PathUtil::GetFileExtension},
        {"RemoveFileExtension", PathUtil::RemoveFileExtension},
    };
    return ops.at(op)(in);
}

// clang-format off
const OneArgCase kOneArgCases[] = {
    {"Replace", "a\\b\\c.png", "a/b/c.png"},
    {"Replace", "a/b", "a/b"},
    {"Replace", "", kAbsent},
    {"Replace", kAbsent, kAbsent},

    {"RemoveResourcePath", "Assets/Resources/ui/a.png", "ui/a.png"},
    {"RemoveResourcePath", "Assets\\Resources\\ui\\a.png", "ui/a.png"},
    {"RemoveResourcePath", "Resources/x/Resources/y.png", "y.png"},  // the last one wins
    {"RemoveResourcePath", "Assets/Resources", ""},
    {"RemoveResourcePath", "ui/a.png", "Resources"},
    {"RemoveResourcePath", "Assets/resources/a.png", "Resources"},  // case-sensitive
    {"RemoveResourcePath", "", kAbsent},
    {"RemoveResourcePath", kAbsent, kAbsent},
    {"RemoveresourcePath", "Assets/resources/ui/a.png", "ui/a.png"},
    {"RemoveresourcePath", "Assets/Resources/ui/a.png", "resources"},
    {"RemoveresourcePath", "", kAbsent},

    {"RemoveWorkAssetsPath", "D:\\proj\\workassets\\ui\\a.png", "ui/a.png"},
    {"RemoveWorkAssetsPath", "ui/a.png", "ui/a.png"},
    {"RemoveWorkAssetsPath", "ui\\a.png", "ui\\a.png"},  // not found: unconverted
    {"RemoveWorkAssetsPath", kAbsent, kAbsent},

    {"GetAppdataPath", "x/appdata/1/appdata\\res\\a.bin", "appdata/res/a.bin"},
    {"GetAppdataPath", "x\\res\\a.bin", "x\\res\\a.bin"},
    {"GetAppdataPath", "", kAbsent},
    {"GetAssetPath", "C:\\p\\Assets\\Art\\Assets\\a.png", "Assets/Art/Assets/a.png"},  // first
    {"GetAssetPath", "C:\\p\\assets\\a.png", "C:\\p\\assets\\a.png"},
    {"GetAssetPath", kAbsent, kAbsent},

    {"GetFolderName", "a\\b\\c", "c"},
    {"GetFolderName", "a/b\\c", "c"},
    {"GetFolderName", "a\\b\\", ""},
    {"GetFolderName", "a\\b", "b"},
    {"GetFolderName", "plain", "plain"},
    {"GetFolderName", "", kAbsent},
    {"GetFolderName", kAbsent, kAbsent},

    {"GetFilesParentFolder", "a/b/c.txt", "a/b"},
    {"GetFilesParentFolder", "c.txt", ""},
    {"GetFilesParentFolder", "/c.txt", "/"},
    {"GetFilesParentFolder", "/", kAbsent},
    {"GetFilesParentFolder", "a/b/", "a/b"},
    {"GetFilesParentFolder", "a//b", "a"},
    {"GetFilesParentFolder", "/x//y//z", "/x/y"},
    {"GetFilesParentFolder", "a\\b\\c", ""},  // backslash is a name character here
    {"GetFilesParentFolder", "", kAbsent},
    {"GetFilesParentFolder", kAbsent, kAbsent},

    {"GetFileName", "a/b/c.txt", "c.txt"},
    {"GetFileName", "c.txt", "c.txt"},
    {"GetFileName", "a/b/", ""},
    {"GetFileName", "a\\b.txt", "a\\b.txt"},
    {"GetFileName", "", ""},
    {"GetFileName", kAbsent, kAbsent},
    {"GetFileNameWithoutExtension", "a/b/c.tar.gz", "c.tar"},
    {"GetFileNameWithoutExtension", "a.d/c", "c"},
    {"GetFileNameWithoutExtension", "a/.hidden", ""},
    {"GetFileNameWithoutExtension", kAbsent, kAbsent},

    {"GetFileExtension", "A/B.PNG", ".png"},
    {"GetFileExtension", "a/b.tar.GZ", ".gz"},
    {"GetFileExtension", "a.b/c", ""},  // the dot of a folder is not an extension
    {"GetFileExtension", "a/b.", ""},
    {"GetFileExtension", "a/.Git", ".git"},
    {"GetFileExtension", "", ""},
    {"GetFileExtension", kAbsent, kAbsent},

    {"RemoveFileExtension", "a.b/c", "a"},  // the last dot wins, even inside a folder name
    {"RemoveFileExtension", "a/b/c.tar.gz", "a/b/c.tar"},
    {"RemoveFileExtension", "a\\b.txt", "a\\b"},
    {"RemoveFileExtension", "a/b", "a/b"},
    {"RemoveFileExtension", "", ""},
    {"RemoveFileExtension", kAbsent, kAbsent},
};
// clang-format on

TEST(PathUtil, OneArgumentOperations) {
    // The operations differ when their marker is missing. RemoveResourcePath gives the marker
    // itself, so "ui/a.png" becomes "Resources", while RemoveWorkAssetsPath and GetAppdataPath
    // give the input with its backslashes untouched. On a match the backslashes are converted, and
    // GetAppdataPath starts at the last marker and keeps it: "x/appdata/1/appdata\res\a.bin"
    // becomes "appdata/res/a.bin".
    for (const auto& c : kOneArgCases) {
        SCOPED_TRACE(std::string(c.op) + "(" + c.input.value_or("<absent>") + ")");
        EXPECT_EQ(Call(c.op, c.input), c.expected);
    }
}

struct TwoArgCase {
    bool bySubstring;  // GetPathBySubstring, else RemovePath
    Text fullPath;
    Text subName;
    Text expected;
};

// clang-format off
const TwoArgCase kTwoArgCases[] = {
    {true, "a/bundles/x/bundles\\ui\\b.ab", "bundles", "ui/b.ab"},
    {true, "a/b.ab", "bundles", "bundles"},
    {true, "a/b.ab", "", kAbsent},
    {true, "a/b.ab", kAbsent, kAbsent},
    {true, "", "bundles", kAbsent},
    {true, kAbsent, "bundles", kAbsent},
    {true, "a/bundles", "bundles", ""},
    {false, "a/bundles/x/bundles\\ui\\b.ab", "bundles", "ui/b.ab"},
    {false, "a\\b.ab", "bundles", "a\\b.ab"},
    {false, "a\\b.ab", "", "a\\b.ab"},
    {false, "a\\b.ab", kAbsent, "a\\b.ab"},
    {false, "", "bundles", kAbsent},
    {false, kAbsent, "bundles", kAbsent},
};
// clang-format on

TEST(PathUtil, TwoArgumentOperations) {
    for (const auto& c : kTwoArgCases) {
        SCOPED_TRACE(std::string(c.bySubstring ? "GetPathBySubstring(" : "RemovePath(") +
                     c.fullPath.value_or("<absent>") + ", " + c.subName.value_or("<absent>") + ")");
        Text got = c.bySubstring ? PathUtil::GetPathBySubstring(c.fullPath, c.subName)
                                 : PathUtil::RemovePath(c.fullPath, c.subName);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PathUtil, FolderParentFolderIsAbsoluteAndNormalised) {
    // Relative input is resolved against the working directory, so the expectation for "a/b.txt"
    // has to be built at run time.
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(PathUtil::GetFolderParentFolder("/x/y/z.txt"), "/x/y");
    // The .. is resolved first, leaving /x/z/w, and then the last name is dropped.
    EXPECT_EQ(PathUtil::GetFolderParentFolder("/x/y/../z/w"), "/x/z");
    // After a trailing slash the last name is empty, so only the slash goes and /x/y remains.
    EXPECT_EQ(PathUtil::GetFolderParentFolder("/x/y/"), "/x/y");
    EXPECT_EQ(PathUtil::GetFolderParentFolder("/x"), "/");
    EXPECT_EQ(PathUtil::GetFolderParentFolder("/"), kAbsent);
    EXPECT_EQ(PathUtil::GetFolderParentFolder("a/b.txt"), cwd + "/a");
    EXPECT_EQ(PathUtil::GetFolderParentFolder("/x/a\\b/c"), "/x/a/b");  // result converted
    EXPECT_EQ(PathUtil::GetFolderParentFolder(""), kAbsent);
    EXPECT_EQ(PathUtil::GetFolderParentFolder(kAbsent), kAbsent);
}

// The path table lives in static fields shared by the whole process, so a test that changes roots
// or fields relies on the restore done here.
class PathManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old roots are read before they are replaced, and Init comes last because it builds
        // the fields from the current roots.
        m_saved = engine::CurrentPaths();
        engine::SetCurrentPaths({"/app/Assets", "/pkg/data", Writable().string()});
        PathManager::Init();
    }
    void TearDown() override {
        // The roots go back first, so that Init builds the table from them and later tests do not
        // see this fixture's paths. TearDown also runs after a failed assertion in the test.
        engine::SetCurrentPaths(m_saved);
        PathManager::Init();
    }
    // This path is only named, not created, because the folder test below starts from its absence.
    fs::path Writable() const { return m_dir.Path() / "persist"; }

    test::TempDir m_dir;
    engine::Paths m_saved;
};

TEST_F(PathManagerTest, FieldsAreBuiltFromTheThreeRoots) {
    const std::string w = Writable().string();
    // The first half of a pair is a reference to the live field, so the check reads the table
    // itself and not a copy. The text must match exactly: the .. in /app/Assets/../LuaScripts
    // stays unresolved, and the downloadspine entry keeps its closing slash.
    const std::pair<const std::string&, std::string> expected[] = {
        {PathManager::PackSourcePath, "/app/Assets/Resources"},
        {PathManager::unPackSourcePath, "/app/Assets/Resources/unpack"},
        {PathManager::EncryptedDatapath, "/app/Assets/Resources/appdata/res/data"},
        {PathManager::Packsoundpath, "/app/Assets/Resources/appdata/res/un_pack_sound"},
        {PathManager::PACKAGE_FILE_SIGN, "PictureBook"},
        {PathManager::unpackPath, "unpack"},
        {PathManager::base_lua_scripts_Path, "LuaScripts"},
        {PathManager::BaseLuaPath, "/app/Assets/../LuaScripts"},
        {PathManager::StreamingAssetsLuaPath, "/pkg/data/LuaScripts"},
        {PathManager::BasePBPath, "/app/Assets/../LuaScripts/LuaPb"},
        {PathManager::StreamingAssetsVersionPath, "/pkg/data/version.json"},
        {PathManager::StreamingAssetsPBPath, "/pkg/data/lua.pb"},
        {PathManager::StreamingAssetsUnpackLuaPath, "/pkg/data/unpack_lua.txt"},
        {PathManager::StreamingAssetsNeedPackLuaPath, "/pkg/data/need_pack_lua.txt"},
        {PathManager::StreamingAssetsABPath, "/pkg/data/max"},
        {PathManager::StreamingAssetsMachinesABPath, "/pkg/data/machines"},
        {PathManager::StreamingAssetsDownloadSpineABPath, "/pkg/data/downloadspine/"},
        {PathManager::StreamingAssetsDepInfoPath, "/pkg/data/dps.txt"},
        {PathManager::PersistentDataUnpackLuaPath, ""},
        {PathManager::PersistentDataNeedPackLuaPath, ""},
        {PathManager::PersistentDataLuaPatchPath, w + "/LuaPatch"},
    };
    for (const auto& [field, value] : expected) EXPECT_EQ(field, value);

    EXPECT_EQ(PathManager::zipCacheSub, ".17temp");
    EXPECT_EQ(PathManager::zipDirectorySub, "_17temp");
    EXPECT_EQ(PathManager::save_sound_path_name, "un_pack_sound");
    EXPECT_EQ(PathManager::download_unpackLuaName, "unpack_info.info");
    EXPECT_EQ(PathManager::UnPackFonderPath(), "/app/Assets/Resources/unpack");
}

TEST_F(PathManagerTest, UnpackedPackagePathsAreEmptyUntilUpdated) {
    EXPECT_EQ(PathManager::GetPersistentDataUnpackLuaPath(), "");
    EXPECT_EQ(PathManager::GetPersistentDataNeedPackLuaPath(), "");
    // fs::exists is false for an empty path, so probing for the file before a version is known
    // finds nothing.
    EXPECT_FALSE(fs::exists(PathManager::GetPersistentDataUnpackLuaPath()));

    const std::string w = Writable().string();
    // The version becomes part of a folder name under the writable root: "1.2.3" gives AB_1.2.3.
    // The two paths are updated by separate calls.
    PathManager::UpdatePersistentDataUnpackLuaPath("1.2.3");
    PathManager::UpdatePersistentDataNeedPackLuaPath("1.2.3");
    EXPECT_EQ(PathManager::GetPersistentDataUnpackLuaPath(), w + "/AB_1.2.3/unpack_lua.txt");
    EXPECT_EQ(PathManager::GetPersistentDataNeedPackLuaPath(), w + "/AB_1.2.3/need_pack_lua.txt");

    // A later forced update replaces them.
    PathManager::UpdatePersistentDataUnpackLuaPath("1.3.0");
    EXPECT_EQ(PathManager::PersistentDataUnpackLuaPath, w + "/AB_1.3.0/unpack_lua.txt");
}

TEST_F(PathManagerTest, RootDataPathCreatesTheWritableFolder) {
    // ASSERT stops the test if the folder exists already, since the creation check below would
    // then prove nothing.
    ASSERT_FALSE(fs::exists(Writable()));
    EXPECT_EQ(PathManager::GetRootDataPath(), Writable().string());
    EXPECT_TRUE(fs::is_directory(Writable()));
    EXPECT_EQ(PathManager::GetRootDataPath(), Writable().string());  // existing: unchanged
}

TEST_F(PathManagerTest, UnpackFolderJoinDoesNotDoubleTheSeparator) {
    // The fields are assigned directly and no Init follows, so the join has to use their values at
    // the time of the call.
    PathManager::PackSourcePath = "/a/";
    EXPECT_EQ(PathManager::UnPackFonderPath(), "/a/unpack");
    PathManager::unpackPath = "/abs";
    EXPECT_EQ(PathManager::UnPackFonderPath(), "/abs");  // a rooted part replaces the first
}

TEST_F(PathManagerTest, TableIsRebuiltWhenTheRootsChange) {
    PathManager::UpdatePersistentDataUnpackLuaPath("1");
    // Init is not called after this, so the change of roots alone has to bring the new values. The
    // version path set just before must be cleared too, because it was built under the old
    // writable root.
    engine::SetCurrentPaths({"/other", "/pkg2", "/w2"});
    EXPECT_EQ(PathManager::UnPackFonderPath(), "/other/Resources/unpack");
    EXPECT_EQ(PathManager::GetPersistentDataUnpackLuaPath(), "");
    EXPECT_EQ(PathManager::StreamingAssetsABPath, "/pkg2/max");
    EXPECT_EQ(PathManager::PersistentDataLuaPatchPath, "/w2/LuaPatch");
}

}  // namespace
}  // namespace rk
