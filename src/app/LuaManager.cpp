/*
 * Owns the Lua environment and decides where its modules come from. Awake creates and publishes
 * the environment, PreLoadLua loads the first package, installs the module loader and runs the
 * preload script, and StartGame loads the patch list and the main package before it requires the
 * game's main script. From then on a require reaches LoadCustomLua(filepath), which picks a listed
 * patch, the package data or a plain file. Scripts are run through SafeDoString, and Dispose ends
 * the environment and withdraws the published pointer.
 */
#include "app/LuaManager.h"

#include <nlohmann/json.hpp>

#include "app/AppLaunch.h"
#include "app/ScriptSurface.h"
#include "assets/KVPackageManagerEX.h"
#include "base/MacroDefinition.h"
#include "base/PathManager.h"
#include "engine/AsciiCase.h"
#include "engine/Engine.h"
#include "engine/JsonInput.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "io/FileManager.h"
#include "io/FileUtils.h"
#include "script/Callback.h"
#include "script/LuaEnv.h"

namespace rk {

namespace Log = engine::Log;

namespace {

constexpr const char* kFailureLabel = "xxx lua exception";

// Text of a read record: bytes or text as they are; nothing for a failed read.
std::optional<std::string> TextOf(const FileRecord& rec) {
    if (!rec || !rec->state) return std::nullopt;
    if (const auto* s = rec->Text()) return *s;
    if (const auto* b = rec->Bytes()) return std::string(b->begin(), b->end());
    return std::nullopt;
}

// A patch name or MD5 text becomes part of a file name: nothing that could leave the folder.
bool SafeFileNamePart(const std::string& s) {
    // An empty name or MD5 is refused too, since both are needed to build a patch's file name.
    if (s.empty()) return false;
    if (s.find("..") != std::string::npos) return false;
    for (char c : s)
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    return true;
}

// A module path (parts joined by "/") stays inside its script folder.
bool SafeModulePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    size_t start = 0;
    // The bound includes the end of the text, so a trailing slash gives one last empty part: for
    // "a/b/" the loop looks at position 4, finds nothing there and refuses the path. The explicit
    // length 3 below keeps the zero byte in the set of refused characters.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_of(std::string("\\:\0", 3)) != std::string::npos)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

LuaManager::LuaManager() = default;
// Deleting luaEnv needs the complete LuaEnv type, which is known here.
LuaManager::~LuaManager() = default;

void LuaManager::Awake() {
    ms_Instance = this;
    PathManager::EnsureInit();
    // One app, one host: a fresh host starts from the documented initial values.
    ForceUpdateABVersion.clear();
    ABVersion.clear();
    PatchIndex.clear();
    luaPatchInfo.clear();
    lastGCTime = 0;
    luaEnv = std::make_unique<script::LuaEnv>(ScriptRegistry());
    // Others get the bare pointer while luaEnv keeps ownership, so it has to be withdrawn before
    // the environment is freed.
    PublishScriptEnv(luaEnv.get());
}

void LuaManager::OnDestroy() {
    // When a newer manager has taken over, the published environment is that manager's and must
    // stay.
    if (ms_Instance != this) return;
    ms_Instance = nullptr;
    PublishScriptEnv(nullptr);
}

void LuaManager::LoadFirstPackage(bool fromDownload, const std::string& path) {
    // A damaged package must not stop start-up: the loader still goes in, and the scripts then
    // report the modules that could not be read.
    try {
        auto& kv = KVPackageManagerEX::Instance();
        if (fromDownload)
            kv.LoadLuaDataFromPD(path);
        else
            kv.LoadLuaDataFromSA(path);
    } catch (const std::exception& e) {
        Log::Error("xxx load lua package failed: " + path + " : " + e.what());
    }
}

void LuaManager::PreLoadLua() {
    if (MacroDefinition::LUA_FROM_AB()) {
        // Stays at -1 when the version file is missing or unreadable.
        int32_t luaVersion = -1;
        auto rec = FileManager::ReadStreamingAssets(PathManager::StreamingAssetsVersionPath);
        if (auto text = TextOf(rec)) {
            try {
                std::string why;
                auto parsed = engine::ParseOutsideJson(*text, &why);
                if (!parsed) throw std::runtime_error(why);
                const nlohmann::json& j = *parsed;
                // Both numbers are read before anything is stored, so a missing field leaves the
                // version and the paths as they were.
                int64_t force = j.at("ForceUpdateABVersion").get<int64_t>();
                int32_t version = j.at("luaVersion").get<int32_t>();
                ForceUpdateABVersion = std::to_string(force);
                luaVersion = version;
                // The downloaded paths depend on this version, so they are updated before they are
                // used for the choice of package below.
                PathManager::UpdatePersistentDataUnpackLuaPath(ForceUpdateABVersion);
                PathManager::UpdatePersistentDataNeedPackLuaPath(ForceUpdateABVersion);
            } catch (const std::exception& e) {
                Log::Error("xxx version.json unreadable, using the shipped packages: " +
                           std::string(e.what()));
            }
        }
        std::string key = "APP_ForLua_" + ForceUpdateABVersion + "_LuaPatchVer";
        // Without a stored number the shipped version stands in for it, and the shipped package is
        // chosen. With luaVersion 12, a stored 12 still means the shipped package; a stored 15
        // selects the download, provided that its file exists.
        int32_t stored = engine::Prefs::GetInt(key, luaVersion);
        const std::string& downloaded = PathManager::PersistentDataUnpackLuaPath;
        if (FileManager::FileExist(downloaded) && stored > luaVersion) {
            Log::Info("xxx load unpack from PersistentData");
            LoadFirstPackage(true, downloaded);
        } else {
            Log::Info("xxx load unpack from BaseData:" + downloaded);
            LoadFirstPackage(false, PathManager::StreamingAssetsUnpackLuaPath);
        }
    }
    // The loader must be in place before the script below is loaded, because LoadScript works
    // through require. It captures this, so the environment must not outlive the manager.
    if (luaEnv) luaEnv->AddLoader([this](std::string& name) { return LoadCustomLua(name); });
    LoadScript(preLoadMainLua);
}

void LuaManager::StartShowLoginView() {
    if (!luaEnv) return;
    luaEnv->SafeDoString("GameStartMain.StartGameMain()", "GameStartMain.lua", kFailureLabel);
}

void LuaManager::LoadCustomLua() {
    if (MacroDefinition::LUA_FROM_AB()) {
        // The list is built anew on each call, so patches from an earlier start do not linger when
        // the file is gone or damaged.
        luaPatchInfo.clear();
        std::string tempPath = PathManager::GetRootDataPath() + "/version_temp.json";
        if (FileManager::FileExist(tempPath)) {
            auto text = TextOf(FileManager::ReadAllText(tempPath));
            try {
                std::string why;
                auto parsed = engine::ParseOutsideJson(text.value_or(""), &why);
                if (!parsed) throw std::runtime_error(why);
                nlohmann::json& j = *parsed;
                // Read everything first, so a damaged file changes nothing.
                std::string abVersion = std::to_string(j.at("abVersion").get<int64_t>());
                // Optional in the file: when it is missing, PatchIndex keeps its former value.
                std::optional<std::string> patchIndex;
                if (j.contains("patchIndex"))
                    patchIndex = std::to_string(j["patchIndex"].get<int64_t>());
                std::vector<std::pair<std::string, std::string>> infos;
                if (j.contains("patchInfos"))
                    for (auto& info : j["patchInfos"])
                        infos.emplace_back(info.at("name").get<std::string>(),
                                           info.at("md5").get<std::string>());
                ABVersion = abVersion;
                if (patchIndex) PatchIndex = *patchIndex;
                for (auto& [name, md5] : infos) {
                    // If a name is listed twice, the later MD5 replaces the earlier one.
                    luaPatchInfo[name] = md5;
                    Log::Info("patchinfo:" + name);
                }
            } catch (const std::exception& e) {
                Log::Error("xxx version_temp.json unreadable, no patches used: " +
                           std::string(e.what()));
            }
        }
    }
    // Holds back pause and quit events until StartGame has run its start text.
    m_hasGameStart = false;
    if (MacroDefinition::LUA_FROM_AB()) {
        // PreLoadLua also compares versions before it takes a download; here the file's existence
        // alone decides.
        const std::string& downloaded = PathManager::PersistentDataNeedPackLuaPath;
        if (FileManager::FileExist(downloaded)) {
            Log::Info("xxx load pack from PersistentData");
            LoadFirstPackage(true, downloaded);
        } else {
            Log::Info("xxx load pack from BaseData:" + downloaded);
            LoadFirstPackage(false, PathManager::StreamingAssetsNeedPackLuaPath);
        }
    }
}

std::optional<std::string> LuaManager::LoadPatch(const std::string& key, const std::string& md5) {
    // A patch is downloaded code: only a file whose content matches the listed MD5 is served.
    if (!SafeFileNamePart(key) || !SafeFileNamePart(md5)) {
        Log::Error("xxx refused patch entry: name=" + key + " md5=" + md5);
        return std::nullopt;
    }
    // Name and MD5 are joined without a separator: "Foo" and "ab12" give "Fooab12.lua". The MD5
    // goes in as listed, so its letter case must match the file's name.
    std::string path = PathManager::PersistentDataLuaPatchPath + "/" + key + md5 + ".lua";
    Log::Info("xxx load patch:" + path);
    auto rec = FileManager::ReadAllBytes(path);
    const auto* bytes = SucceededBytes(rec);
    if (!bytes) return std::nullopt;
    std::string source(bytes->begin(), bytes->end());
    // The text digest of an empty input is empty, so the empty file's digest is spelled out.
    std::string actual =
        source.empty() ? "d41d8cd98f00b204e9800998ecf8427e" : FileUtils::GetStringMD5(source);
    // Only the listed digest is lower-cased, so an upper-case entry still matches; the computed
    // one has to be lower-case already.
    if (actual != engine::AsciiLower(md5)) {
        Log::Error("xxx patch md5 mismatch, not loaded: " + path + " actual=" + actual);
        return std::nullopt;
    }
    return source;
}

// Turns a module name into source text, or nothing when it cannot be served. For "ui.login.Foo"
// the file name is "ui/login/Foo.lua" and the patch key is "Foo".
std::optional<std::string> LuaManager::LoadCustomLua(std::string& filepath) {
    std::string fileName = filepath;
    for (char& c : fileName)
        if (c == '.') c = '/';
    fileName += ".lua";
    if (MacroDefinition::LUA_FROM_AB()) {
        size_t slash = fileName.rfind('/');
        std::string key = fileName.substr(slash == std::string::npos ? 0 : slash + 1);
        // Cuts the ".lua" off again. Patches are listed by the last part of the name alone, so
        // "a.Foo" and "b.Foo" share one patch entry.
        key.resize(key.size() - 4);
        auto it = luaPatchInfo.find(key);
        if (it == luaPatchInfo.end()) {
            // The package is asked with the name as the script wrote it, dots included, not with
            // the file name.
            const auto* data = KVPackageManagerEX::Instance().GetLuaDataByName(filepath);
            if (!data) return std::nullopt;
            return std::string(data->begin(), data->end());
        }
        // A listed patch that is missing or refused gives nothing; the packaged module is not used
        // in its place.
        return LoadPatch(key, it->second);
    }
    // Dots have become slashes by now, so "a..b" arrives as "a//b" and is refused for its empty
    // part, and "..b" for its leading slash.
    std::string modulePath = fileName.substr(0, fileName.size() - 4);
    if (!SafeModulePath(modulePath)) {
        Log::Error("xxx refused module name: " + filepath);
        return std::nullopt;
    }
    // The caller's string is changed only in this branch and only after the check; it then holds
    // the relative file name, even if the read below fails.
    filepath = fileName;
    auto rec = FileManager::ReadAllBytes(PathManager::BaseLuaPath + "/" + fileName);
    const auto* bytes = SucceededBytes(rec);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

void LuaManager::StartGame(const char* startText) {
    // Runs before the main script is required, since that script's modules are looked up in the
    // packages and patches loaded here.
    LoadCustomLua();
    if (!luaEnv) return;
    LoadScript(gameMainScriptName);
    AppLaunch* app = AppLaunch::Instance();
    // Either landscape flag wins over the portrait flag, and the scripts get at most one adapter
    // call, before the start text runs.
    if (app && (app->AdapterlandScapeLeft || app->AdapterlandScapeRight))
        SafeDoString("DeviceInfoUtil.UpdateAdapter('AdapterlandScape')");
    else if (app && app->AdapterPortrait)
        SafeDoString("DeviceInfoUtil.UpdateAdapter('AdapterPortrait')");
    SafeDoString(startText);
    // From here on pause and quit events are passed to the scripts; the next StartGame clears the
    // flag again through LoadCustomLua.
    m_hasGameStart = true;
}

void LuaManager::StartGame() {
    StartGame("AppMain.Start()");
}

void LuaManager::StartGameForTest() {
    StartGame("AppMain.StartForTest()");
}

void LuaManager::LoadScript(const std::string& scriptName) {
    SafeDoString("require('" + scriptName + "')");
}

void LuaManager::ReloadScript(const std::string& scriptName) {
    // Lua's require returns the stored result for a name already in package.loaded, so the entry
    // is cleared to make the script run again.
    SafeDoString("package.loaded['" + scriptName + "'] = nil");
    LoadScript(scriptName);
}

void LuaManager::SafeDoString(const std::string& scriptContent) {
    if (!luaEnv) return;
    luaEnv->SafeDoString(scriptContent, "chunk", kFailureLabel);
}

void LuaManager::Restart() {
    Dispose();
    if (luaEnv) luaEnv->GcRestart();
}

// Can be called repeatedly: once the environment is gone it returns at once. If disposing throws,
// the failure is logged and luaEnv stays set, so a later call tries again.
void LuaManager::Dispose() {
    if (!luaEnv) return;
    try {
        luaEnv->Dispose();
        // The pointer is withdrawn before reset frees the environment, so nobody can fetch a
        // dangling one. A manager that has been replaced leaves the newer one's pointer alone.
        if (ms_Instance == this) PublishScriptEnv(nullptr);
        luaEnv.reset();
    } catch (const script::ScriptError& e) {
        script::LogScriptFailure(kFailureLabel, e);
    } catch (const std::exception& e) {
        script::LogScriptFailure(kFailureLabel, script::ScriptError(e.what()));
    }
}

void LuaManager::Update() {
    // The maintenance step at most once a second of engine time.
    double now = engine::Engine::Current().GetClock().Time();
    if (luaEnv && now - lastGCTime > GCInterval) {
        luaEnv->Tick();
        lastGCTime = now;
    }
}

void LuaManager::OnApplicationPause(bool paused) {
    // Before StartGame has finished, the AppMain functions named below cannot be counted on, so
    // the event is dropped and not sent later.
    if (!luaEnv || !m_hasGameStart) return;
    SafeDoString(paused ? "AppMain.OnApplicationPause()" : "AppMain.OnApplicationUnPause()");
}

void LuaManager::OnApplicationQuit() {
    if (!luaEnv || !m_hasGameStart) return;
    SafeDoString("AppMain.OnApplicationQuit()");
}

}  // namespace rk
