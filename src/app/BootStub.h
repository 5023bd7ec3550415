#pragma once
// Stand-in start-up component until the full start-up sequence lands: on creation it makes the
// script environment with the whole registered surface; it runs the environment's maintenance
// step once a second and disposes of it when destroyed.
#include <memory>

#include "engine/Component.h"
#include "script/LuaEnv.h"

namespace rk {

class BootStub : public engine::Component {
public:
    RK_COMPONENT_NOCOPY(BootStub)
    static BootStub* Instance() { return ms_Instance; }
    script::LuaEnv* Env() const { return m_env.get(); }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static inline BootStub* ms_Instance = nullptr;
    std::unique_ptr<script::LuaEnv> m_env;
    double m_lastGcTime = 0;
};

// The script environment of the running app, or null.
script::LuaEnv* CurrentScriptEnv();
// Adds the start-up component to the first scene's root object.
engine::Component* AttachStartup(engine::SceneObject* root);

}  // namespace rk
