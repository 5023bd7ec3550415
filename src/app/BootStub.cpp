/*
 * Owns the script environment from Awake to destruction and hands it out through CurrentScriptEnv,
 * which gives null when no component is registered.
 */
#include "app/BootStub.h"

#include "app/PathManager.h"
#include "app/ScriptSurface.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace rk {

void BootStub::Awake() {
    ms_Instance = this;
    PathManager::Init();
    m_env = std::make_unique<script::LuaEnv>(ScriptRegistry());
}

void BootStub::Update() {
    // The collector's maintenance step at most once a second of engine time.
    double now = engine::Engine::Current().GetClock().Time();
    // m_lastGcTime starts at 0, so the first step comes once engine time passes 1.0; a frame at
    // exactly 1.0 still waits.
    if (m_env && now - m_lastGcTime > 1.0) {
        m_env->Tick();
        m_lastGcTime = now;
    }
}

void BootStub::OnDestroy() {
    if (m_env) m_env->Dispose();
    if (ms_Instance == this) ms_Instance = nullptr;
}

script::LuaEnv* CurrentScriptEnv() {
    BootStub* boot = BootStub::Instance();
    return boot ? boot->Env() : nullptr;
}

engine::Component* AttachStartup(engine::SceneObject* root) {
    return root->AddComponent<BootStub>();
}

}  // namespace rk
