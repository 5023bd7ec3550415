/*
 * Creates, finds, copies, switches and destroys scene objects. A new object goes to the engine,
 * which owns it, while its transform is linked under a parent or into the root list. Components
 * enter through Attach, which sets the owner and registers them for frame calls, and then Awaken;
 * cloning keeps the two apart so that the whole copy exists before an Awake runs. The active state
 * is cached in each object and pushed down the tree when it changes. Destroy only marks and
 * queues, whereas DestroyImmediate tears down within the call.
 */
#include "engine/SceneObject.h"

#include <algorithm>

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ReferenceRemap.h"

namespace rk::engine {

// The transform is attached first and so takes index 0, which the cloning loops rely on when they
// start at 1. It never passes through Awaken, hence the flag set by hand.
SceneObject::SceneObject(std::string name, bool ui) : m_name(std::move(name)) {
    std::unique_ptr<Transform> t =
        ui ? std::make_unique<RectTransform>() : std::make_unique<Transform>();
    m_transform = t.get();
    Attach(std::move(t));
    m_transform->m_awoken = true;
}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(std::string name, Transform* parent, bool ui) {
    Engine& engine = Engine::Current();
    SceneObject* o =
        engine.Adopt(std::unique_ptr<SceneObject>(new SceneObject(std::move(name), ui)));
    if (parent) {
        o->m_transform->m_parent = parent;
        parent->m_children.push_back(o->m_transform);
        o->m_transform->OnParentChanged(false);
    } else {
        engine.m_roots.push_back(o->m_transform);
    }
    // Written directly, as only the transform exists and no other component needs telling. Under
    // an inactive parent the object starts with its own flag true but inactive in the hierarchy.
    o->m_activeInHierarchy = !parent || parent->sceneObject()->ActiveInHierarchy();
    return o;
}

// Does not run Awake; the caller must follow with Awaken. The raw pointer stays good when the
// vector grows, because only the owning pointers move.
void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->m_owner = this;
    m_components.push_back(std::move(component));
    if (c->m_frameCalls) {
        Engine& engine = Engine::Current();
        engine.RegisterLive(c);
        engine.QueueStart(c);
    }
}

void SceneObject::Awaken(Component* c) {
    // Set before the call, so a component whose Awake throws still counts as awoken and goes on to
    // RefreshState.
    c->m_awoken = true;
    try {
        c->Awake();
    } catch (...) {
        ReportCallException(c, "Awake");
    }
    c->RefreshState();
}

Component* SceneObject::AddComponent(std::string_view typeName) {
    const ComponentRegistry::Entry* e = ComponentRegistry::Find(typeName);
    if (!e || !e->factory) {
        Log::Error("AddComponent: '" + std::string(typeName) +
                   "' is not a creatable component type");
        return nullptr;
    }
    std::unique_ptr<Component> owned = e->factory();
    Component* raw = owned.get();
    Attach(std::move(owned));
    Awaken(raw);
    return raw;
}

Component* SceneObject::GetComponent(std::string_view typeName) const {
    const ComponentRegistry::Entry* e = ComponentRegistry::Find(typeName);
    for (const auto& c : m_components) {
        if (e ? e->matches(c.get()) : c->TypeName() == typeName) return c.get();
    }
    return nullptr;
}

void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    RefreshActive();
}

void SceneObject::RefreshActive() {
    Transform* parent = m_transform->Parent();
    bool now = m_activeSelf && (!parent || parent->sceneObject()->m_activeInHierarchy);
    // Stopping here is enough for the subtree, since children depend on this cached value and
    // their own flags. With an inactive parent, SetActive(true) computes false, equal to the
    // cache, and nothing is notified.
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    // Indexed loops: an OnEnable / OnDisable may add components or children.
    for (size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        if (!now) c->StopAllRoutines();
        c->RefreshState();
    }
    for (size_t i = 0; i < m_transform->m_children.size(); ++i) {
        m_transform->m_children[i]->sceneObject()->RefreshActive();
    }
}

SceneObject* SceneObject::Find(std::string_view nameOrPath) {
    const auto& roots = Engine::Current().Roots();
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        // For "/A/B/C" the root name is "A" and the rest "B/C"; for "/A" the rest is empty and the
        // root itself is the result. Several roots may share a name, so a failed search below one
        // moves on to the next.
        size_t slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
        for (Transform* r : roots) {
            SceneObject* o = r->sceneObject();
            if (o->m_destroying || !o->ActiveInHierarchy() || o->Name() != rootName) continue;
            if (rest.empty()) return o;
            Transform* t = r->Find(rest);
            if (t && t->sceneObject()->ActiveInHierarchy()) return t->sceneObject();
        }
        return nullptr;
    }
    for (Transform* r : roots) {
        SceneObject* o = r->sceneObject();
        if (!o->m_destroying && o->ActiveInHierarchy() && o->Name() == nameOrPath) return o;
    }
    // Depth-first below the active roots; inactive subtrees hold no active object.
    std::vector<Transform*> stack;
    // Pushed in reverse so that the first root is popped first; children are pushed last to first
    // for the same reason.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        SceneObject* o = (*it)->sceneObject();
        if (!o->m_destroying && o->ActiveInHierarchy()) stack.push_back(*it);
    }
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        // Roots have no parent and were already compared above.
        if (t->Parent() && t->sceneObject()->Name() == nameOrPath) return t->sceneObject();
        for (int i = t->ChildCount() - 1; i >= 0; --i) {
            Transform* c = t->GetChild(i);
            if (c->sceneObject()->ActiveInHierarchy()) stack.push_back(c);
        }
    }
    return nullptr;
}

