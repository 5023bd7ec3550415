// Script surface of the path table, the path helpers and the build switches.
#include "base/MacroDefinition.h"
#include "base/PathManager.h"
#include "base/PathUtil.h"
#include "script/ManagerClass.h"

namespace rk {

namespace {

// PathManager fields read and write through the lazily built table.
template <std::string* Field>
void PathField(script::ClassBuilder<script::Registry::StaticTag>& cls, const std::string& name) {
    // Field is a template argument, so the address is fixed at compile time and neither lambda has
    // to capture it. Each string gets its own instantiation with its own getter and setter.
    cls.StaticProperty(
        name,
        [] {
            // Runs on each read rather than at registration, so exposing the fields does not build
            // the table. The deduced return type is a plain std::string, so the caller gets a copy
            // and can change the field only through the setter.
            PathManager::EnsureInit();
            return *Field;
        },
        [](std::string v) {
            // The build comes before the assignment, so a write that is the very first access
            // lands in a finished table and a later read does not start the build on top of it.
            PathManager::EnsureInit();
            *Field = std::move(v);
        });
}

}  // namespace

void RegisterPaths(script::Registry& reg) {
    using P = PathManager;
    // Kept in a named variable because PathField takes the builder by non-const reference; the
    // other two classes can chain straight from StaticClass.
    auto pm = reg.StaticClass("PathManager");
    // The pointer and the script name are passed separately and nothing compares them: a line
    // copied with only one of the two changed still compiles and exposes a field under another
    // field's name.
    PathField<&P::PackSourcePath>(pm, "PackSourcePath");
    PathField<&P::unPackSourcePath>(pm, "unPackSourcePath");
    PathField<&P::EncryptedDatapath>(pm, "EncryptedDatapath");
    PathField<&P::Packsoundpath>(pm, "Packsoundpath");
    PathField<&P::PACKAGE_FILE_SIGN>(pm, "PACKAGE_FILE_SIGN");
    PathField<&P::unpackPath>(pm, "unpackPath");
    PathField<&P::base_lua_scripts_Path>(pm, "base_lua_scripts_Path");
    PathField<&P::BaseLuaPath>(pm, "BaseLuaPath");
    PathField<&P::StreamingAssetsLuaPath>(pm, "StreamingAssetsLuaPath");
    PathField<&P::BasePBPath>(pm, "BasePBPath");
    PathField<&P::StreamingAssetsVersionPath>(pm, "StreamingAssetsVersionPath");
    PathField<&P::StreamingAssetsPBPath>(pm, "StreamingAssetsPBPath");
    PathField<&P::StreamingAssetsUnpackLuaPath>(pm, "StreamingAssetsUnpackLuaPath");
    PathField<&P::StreamingAssetsNeedPackLuaPath>(pm, "StreamingAssetsNeedPackLuaPath");
    PathField<&P::StreamingAssetsABPath>(pm, "StreamingAssetsABPath");
    PathField<&P::StreamingAssetsMachinesABPath>(pm, "StreamingAssetsMachinesABPath");
    PathField<&P::StreamingAssetsDownloadSpineABPath>(pm, "StreamingAssetsDownloadSpineABPath");
    PathField<&P::StreamingAssetsDepInfoPath>(pm, "StreamingAssetsDepInfoPath");
    PathField<&P::PersistentDataUnpackLuaPath>(pm, "PersistentDataUnpackLuaPath");
    PathField<&P::PersistentDataNeedPackLuaPath>(pm, "PersistentDataNeedPackLuaPath");
    PathField<&P::PersistentDataLuaPatchPath>(pm, "PersistentDataLuaPatchPath");
    // The constants are copied into strings here, at registration, and have no setter or
    // EnsureInit call around them. The two Get functions are wrapped in lambdas so that scripts
    // call them without arguments.
    pm.Constant("zipCacheSub", std::string(P::zipCacheSub))
        .Constant("zipDirectorySub", std::string(P::zipDirectorySub))
        .Constant("save_sound_path_name", std::string(P::save_sound_path_name))
        .Constant("download_unpackLuaName", std::string(P::download_unpackLuaName))
        .Static("UpdatePersistentDataUnpackLuaPath", &P::UpdatePersistentDataUnpackLuaPath,
                {"AppVersion"})
        .Static("GetPersistentDataUnpackLuaPath",
                [] { return P::GetPersistentDataUnpackLuaPath(); })
        .Static("UpdatePersistentDataNeedPackLuaPath", &P::UpdatePersistentDataNeedPackLuaPath,
                {"AppVersion"})
        .Static("GetPersistentDataNeedPackLuaPath",
                [] { return P::GetPersistentDataNeedPackLuaPath(); })
        .StaticProperty("UnPackFonderPath", &P::UnPackFonderPath)
        .StaticProperty("GetRootDataPath", &P::GetRootDataPath);

    using U = PathUtil;
    // RemoveResourcePath and RemoveresourcePath differ only in the case of one letter and are
    // bound to two separate functions, so both entries have to stay.
    reg.StaticClass("PathUtil")
        .Static("Replace", &U::Replace, {"s"})
        .Static("RemoveResourcePath", &U::RemoveResourcePath, {"fullPath"})
        .Static("RemoveresourcePath", &U::RemoveresourcePath, {"fullPath"})
        .Static("GetPathBySubstring", &U::GetPathBySubstring, {"fullPath", "subName"})
        .Static("RemoveWorkAssetsPath", &U::RemoveWorkAssetsPath, {"fullPath"})
        .Static("RemovePath", &U::RemovePath, {"fullPath", "subName"})
        .Static("GetAppdataPath", &U::GetAppdataPath, {"fullPath"})
        .Static("GetAssetPath", &U::GetAssetPath, {"fullPath"})
        .Static("GetFolderName", &U::GetFolderName, {"folderPath"})
        .Static("GetFilesParentFolder", &U::GetFilesParentFolder, {"filePath"})
        .Static("GetFolderParentFolder", &U::GetFolderParentFolder, {"filePath"})
        .Static("GetFileName", &U::GetFileName, {"filePath"})
        .Static("GetFileNameWithoutExtension", &U::GetFileNameWithoutExtension, {"filePath"})
        .Static("GetFileExtension", &U::GetFileExtension, {"path"})
        .Static("RemoveFileExtension", &U::RemoveFileExtension, {"path"});

    using M = MacroDefinition;
    // The switches are bound as functions, so a script has to call them: in Lua a function value
    // is itself true, and a test that leaves out the parentheses passes whatever the switch
    // returns.
    reg.StaticClass("MacroDefinition")
        .Static("ENGINE_ANDROID", &M::ENGINE_ANDROID)
        .Static("ENGINE_IOS", &M::ENGINE_IOS)
        .Static("ENGINE_EDITOR", &M::ENGINE_EDITOR)
        .Static("DOWNLOAD_AB", &M::DOWNLOAD_AB)
        .Static("RES_FROM_AB", &M::RES_FROM_AB)
        .Static("LUA_FROM_AB", &M::LUA_FROM_AB)
        .Static("UseSDK", &M::UseSDK);
}

}  // namespace rk
