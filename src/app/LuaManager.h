#pragma once
// Owns the app's one script environment: chooses the script package, serves every require (from
// the decrypted packages or a checked patch file), runs the fixed entry scripts, forwards pause,
// resume and quit, and runs the collector's maintenance step once a second. A component on the
// root scene object; main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "script/CurrentEnv.h"

namespace rk {

namespace script {
class LuaEnv;
}

class LuaManager : public engine::Component {
public:
    RK_COMPONENT_NOCOPY(LuaManager)
    LuaManager();
    ~LuaManager() override;
    static LuaManager* Instance() { return ms_Instance; }

    static constexpr const char* preLoadMainLua = "Unpack.GameStartMain";
    static constexpr const char* gameMainScriptName = "AppLogic.AppMain";
    static constexpr double GCInterval = 1.0;

    static inline std::string ForceUpdateABVersion;
    static inline std::string ABVersion;
    static inline std::string PatchIndex;
    static inline std::map<std::string, std::string> luaPatchInfo;
    static inline double lastGCTime = 0;

    script::LuaEnv* GetLuaEnv() const { return luaEnv.get(); }
    bool HasGameStart() const { return m_hasGameStart; }
    void SetHasGameStart(bool started) { m_hasGameStart = started; }

    void PreLoadLua();
    void StartShowLoginView();
    void StartGame();
    void StartGameForTest();
    void LoadCustomLua();
    // The loader installed in the environment: the module's source, or nothing.
    std::optional<std::string> LoadCustomLua(std::string& filepath);
    void LoadScript(const std::string& scriptName);
    void ReloadScript(const std::string& scriptName);
    void SafeDoString(const std::string& scriptContent);
    void Restart();
    void Dispose();

protected:
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void StartGame(const char* startText);
    void LoadFirstPackage(bool fromDownload, const std::string& path);
    std::optional<std::string> LoadPatch(const std::string& key, const std::string& md5);

    static inline LuaManager* ms_Instance = nullptr;
    std::unique_ptr<script::LuaEnv> luaEnv;
    bool m_hasGameStart = false;
};

}  // namespace rk
