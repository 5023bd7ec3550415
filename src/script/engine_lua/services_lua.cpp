// Engine services: the clock, input, screen, stored settings, the log, layer names and the host.
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Prefs.h"
#include "engine/Screen.h"
#include "script/EngineSurface.h"

namespace rk::script {

using engine::Engine;
using engine::KeyCode;
using engine::Prefs;

namespace {
// The engine is looked up on each call and no reference is kept in the bindings. They therefore
// follow whichever engine is current when the script runs, and registering them does not touch the
// engine at all.
engine::Clock& TheClock() {
    return Engine::Current().GetClock();
}
engine::Input& TheInput() {
    return Engine::Current().GetInput();
}
engine::Screen& TheScreen() {
    return Engine::Current().GetScreen();
}
}  // namespace

// Nothing here creates objects: the services are static classes, and the values behind them live
// in the engine, in Prefs or in the current paths.
void RegisterEngineServices(Registry& reg) {
    // Each read goes to the clock again, so scripts should not expect a stored copy to move on.
    // Only timeScale and fixedDeltaTime have setters.
    reg.StaticClass("Time")
        .StaticProperty("time", [] { return TheClock().Time(); })
        .StaticProperty("unscaledTime", [] { return TheClock().UnscaledTime(); })
        .StaticProperty("deltaTime", [] { return TheClock().DeltaTime(); })
        .StaticProperty("unscaledDeltaTime", [] { return TheClock().UnscaledDeltaTime(); })
        .StaticProperty("frameCount", [] { return TheClock().FrameCount(); })
        .StaticProperty("realtimeSinceStartup", [] { return TheClock().RealtimeSinceStartup(); })
        .StaticProperty(
            "timeScale", [] { return TheClock().TimeScale(); },
            [](double s) { TheClock().SetTimeScale(s); })
        .StaticProperty(
            "fixedDeltaTime", [] { return TheClock().FixedDeltaTime(); },
            [](double s) { TheClock().SetFixedDeltaTime(s); });

    auto keys = reg.Enum("KeyCode");
    // Names and codes come from the engine's own key table, so a key added there reaches scripts
    // without a change here. The numbers are the ones that Input's key functions take back as
    // KeyCode.
    for (const engine::KeyName& k : engine::KeyNames())
        keys.Value(std::string(k.name), static_cast<lua_Integer>(k.code));

    // Keys are passed as KeyCode values, mouse buttons as plain integers, so the two kinds of
    // number are not interchangeable.
    reg.StaticClass("Input")
        .Static("GetKey", [](KeyCode k) { return TheInput().GetKey(k); }, {"key"})
        .Static("GetKeyDown", [](KeyCode k) { return TheInput().GetKeyDown(k); }, {"key"})
        .Static("GetKeyUp", [](KeyCode k) { return TheInput().GetKeyUp(k); }, {"key"})
        .Static("GetMouseButton", [](int b) { return TheInput().GetMouseButton(b); }, {"button"})
        .Static("GetMouseButtonDown", [](int b) { return TheInput().GetMouseButtonDown(b); },
                {"button"})
        .Static("GetMouseButtonUp", [](int b) { return TheInput().GetMouseButtonUp(b); },
                {"button"})
        .StaticProperty("mousePosition", [] { return TheInput().MousePosition(); })
        .StaticProperty("anyKey", [] { return TheInput().AnyKey(); })
        .StaticProperty("anyKeyDown", [] { return TheInput().AnyKeyDown(); });

    // Taken from the C++ enum by cast, so these stay equal to what Screen.orientation uses.
    reg.Enum("ScreenOrientation")
        .Value("Portrait", static_cast<int>(engine::ScreenOrientation::Portrait))
        .Value("PortraitUpsideDown",
               static_cast<int>(engine::ScreenOrientation::PortraitUpsideDown))
        .Value("LandscapeLeft", static_cast<int>(engine::ScreenOrientation::LandscapeLeft))
        .Value("LandscapeRight", static_cast<int>(engine::ScreenOrientation::LandscapeRight));
    // Sizes are asked for on each read, so a script that caches them must refresh its copy after
    // the screen changes. Orientation is the one property that can be set.
    reg.StaticClass("Screen")
        .StaticProperty("width", [] { return TheScreen().Width(); })
        .StaticProperty("height", [] { return TheScreen().Height(); })
        .StaticProperty("dpi", [] { return TheScreen().Dpi(); })
        .StaticProperty("safeArea", [] { return TheScreen().SafeArea(); })
        .StaticProperty(
            "orientation", [] { return TheScreen().Orientation(); },
            [](engine::ScreenOrientation o) { TheScreen().SetOrientation(o); });

    // Each getter is bound twice, since a function pointer loses its default argument: the lambda
    // lets Prefs supply its own default, and the direct binding takes the script's. The setters do
    // not call Save here; scripts call it themselves when they want the settings written.
    reg.StaticClass("Prefs")
        .Static("SetInt", &Prefs::SetInt, {"key", "value"})
        .Static("GetInt", [](const std::string& k) { return Prefs::GetInt(k); }, {"key"})
        .Static("GetInt", &Prefs::GetInt, {"key", "defaultValue"})
        .Static("SetFloat", &Prefs::SetFloat, {"key", "value"})
        .Static("GetFloat", [](const std::string& k) { return Prefs::GetFloat(k); }, {"key"})
        .Static("GetFloat", &Prefs::GetFloat, {"key", "defaultValue"})
        .Static("SetString", &Prefs::SetString, {"key", "value"})
        .Static("GetString", [](const std::string& k) { return Prefs::GetString(k); }, {"key"})
        .Static("GetString", &Prefs::GetString, {"key", "defaultValue"})
        .Static("HasKey", &Prefs::HasKey, {"key"})
        .Static("DeleteKey", &Prefs::DeleteKey, {"key"})
        .Static("DeleteAll", &Prefs::DeleteAll)
        .Static("Save", &Prefs::Save);

    // These functions take finished text. LogAssertion has no condition to test and LogException
    // expects a message, not an error object, so scripts must convert other values first.
    reg.StaticClass("Debug")
        .Static("Log", [](const std::string& m) { engine::Log::Info(m); }, {"message"})
        .Static("LogWarning", [](const std::string& m) { engine::Log::Warning(m); }, {"message"})
        .Static("LogError", [](const std::string& m) { engine::Log::Error(m); }, {"message"})
        .Static("LogAssertion", [](const std::string& m) { engine::Log::Assert(m); }, {"message"})
        .Static("LogException", [](const std::string& m) { engine::Log::Exception(m); },
                {"message"});

    // The count is a compile-time constant stored at registration, while the two lookups go to the
    // current engine, which holds the layer table.
    reg.StaticClass("Layers")
        .Constant("count", engine::Layers::kCount)
        .Static(
            "NameToLayer",
            [](std::string_view name) { return Engine::Current().GetLayers().NameToLayer(name); },
            {"layerName"})
        .Static("LayerToName",
                [](int layer) { return Engine::Current().GetLayers().LayerToName(layer); },
                {"layer"});

    // Quit without an argument requests exit code 0, and Quit(3) requests 3. The paths are read at
    // the moment of access, not when the class is registered.
    reg.StaticClass("Host")
        .StaticProperty("appDataPath", [] { return engine::CurrentPaths().appDataPath; })
        .StaticProperty("packageDataPath", [] { return engine::CurrentPaths().packageDataPath; })
        .StaticProperty("writableDataPath", [] { return engine::CurrentPaths().writableDataPath; })
        .Static("Quit",
                [](std::optional<int> code) { Engine::Current().RequestQuit(code.value_or(0)); },
                {"code"});
}

// This is the single entry that fills a registry with all the groups. Scene comes before Render
// because Camera names Component as its base, and Scene is where Component is registered. A new
// group needs a call here, placed after the groups whose classes it builds on.
void RegisterEngineSurface(Registry& reg) {
    RegisterEngineValues(reg);
    RegisterEngineScene(reg);
    RegisterEngineServices(reg);
    RegisterEngineSdk(reg);
    RegisterEngineAudio(reg);
    RegisterEngineAssets(reg);
    RegisterEngineRender(reg);
    RegisterEnginePhysics(reg);
    RegisterEngineUi(reg);
    RegisterEngineUiWidgets(reg);
    RegisterEngineAnim(reg);
    RegisterEngineTweens(reg);
    RegisterEngineParticles(reg);
}

}  // namespace rk::script
