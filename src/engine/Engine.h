#pragma once
// The one engine instance: owns the scene, the clock, input, screen and routines, and runs frames.
// Engine::Current() reaches it from anywhere on the main thread. Construction resets all engine
// state and destruction tears everything down, so tests make one per test.
// Per-frame passes visit components in creation order. A component added during a pass gets its
// Start and first per-frame calls in the next frame; one removed with DestroyImmediate during a
// pass is skipped from then on; one given to Destroy keeps its calls until step 10.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Clock.h"
#include "engine/DebugDraw.h"
#include "engine/Input.h"
#include "engine/Layers.h"
#include "engine/Paths.h"
#include "engine/Quality.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/UiSettings.h"
#include "engine/gui/ImmediateGui.h"

namespace rk::engine {

class PhysicsWorld;

// Where a frame hook runs. Hooks of one phase run by their order (lower first), then in the
// order they were added.
enum class FramePhase : int {
    FrameStart,       // step 1, after the clock advanced (main-thread hand-offs drain here)
    PointerDispatch,  // step 2, after input was applied (the UI event system)
    Physics,          // step 3, after each fixed step's FixedUpdate calls
    Tweens,           // step 4, after the per-frame Update calls
    Animation,        // step 6, after the LateUpdate calls (particles, skeletons)
    UiRebuild,        // step 7 (layout, then mesh regeneration)
    Render,           // step 8, only on frames a render was asked for
    ImmediateGui,     // step 9
};

class Engine {
public:
    struct Options {
        Paths paths;
        bool virtualClock = true;
        double fixedDt = 1.0 / 60;  // virtual frame delta
        double fixedStep = 0.02;    // fixed (physics) step
        double maxDeltaTime = 0.3333;
    };

    Engine();
    explicit Engine(Options options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool Exists();

    // One frame, steps 1 to 10 (see ARCHITECTURE.md "Frame order").
    void Frame();
    bool InFrame() const { return m_inFrame; }

    Clock& GetClock() { return m_clock; }
    Input& GetInput() { return m_input; }
    Screen& GetScreen() { return m_screen; }
    Layers& GetLayers() { return m_layers; }
    Quality& GetQuality() { return m_quality; }
    UiSettings& GetUiSettings() { return m_uiSettings; }
    RoutineScheduler& Routines() { return m_routines; }
    DebugDraw& GetDebugDraw() { return m_debugDraw; }
    // What this frame's GUI pass drew (kept until the next pass begins).
    ImmediateGui& GetGui() { return m_gui; }
    // Contacts and ray casts; made on first use.
    PhysicsWorld& GetPhysics();

    // Returns a token for RemoveFrameHook. Safe to add or remove from inside a hook (one added
    // there first runs in the next pass of its phase).
    int AddFrameHook(FramePhase phase, std::function<void()> hook, int order = 0);
    void RemoveFrameHook(int token);
    // The render phase runs on the next frame only (RequestRender) or on every frame.
    void RequestRender() { m_renderRequested = true; }
    void SetRenderEveryFrame(bool every) { m_renderEveryFrame = every; }

    // A new empty scene: every root not kept by DontDestroyOnLoad is destroyed (at the end of
    // the frame when called inside one, at once otherwise).
    void LoadScene();
    const std::vector<Transform*>& Roots() const { return m_roots; }
    size_t ObjectCount() const { return m_objects.size(); }

    // OnApplicationPause(paused) to every live component.
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }
    // OnApplicationQuit to every live component (once), then Shutdown.
    void Quit();
    // Destroys every object (OnDisable / OnDestroy), stops every routine, drops frame hooks and
    // queued input. Safe to call again.
    void Shutdown();

    // Scripts' Host.Quit: the runner polls these after each frame.
    void RequestQuit(int exitCode) {
        m_quitRequested = true;
        m_exitCode = exitCode;
    }
    bool QuitRequested() const { return m_quitRequested; }
    int ExitCode() const { return m_exitCode; }

private:
    friend class SceneObject;
    friend class Component;
    friend class Transform;
    friend void Destroy(SceneObject*);
    friend void Destroy(Component*);
    friend void DestroyImmediate(SceneObject*);
    friend void DestroyImmediate(Component*);

    struct Hook {
        int token;
        FramePhase phase;
        std::function<void()> fn;
        int order = 0;
    };
    struct Doomed {
        ObjectId id;
        bool isObject;
    };

    SceneObject* Adopt(std::unique_ptr<SceneObject> object);
    void RegisterLive(Component* c);
    void UnregisterLive(Component* c);
    void QueueStart(Component* c) { m_pendingStart.push_back(c); }
    void QueueDestroy(ObjectId id, bool isObject) { m_doomed.push_back({id, isObject}); }
    void DestroyObjectNow(SceneObject* object);
    void DestroyTree(SceneObject* object);
    // Destroys, in order, the roots `doomed` picks (including roots made meanwhile).
    void DestroyRoots(const std::function<bool(SceneObject*)>& doomed);
    void TearDown(Component* c);
    void Release(SceneObject* object);
    void Bury(std::unique_ptr<Component> component);
    void FreeBuried();

    void RunHooks(FramePhase phase);
    void RunStarts();
    template <void (Component::*Call)()>
    void RunFrameCalls(const char* name);
    // Life-cycle notification of every live, awoken component not being destroyed.
    template <class Call>
    void NotifyLive(const char* name, Call call);
    void FlushDestroyed();
    void CompactLive();

    Options m_options;
    Clock m_clock;
    Input m_input;
    Screen m_screen;
    Layers m_layers;
    Quality m_quality;
    UiSettings m_uiSettings;
    RoutineScheduler m_routines;
    DebugDraw m_debugDraw;
    ImmediateGui m_gui;
    std::unique_ptr<PhysicsWorld> m_physics;

    std::vector<std::unique_ptr<SceneObject>> m_objects;
    // What was destroyed now is unreachable at once (its handles are dead) but its memory goes
    // at the end of the frame: a method of a destroyed component may still be running (it
    // destroyed itself, or a script it called did).
    std::vector<std::unique_ptr<SceneObject>> m_buriedObjects;
    std::vector<std::unique_ptr<Component>> m_buriedComponents;
    std::vector<Transform*> m_roots;
    int m_rootPasses = 0;            // DestroyRoots calls running (an OnDestroy may start another)
    std::vector<Component*> m_live;  // creation order; null where one died, compacted at step 10
    size_t m_deadLive = 0;
    std::vector<Ref<Component>> m_pendingStart;
    std::vector<Ref<Component>> m_startScratch;
    std::vector<Doomed> m_doomed;
    std::vector<Hook> m_hooks;
    std::vector<size_t> m_hookRun;  // the running phase's hooks by order, reused
    int m_nextHookToken = 1;

    bool m_inFrame = false;
    bool m_renderRequested = false;
    bool m_renderEveryFrame = false;
    bool m_paused = false;
    bool m_quitSent = false;
    bool m_quitRequested = false;
    int m_exitCode = 0;
};

}  // namespace rk::engine
