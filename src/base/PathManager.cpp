/*
 * Builds a table of path strings from the engine's roots and keeps it in public statics. A private
 * record remembers whether the table was built and from which roots; EnsureInit compares it with
 * the current roots and calls Init when they differ. The operations go through EnsureInit before
 * touching a field, so a change of roots takes effect at the next operation. Two paths also depend
 * on an app version and stay empty until their Update operation runs.
 */
#include "base/PathManager.h"

#include <filesystem>

#include "engine/Log.h"
#include "engine/Paths.h"

namespace rk {

namespace {

struct Built {
    bool done = false;
    // A copy, not a reference, so that a later change of the engine's roots can be noticed.
    engine::Paths roots;  // the roots the table was built from
};

Built& State() {
    static Built built;
    return built;
}

// Compares the three roots that Init reads; a further root used there must be added here, or its
// change would not trigger a rebuild.
bool SameRoots(const engine::Paths& a, const engine::Paths& b) {
    return a.appDataPath == b.appDataPath && a.packageDataPath == b.packageDataPath &&
           a.writableDataPath == b.writableDataPath;
}

// Path join: a rooted or empty second part wins; one "/" between the parts.
std::string Combine(const std::string& a, const std::string& b) {
    if (b.empty()) return a;
    // With "/app/Resources" as the first part, "unpack" gives "/app/Resources/unpack", while
    // "/tmp/x" is returned alone.
    if (a.empty() || b.front() == '/') return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

}  // namespace

std::string PathManager::PackSourcePath;
std::string PathManager::unPackSourcePath;
std::string PathManager::EncryptedDatapath;
std::string PathManager::Packsoundpath;
std::string PathManager::PACKAGE_FILE_SIGN = "PictureBook";
std::string PathManager::unpackPath = "unpack";
std::string PathManager::base_lua_scripts_Path = "LuaScripts";
std::string PathManager::BaseLuaPath;
std::string PathManager::StreamingAssetsLuaPath;
std::string PathManager::BasePBPath;
std::string PathManager::StreamingAssetsVersionPath;
std::string PathManager::StreamingAssetsPBPath;
std::string PathManager::StreamingAssetsUnpackLuaPath;
std::string PathManager::StreamingAssetsNeedPackLuaPath;
std::string PathManager::StreamingAssetsABPath;
std::string PathManager::StreamingAssetsMachinesABPath;
std::string PathManager::StreamingAssetsDownloadSpineABPath;
std::string PathManager::StreamingAssetsDepInfoPath;
std::string PathManager::PersistentDataUnpackLuaPath;
std::string PathManager::PersistentDataNeedPackLuaPath;
std::string PathManager::PersistentDataLuaPatchPath;

void PathManager::Init() {
    const engine::Paths& roots = engine::CurrentPaths();
    const std::string& app = roots.appDataPath;
    const std::string& pkg = roots.packageDataPath;
    const std::string& writable = roots.writableDataPath;

    // Plain concatenation, unlike Combine: a root that ends in "/" yields a double slash.
    PackSourcePath = app + "/Resources";
    unPackSourcePath = app + "/Resources/unpack";
    EncryptedDatapath = app + "/Resources/appdata/res/data";
    Packsoundpath = app + "/Resources/appdata/res/un_pack_sound";
    PACKAGE_FILE_SIGN = "PictureBook";
    unpackPath = "unpack";
    base_lua_scripts_Path = "LuaScripts";
    BaseLuaPath = app + "/../LuaScripts";
    StreamingAssetsLuaPath = pkg + "/LuaScripts";
    BasePBPath = app + "/../LuaScripts/LuaPb";
    StreamingAssetsVersionPath = pkg + "/version.json";
    StreamingAssetsPBPath = pkg + "/lua.pb";
    StreamingAssetsUnpackLuaPath = pkg + "/unpack_lua.txt";
    StreamingAssetsNeedPackLuaPath = pkg + "/need_pack_lua.txt";
    StreamingAssetsABPath = pkg + "/max";
    StreamingAssetsMachinesABPath = pkg + "/machines";
    StreamingAssetsDownloadSpineABPath = pkg + "/downloadspine/";
    StreamingAssetsDepInfoPath = pkg + "/dps.txt";
    // Init has no app version to build these from, so after a rebuild the Update operations must
    // run again.
    PersistentDataUnpackLuaPath.clear();
    PersistentDataNeedPackLuaPath.clear();
    PersistentDataLuaPatchPath = writable + "/LuaPatch";

    // Recorded last: if an assignment above throws, the record still does not match and the next
    // EnsureInit builds again.
    State().done = true;
    State().roots = roots;
}

void PathManager::EnsureInit() {
    if (!State().done || !SameRoots(State().roots, engine::CurrentPaths())) Init();
}

void PathManager::UpdatePersistentDataUnpackLuaPath(const std::string& AppVersion) {
    // Must come before the assignment, since a rebuild afterwards would clear the new value.
    // Version "1.2" gives writable + "/AB_1.2/unpack_lua.txt".
    EnsureInit();
    PersistentDataUnpackLuaPath =
        State().roots.writableDataPath + "/AB_" + AppVersion + "/unpack_lua.txt";
}

// The reference is to the public static itself, so a later Update or rebuild changes the text the
// caller sees.
const std::string& PathManager::GetPersistentDataUnpackLuaPath() {
    EnsureInit();
    return PersistentDataUnpackLuaPath;
}

void PathManager::UpdatePersistentDataNeedPackLuaPath(const std::string& AppVersion) {
    EnsureInit();
    PersistentDataNeedPackLuaPath =
        State().roots.writableDataPath + "/AB_" + AppVersion + "/need_pack_lua.txt";
}

const std::string& PathManager::GetPersistentDataNeedPackLuaPath() {
    EnsureInit();
    return PersistentDataNeedPackLuaPath;
}

std::string PathManager::UnPackFonderPath() {
    EnsureInit();
    // Reads the current field values, so a script's change to unpackPath counts here but leaves
    // unPackSourcePath as it was.
    return Combine(PackSourcePath, unpackPath);
}

std::string PathManager::GetRootDataPath() {
    EnsureInit();
    const std::string& folder = State().roots.writableDataPath;
    std::error_code ec;
    // An empty root is returned as it is, with nothing created.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        // A failure is only logged; the caller still receives the path and cannot assume that the
        // folder exists.
        if (ec) engine::Log::Error("PathManager: cannot create " + folder + ": " + ec.message());
    }
    return folder;
}

}  // namespace rk