SceneObject* SceneObject::CloneTree(const SceneObject& src, Transform* parent, bool root,
                                    std::vector<SceneObject*>& made, ReferenceRemap& remap) {
    bool ui = dynamic_cast<const RectTransform*>(src.m_transform) != nullptr;
    SceneObject* o = Create(root ? src.m_name + "(Clone)" : src.m_name, parent, ui);
    made.push_back(o);
    // Object and transform are both mapped, as a component field may point at either.
    remap.Add(src, *o);
    remap.Add(*src.m_transform, *o->m_transform);
    o->m_layer = src.m_layer;
    o->m_transform->CopyLocalFrom(*src.m_transform);
    if (parent) {
        o->m_transform->OnParentChanged(false);  // a rect re-derives its place in the new parent
    } else if (root) {
        // A root's local values are its world values. A source at x = 1 under an unrotated,
        // unscaled parent at x = 10 yields a clone at x = 11.
        o->m_transform->SetLocalPosition(src.m_transform->Position());
        o->m_transform->SetLocalRotation(src.m_transform->Rotation());
    }
    if (!src.m_activeSelf) {
        // Set before any component exists, so nothing is notified.
        o->m_activeSelf = false;
        // Children are created later and read this through Create, so the copied subtree starts
        // inactive too.
        o->m_activeInHierarchy = false;
    }
    for (size_t i = 1; i < src.m_components.size(); ++i) {
        const Component* c = src.m_components[i].get();
        if (c->IsDestroyed()) continue;
        std::unique_ptr<Component> copy = c->CloneComponent();
        if (!copy) {
            Log::Warning("Instantiate: " + std::string(c->TypeName()) +
                         " cannot be cloned; left out of '" + src.m_name + "'");
            continue;
        }
        remap.Add(*c, *copy);
        o->Attach(std::move(copy));
    }
    for (const Transform* child : src.m_transform->m_children) {
        if (!child->sceneObject()->IsDestroyed()) {
            CloneTree(*child->sceneObject(), o->m_transform, false, made, remap);
        }
    }
    return o;
}

SceneObject* SceneObject::Instantiate(const SceneObject& original, Transform* parent) {
    std::vector<SceneObject*> made;
    ReferenceRemap remap;
    SceneObject* clone = CloneTree(original, parent, true, made, remap);
    // Needs the finished map: a field in the first object may refer to the last child.
    for (SceneObject* o : made)
        for (size_t i = 1; i < o->m_components.size(); ++i)
            o->m_components[i]->RemapReferences(remap);
    // Awake only once the whole copy exists, so an Awake can look at its clone's children.
    for (SceneObject* o : made) {
        Ref<SceneObject> alive(o);
        for (size_t i = 1; alive && i < o->m_components.size(); ++i) {
            Component* c = o->m_components[i].get();
            // An Awake may add components, which the size check picks up but AddComponent has
            // already awoken.
            if (!c->m_awoken) Awaken(c);
        }
    }
    return clone;
}

void Destroy(SceneObject* object) {
    if (!object || object->IsDestroyed()) return;
    object->m_pendingDestroy = true;
    // Marking first makes a repeated call return early, so the object is queued once. The queue
    // gets the id, not a pointer that could dangle if the object goes sooner.
    Engine::Current().QueueDestroy(object->Id(), true);
}

void Destroy(Component* component) {
    if (!component || component->IsDestroyed()) return;
    if (dynamic_cast<Transform*>(component)) {
        Log::Error("Destroy: a transform cannot be destroyed without its object");
        return;
    }
    component->m_pendingDestroy = true;
    Engine::Current().QueueDestroy(component->Id(), false);
}

void DestroyImmediate(SceneObject* object) {
    // Tests only m_destroying, so an object already queued by Destroy can still be torn down at
    // once.
    if (!object || object->m_destroying) return;
    Engine::Current().DestroyObjectNow(object);
}

void DestroyImmediate(Component* component) {
    if (!component || component->m_destroying) return;
    if (dynamic_cast<Transform*>(component)) {
        Log::Error("DestroyImmediate: a transform cannot be destroyed without its object");
        return;
    }
    Engine& engine = Engine::Current();
    engine.TearDown(component);
    auto& list = component->sceneObject()->m_components;
    // Searched after TearDown, whose callbacks may change the list and invalidate an earlier
    // iterator.
    auto it = std::find_if(list.begin(), list.end(),
                           [component](const auto& p) { return p.get() == component; });
    if (it != list.end()) {
        engine.Bury(std::move(*it));
        list.erase(it);
    }
}

void DontDestroyOnLoad(SceneObject* object) {
    if (!object) return;
    // Only the root is flagged; a child passed in keeps its own flag as it was.
    object->transform()->Root()->sceneObject()->m_keepOnLoad = true;
}

}  // namespace rk::engine
