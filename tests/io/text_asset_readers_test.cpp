// Readers that take their bytes from asset storage: script packages shipped as built-in
// resources, and encrypted text assets.
#include <gtest/gtest.h>

#include "assets/KVPackageManagerEX.h"
#include "base/AESManager.h"
#include "engine/assets/AssetStore.h"
#include "io/FileUtils.h"
#include "support/AppFixture.h"
#include "support/ZipFixture.h"

namespace rk::test {
namespace {

class TextAssetReadersTest : public AppTest {};

TEST_F(TextAssetReadersTest, ScriptPackagesLoadFromBuiltInResourcesByAnyPathBelowResources) {
    auto pkg = MakePackage({{"unpack.gamestartmain", "return 1"}});
    // The load path leaves out the extension and may carry a prefix:
    // "Assets/Resources/lua/unpack_lua" has to find lua/unpack_lua.bytes. The zipped case below
    // finds a .txt file in the same manner.
    WriteBytes(Package() / "Resources" / "lua" / "unpack_lua.bytes", pkg);
    auto& kv = KVPackageManagerEX::Instance();
    EXPECT_TRUE(kv.LoadLuaDataFromResource("Assets/Resources/lua/unpack_lua"));
    // The script was packed under a lower-case name with a dot. Lookup ignores case, and the next
    // test asks with a slash in place of the dot.
    EXPECT_TRUE(kv.GetLuaDataByName("Unpack.GameStartMain"));
    EXPECT_FALSE(kv.LoadLuaDataFromResource("Assets/Resources/lua/absent"));
    // A path that climbs out of Resources gives false, just as an absent or empty one does, rather
    // than an exception.
    EXPECT_FALSE(kv.LoadLuaDataFromResource("Assets/Resources/../../secret"));
    EXPECT_FALSE(kv.LoadLuaDataFromResource(""));
}

TEST_F(TextAssetReadersTest, ScriptPackagesLoadFromAZippedPackage) {
    auto pkg = MakePackage({{"applogic.appmain", "return 2"}});
    std::string zip = (root.Path() / "package.zip").string();
    WriteZip(zip, {{"Resources/main_lua.txt", std::string(pkg.begin(), pkg.end())}});
    engine::Paths p = engine::CurrentPaths();
    p.packageDataPath = zip;
    engine::SetCurrentPaths(p);
    EXPECT_TRUE(KVPackageManagerEX::Instance().LoadLuaDataFromResource("Resources/main_lua"));
    EXPECT_TRUE(KVPackageManagerEX::Instance().GetLuaDataByName("AppLogic/AppMain"));
}

TEST_F(TextAssetReadersTest, AesStringByTextAssetDecryptsWithTheScriptKey) {
    std::string plain = "cherry,bell,seven";
    // Encrypting with KEY here means the text comes back intact only if the reader decrypts with
    // that same key.
    auto enc = AESManager::Encrypt(
        KVPackageManagerEX::KEY,
        std::span(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()));
    auto asset = std::make_shared<engine::TextAsset>("pay", enc);
    EXPECT_EQ(FileUtils::GetAesStringByTextAsset(asset), plain);
    EXPECT_EQ(FileUtils::GetAesStringByTextAsset(nullptr), std::nullopt);
    EXPECT_EQ(FileUtils::GetAesStringByTextAsset(
                  std::make_shared<engine::TextAsset>("e", std::vector<uint8_t>{})),
              std::nullopt);
    // Damaged data reaches the caller.
    auto damaged = std::make_shared<engine::TextAsset>("d", std::vector<uint8_t>(31, 7));
    // 31 bytes are not a whole number of 16-byte AES blocks. The failure must surface as an
    // exception, not as the nullopt used for a null or empty asset.
    EXPECT_THROW(FileUtils::GetAesStringByTextAsset(damaged), std::exception);
}

}  // namespace
}  // namespace rk::test
