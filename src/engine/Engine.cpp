#include "engine/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/ComponentRegistry.h"
#include "engine/DeviceInfo.h"
#include "engine/Log.h"
#include "engine/assets/AssetStore.h"
#include "engine/android/AndroidBridge.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Graphics.h"
#include "engine/sdk/SdkBackend.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiComponentTypes.h"
#include "engine/web/WebRequest.h"

namespace rk::engine {

namespace {
Engine* g_engine = nullptr;
}  // namespace

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(Options options)
    : m_options(std::move(options)),
      m_clock(m_options.virtualClock, m_options.fixedDt, m_options.fixedStep,
              m_options.maxDeltaTime) {
    if (g_engine) throw std::logic_error("Engine: only one instance may exist at a time");
    g_engine = this;
    SetCurrentPaths(m_options.paths);
    DeviceInfo::Reset();
    android::ResetClasses();
    Graphics::ResetState();
    RegisterEngineComponentType<Transform>("Transform");
    RegisterEngineComponentType<RectTransform>("RectTransform");
    RegisterUiComponentTypes();
    RegisterPhysicsComponentTypes();
}

Engine::~Engine() {
    Shutdown();
    Sdk::Reset();
    AssetStore::Reset();
    g_engine = nullptr;
}

Engine& Engine::Current() {
    if (!g_engine) throw std::logic_error("Engine::Current: no engine exists");
    return *g_engine;
}

bool Engine::Exists() {
    return g_engine != nullptr;
}

PhysicsWorld& Engine::GetPhysics() {
    if (!m_physics) m_physics = std::make_unique<PhysicsWorld>();
    return *m_physics;
}

// --- frame ----------------------------------------------------------------------------------

template <void (Component::*Call)()>
void Engine::RunFrameCalls(const char* name) {
    // Indexed, and bounded by the size at entry: a component added during the pass is appended
    // and first called in a later pass; one destroyed leaves a null entry.
    const size_t n = m_live.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = m_live[i];
        if (!c || !c->m_ticking) continue;
        try {
            (c->*Call)();
        } catch (...) {
            ReportCallException(c, name);
        }
    }
}

void Engine::RunStarts() {
    // Components made during this pass wait for the next frame's pass.
    m_startScratch.clear();
    m_startScratch.swap(m_pendingStart);
    for (const Ref<Component>& ref : m_startScratch) {
        Component* c = ref.Get();
        if (!c || c->m_started || c->m_destroying) continue;
        if (!c->m_runnable) {
            m_pendingStart.push_back(c);  // starts once it is first enabled
            continue;
        }
        c->m_started = true;
        try {
            c->Start();
        } catch (...) {
            ReportCallException(c, "Start");
        }
        c->m_ticking = c->m_runnable;
    }
    m_startScratch.clear();
}

void Engine::RunHooks(FramePhase phase) {
    // Indices stay valid through the pass: removal only clears a hook while a frame runs.
    std::vector<size_t> run;
    run.swap(m_hookRun);  // a hook that runs a frame of its own must not share the list
    run.clear();
    for (size_t i = 0; i < m_hooks.size(); ++i)
        if (m_hooks[i].phase == phase) run.push_back(i);
    std::sort(run.begin(), run.end(), [this](size_t a, size_t b) {
        const Hook &x = m_hooks[a], &y = m_hooks[b];
        return x.order != y.order ? x.order < y.order : x.token < y.token;
    });
    for (size_t i : run) {
        if (!m_hooks[i].fn) continue;
        try {
            // A copy: the hook may add hooks (reallocating m_hooks) or remove itself.
            auto fn = m_hooks[i].fn;
            fn();
        } catch (...) {
            ReportCallException(nullptr, "frame hook");
        }
    }
    run.swap(m_hookRun);
}

