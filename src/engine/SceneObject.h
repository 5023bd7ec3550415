#pragma once
// An object in the scene: a name, an own active flag, a layer, one Transform (a RectTransform
// for UI objects) and components in the order they were added.
// Ownership: the Engine owns every SceneObject (roots and children alike); the hierarchy in the
// transforms is a non-owning view. Each object owns its components. Destroy defers to the end
// of the frame; afterwards Ref<T> and script handles read null. Main thread only; an Engine must
// exist.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace rk::engine {

class ReferenceRemap;

class SceneObject final : public Object {
public:
    // A new object under parent (null: a root), active, with an identity local transform.
    static SceneObject* Create(std::string name = "SceneObject", Transform* parent = nullptr,
                               bool ui = false);
    // The first active object of that name (roots first, then depth-first), or, for a
    // "/"-joined path, the object reached from an active root by child names. Null if none.
    static SceneObject* Find(std::string_view nameOrPath);
    // Deep copy of original: children, transform values and component values (each clone has a
    // fresh id); component fields that pointed inside the original point at the matching part
    // of the copy (Component::RemapReferences). The root clone is named after the original plus
    // "(Clone)".
    // Under parent the local values are kept; without one the clone takes the original's world
    // position and rotation. Awake / OnEnable run once the whole copy exists.
    static SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);

    ~SceneObject() override;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int Layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

    bool ActiveSelf() const { return m_activeSelf; }
    // Own flag and every parent's; cached, updated when a flag or a parent changes.
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    Transform* transform() const { return m_transform; }
    bool IsDestroyed() const { return m_pendingDestroy || m_destroying; }
    // Destruction is under way (not merely asked for with Destroy).
    bool BeingDestroyed() const { return m_destroying; }
    bool KeptOnLoad() const { return m_keepOnLoad; }

    // Constructs T, attaches it, runs Awake now and OnEnable if active. Not for transforms.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "T must be a Component");
        static_assert(!std::is_base_of_v<Transform, T>, "an object has exactly one transform");
        auto owned = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        Awaken(raw);
        return raw;
    }
    // By registered type name; null (error logged) for an unknown or non-creatable type.
    Component* AddComponent(std::string_view typeName);

    // The first component (in order, transform first) that is a T.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : m_components) {
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : m_components) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return out;
    }
    // Matches the registered name of the concrete type or of a registered base; an unregistered
    // name matches TypeName().
    Component* GetComponent(std::string_view typeName) const;
    size_t ComponentCount() const { return m_components.size(); }
    Component* ComponentAt(size_t index) const {
        return index < m_components.size() ? m_components[index].get() : nullptr;
    }

private:
    friend class Engine;
    friend class Transform;
    friend void Destroy(SceneObject*);
    friend void Destroy(Component*);
    friend void DestroyImmediate(SceneObject*);
    friend void DestroyImmediate(Component*);
    friend void DontDestroyOnLoad(SceneObject*);

    SceneObject(std::string name, bool ui);
    static SceneObject* CloneTree(const SceneObject& src, Transform* parent, bool root,
                                  std::vector<SceneObject*>& made, ReferenceRemap& remap);

    void Attach(std::unique_ptr<Component> component);
    static void Awaken(Component* component);
    // Recomputes ActiveInHierarchy here and below after a flag or parent change.
    void RefreshActive();

    std::string m_name;
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_keepOnLoad = false;
    bool m_pendingDestroy = false;
    bool m_destroying = false;
    uint32_t m_storeIndex = 0;
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;  // [0] is the transform
};

// Deferred to step 10 of the current (or next) frame. Destroying an object destroys its
// children and components. A transform cannot be destroyed alone (error logged).
void Destroy(SceneObject* object);
void Destroy(Component* component);
// At once. Order: children first (last child first), then the object's components in order; each
// component gets OnDisable (if it was enabled), its routines stopped, then OnDestroy. Do not use
// on the object or component whose life-cycle call is running; use Destroy there.
void DestroyImmediate(SceneObject* object);
void DestroyImmediate(Component* component);
// Keeps the object's root across Engine::LoadScene.
void DontDestroyOnLoad(SceneObject* object);

}  // namespace rk::engine
