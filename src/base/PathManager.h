#pragma once
// The table of file-system paths of script packages, version files, patches and asset folders,
// built from the three engine roots (rk::engine::CurrentPaths()). All static, main thread.
//
// The fields are plain public statics so scripts can read and write them. They are built by
// Init(), which the runner calls once after setting the engine paths; EnsureInit() builds them
// on first use and rebuilds them whenever the engine roots have changed since (tests swap roots).
// The operations below call EnsureInit() themselves; code reading a field directly before any
// operation (the script bindings) calls EnsureInit() first. A (re)build resets every field,
// including the two that the Update operations set, to its initial value.
#include <string>
#include <string_view>

namespace rk {

class PathManager {
public:
    // Rebuilds the table from the current engine roots.
    static void Init();
    // Init() unless already built from the current engine roots.
    static void EnsureInit();

    // Sets PersistentDataUnpackLuaPath to writable + "/AB_" + AppVersion + "/unpack_lua.txt".
    static void UpdatePersistentDataUnpackLuaPath(const std::string& AppVersion);
    static const std::string& GetPersistentDataUnpackLuaPath();
    // Sets PersistentDataNeedPackLuaPath to writable + "/AB_" + AppVersion + "/need_pack_lua.txt".
    static void UpdatePersistentDataNeedPackLuaPath(const std::string& AppVersion);
    static const std::string& GetPersistentDataNeedPackLuaPath();
    // PackSourcePath joined with unpackPath ("/" added unless one is already there).
    static std::string UnPackFonderPath();
    // The writable data folder, created (with its parents) when missing.
    static std::string GetRootDataPath();

    static std::string PackSourcePath;          // app data + "/Resources"
    static std::string unPackSourcePath;        // app data + "/Resources/unpack"
    static std::string EncryptedDatapath;       // app data + "/Resources/appdata/res/data"
    static std::string Packsoundpath;           // app data + "/Resources/appdata/res/un_pack_sound"
    static std::string PACKAGE_FILE_SIGN;       // "PictureBook": sign name of a packed data file
    static std::string unpackPath;              // "unpack"
    static std::string base_lua_scripts_Path;   // "LuaScripts"
    static std::string BaseLuaPath;             // app data + "/../LuaScripts"
    static std::string StreamingAssetsLuaPath;  // package data + "/LuaScripts"
    static std::string BasePBPath;              // app data + "/../LuaScripts/LuaPb"
    static std::string StreamingAssetsVersionPath;          // package data + "/version.json"
    static std::string StreamingAssetsPBPath;               // package data + "/lua.pb"
    static std::string StreamingAssetsUnpackLuaPath;        // package data + "/unpack_lua.txt"
    static std::string StreamingAssetsNeedPackLuaPath;      // package data + "/need_pack_lua.txt"
    static std::string StreamingAssetsABPath;               // package data + "/max"
    static std::string StreamingAssetsMachinesABPath;       // package data + "/machines"
    static std::string StreamingAssetsDownloadSpineABPath;  // package data + "/downloadspine/"
    static std::string StreamingAssetsDepInfoPath;          // package data + "/dps.txt"
    // Both "" until set by their Update operation.
    static std::string PersistentDataUnpackLuaPath;
    static std::string PersistentDataNeedPackLuaPath;
    static std::string PersistentDataLuaPatchPath;  // writable + "/LuaPatch"

    // Offered to scripts; the framework itself does not read them.
    static constexpr std::string_view zipCacheSub = ".17temp";
    static constexpr std::string_view zipDirectorySub = "_17temp";
    static constexpr std::string_view save_sound_path_name = "un_pack_sound";
    static constexpr std::string_view download_unpackLuaName = "unpack_info.info";
};

}  // namespace rk