void Engine::Frame() {
    m_inFrame = true;
    // The clock advances, then work handed over from other threads arrives: SDK answers, HTTP
    // chunks and completions.
    m_clock.Advance();
    m_routines.SetNow(m_clock.FrameCount(), m_clock.Time());
    m_debugDraw.Age(m_clock.UnscaledTime());
    RunHooks(FramePhase::FrameStart);
    Sdk::Pump();
    WebRequest::PumpAll();
    // Queued input, then pointer and drag events through the event system.
    m_input.ApplyQueued();
    RunHooks(FramePhase::PointerDispatch);
    // Fixed steps while the accumulator holds one: fixed-step calls, then contacts.
    while (m_clock.TakeFixedStep()) {
        m_clock.SetInFixedStep(true);
        RunFrameCalls<&Component::FixedUpdate>("FixedUpdate");
        RunHooks(FramePhase::Physics);
        m_clock.SetInFixedStep(false);
    }
    // Start calls for components not yet started, then the per-frame calls.
    RunStarts();
    RunFrameCalls<&Component::Update>("Update");
    RunHooks(FramePhase::Tweens);
    // Routines whose wait is over (next frame, elapsed time, a finished operation).
    m_routines.ResumeWaiting();
    RunFrameCalls<&Component::LateUpdate>("LateUpdate");
    RunHooks(FramePhase::Animation);
    // UI: layout, then the meshes of dirty graphics.
    RunHooks(FramePhase::UiRebuild);
    // Drawing, only when a frame was asked for.
    if (m_renderRequested || m_renderEveryFrame) {
        m_renderRequested = false;
        RunHooks(FramePhase::Render);
    }
    // The immediate-mode GUI pass: components draw first, then the hooks (which may read or add
    // to what they drew).
    m_gui.BeginPass();
    RunFrameCalls<&Component::OnGUI>("OnGUI");
    RunHooks(FramePhase::ImmediateGui);
    m_gui.EndPass();
    // End of frame: routines waiting for it, then the deferred destructions.
    m_routines.ResumeEndOfFrame();
    FlushDestroyed();
    CompactLive();
    FreeBuried();
    m_inFrame = false;
}

int Engine::AddFrameHook(FramePhase phase, std::function<void()> hook, int order) {
    int token = m_nextHookToken++;
    m_hooks.push_back({token, phase, std::move(hook), order});
    return token;
}

void Engine::RemoveFrameHook(int token) {
    auto it = std::find_if(m_hooks.begin(), m_hooks.end(),
                           [token](const Hook& h) { return h.token == token; });
    if (it == m_hooks.end()) return;
    if (m_inFrame) {
        it->fn = nullptr;  // erased outside the frame, so a running hook loop keeps its indices
    } else {
        m_hooks.erase(it);
    }
}

// --- objects --------------------------------------------------------------------------------

SceneObject* Engine::Adopt(std::unique_ptr<SceneObject> object) {
    object->m_storeIndex = static_cast<uint32_t>(m_objects.size());
    m_objects.push_back(std::move(object));
    return m_objects.back().get();
}

void Engine::Release(SceneObject* object) {
    uint32_t i = object->m_storeIndex;
    if (i + 1 != m_objects.size()) {
        std::swap(m_objects[i], m_objects.back());
        m_objects[i]->m_storeIndex = i;
    }
    SceneObject* o = m_objects.back().get();
    ObjectTable::Remove(o->Id());
    for (const auto& c : o->m_components) ObjectTable::Remove(c->Id());
    m_buriedObjects.push_back(std::move(m_objects.back()));
    m_objects.pop_back();
}

void Engine::Bury(std::unique_ptr<Component> component) {
    ObjectTable::Remove(component->Id());
    m_buriedComponents.push_back(std::move(component));
}

void Engine::FreeBuried() {
    if (m_buriedObjects.empty() && m_buriedComponents.empty()) return;
    // Taken out first: a destructor must not see half-freed lists.
    auto objects = std::move(m_buriedObjects);
    auto components = std::move(m_buriedComponents);
    m_buriedObjects.clear();
    m_buriedComponents.clear();
}

void Engine::RegisterLive(Component* c) {
    c->m_liveIndex = static_cast<uint32_t>(m_live.size());
    m_live.push_back(c);
}

void Engine::UnregisterLive(Component* c) {
    if (c->m_liveIndex == Component::kNotLive) return;
    m_live[c->m_liveIndex] = nullptr;
    c->m_liveIndex = Component::kNotLive;
    ++m_deadLive;
}

void Engine::CompactLive() {
    if (m_deadLive == 0) return;
    size_t out = 0;
    for (Component* c : m_live) {
        if (!c) continue;
        c->m_liveIndex = static_cast<uint32_t>(out);
        m_live[out++] = c;
    }
    m_live.resize(out);
    m_deadLive = 0;
}

void Engine::TearDown(Component* c) {
    if (c->m_destroying) return;
    c->m_destroying = true;
    c->RefreshState();  // OnDisable if it was enabled
    c->StopAllRoutines();
    // Components without frame calls (canvases, widgets) still release what they hold.
    if (c->m_awoken) {
        try {
            c->OnDestroy();
        } catch (...) {
            ReportCallException(c, "OnDestroy");
        }
    }
    UnregisterLive(c);
}

void Engine::DestroyTree(SceneObject* object) {
    object->m_destroying = true;
    auto& children = object->m_transform->m_children;
    while (!children.empty()) {
        Transform* child = children.back();
        children.pop_back();
        child->m_parent = nullptr;
        DestroyTree(child->sceneObject());
    }
    for (size_t i = 0; i < object->m_components.size(); ++i) {
        TearDown(object->m_components[i].get());
    }
    // Children an OnDestroy made meanwhile go too.
    while (!children.empty()) {
        Transform* child = children.back();
        children.pop_back();
        child->m_parent = nullptr;
        DestroyTree(child->sceneObject());
    }
    Release(object);
}

void Engine::DestroyObjectNow(SceneObject* object) {
    object->m_destroying = true;
    // Out of the hierarchy first, so nothing below walks into a half-destroyed subtree. A root
    // destroyed during a pass over the roots leaves the list when the pass ends.
    if (object->m_transform->m_parent || m_rootPasses == 0)
        object->m_transform->DetachFromSiblings();
    object->m_transform->m_parent = nullptr;
    DestroyTree(object);
}

void Engine::FlushDestroyed() {
    // Indexed: an OnDestroy may Destroy more, which is handled in this same pass.
    for (size_t i = 0; i < m_doomed.size(); ++i) {
        Doomed d = m_doomed[i];
        Object* o = ObjectTable::Resolve(d.id);
        if (!o) continue;
        if (d.isObject) {
            DestroyImmediate(static_cast<SceneObject*>(o));
        } else {
            DestroyImmediate(static_cast<Component*>(o));
        }
    }
    m_doomed.clear();
}

void Engine::LoadScene() {
    if (m_inFrame) {
        std::vector<Transform*> roots = m_roots;
        for (Transform* r : roots)
            if (!r->sceneObject()->m_keepOnLoad) Destroy(r->sceneObject());
        return;
    }
    DestroyRoots([](SceneObject* o) { return !o->m_keepOnLoad; });
}

void Engine::DestroyRoots(const std::function<bool(SceneObject*)>& doomed) {
    // Each destroyed root stays in the list until the pass ends, then they all leave in one
    // sweep: erasing them one at a time from the front shifted the rest of the list each time
    // (quadratic in the number of roots). Meanwhile they are still in memory (buried until the
    // frame's end) and Find skips them. Roots an OnDestroy makes are appended and seen here too.
    ++m_rootPasses;
    for (size_t i = 0; i < m_roots.size(); ++i) {
        SceneObject* o = m_roots[i]->sceneObject();
        if (!o->m_destroying && doomed(o)) DestroyImmediate(o);
    }
    if (--m_rootPasses == 0)
        std::erase_if(m_roots, [](Transform* r) { return r->sceneObject()->m_destroying; });
}

// --- application --------------------------------------------------------------------------

template <class Call>
void Engine::NotifyLive(const char* name, Call call) {
    const size_t n = m_live.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = m_live[i];
        if (!c || c->m_destroying || !c->m_awoken) continue;
        try {
            call(c);
        } catch (...) {
            ReportCallException(c, name);
        }
    }
}

void Engine::SetPaused(bool paused) {
    m_paused = paused;
    NotifyLive("OnApplicationPause", [paused](Component* c) { c->OnApplicationPause(paused); });
}

void Engine::Quit() {
    if (!m_quitSent) {
        m_quitSent = true;
        NotifyLive("OnApplicationQuit", [](Component* c) { c->OnApplicationQuit(); });
    }
    Shutdown();
}

void Engine::Shutdown() {
    // No "already done" flag: objects made after a Quit are still torn down by the destructor.
    // An OnDestroy may create objects; keep going until the scene is empty.
    while (!m_roots.empty()) DestroyRoots([](SceneObject*) { return true; });
    m_doomed.clear();
    m_routines.StopEverything();
    m_live.clear();
    m_deadLive = 0;
    m_pendingStart.clear();
    m_hooks.clear();
    Tweens::Reset();
    m_physics.reset();  // every collider has left it
    m_input.Reset();
    m_debugDraw.Clear();
    m_gui.Clear();
}

}  // namespace rk::engine
