#pragma once
// One-call helpers for scripts and the framework: transform values, children and components by
// name or path, components by type name, render layers over a hierarchy, and type lookup.
// All static, main thread only; an Engine must exist. The objects passed in are the engine's and
// are not kept. "Absent-safe" operations do nothing for a null transform; the other setters throw
// std::invalid_argument for a null object (a script error at the binding); queries of children
// and components answer null for a null object.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ComponentRegistry.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace rk {

// A type found by name: the component registry's name and full name, or a script-visible class
// that is no component. Plain value, compared by full name.
struct RuntimeType {
    std::string name;      // short name, as SceneObject::AddComponent takes it
    std::string fullName;  // engine types carry engine::kEngineTypePrefix
    bool isComponent = false;
    bool operator==(const RuntimeType& o) const { return fullName == o.fullName; }
};

class LuaHelper {
public:
    using SceneObject = engine::SceneObject;
    using Transform = engine::Transform;
    using RectTransform = engine::RectTransform;
    using Component = engine::Component;

    // ---- transform values ----
    static float GetLocalPositionX(const Transform* obj);
    static float GetLocalPositionX(const SceneObject* obj);
    static float GetLocalPositionY(const Transform* obj);
    static float GetLocalPositionY(const SceneObject* obj);
    static void SetLocalPositionX(Transform* obj, float value);
    static void SetLocalPositionX(SceneObject* obj, float value);
    static void SetLocalPositionY(Transform* obj, float value);
    static void SetLocalPositionY(SceneObject* obj, float value);
    static void AddLocalPositionX(Transform* obj, float value);
    static void AddLocalPositionX(SceneObject* obj, float value);
    static void AddLocalPositionY(Transform* obj, float value);
    static void AddLocalPositionY(SceneObject* obj, float value);

    // World position; absent-safe.
    static void SetPosition(Transform* trans, float x, float y, float z);
    // Local position when isLocal, else world; absent-safe.
    static void SetPosition(Transform* trans, float x, float y, float z, bool isLocal);
    // Copies targetTrans's local or world position; absent-safe for trans (target must exist).
    static void SetPosition(Transform* trans, const Transform* targetTrans, bool isLocal);
    static void SetLocalScale(Transform* trans, float x, float y, float z);

    // ---- layout rectangles ----
    static void SetAnchoredPosition(RectTransform* trans, float x, float y);
    // The object's transform must be a layout rectangle.
    static void SetAnchoredPosition(SceneObject* obj, float x, float y);
    static void AddAnchoredPosition(RectTransform* rectTransform, float dx, float dy);
    // kKeep (exactly -1) for a coordinate keeps its current value.
    static void SetPivot(RectTransform* trans, float x, float y);
    static void SetSizeDelta(RectTransform* trans, float x, float y);
    static void SetSizeDelta(SceneObject* obj, float x, float y);
    static constexpr float kKeep = -1.0f;

    // ---- rotations (degrees / quaternion components); absent-safe ----
    static void SetLocalEulerAngles(Transform* trans, float x, float y, float z);
    static void SetEulerAngles(Transform* trans, float x, float y, float z);
    static void SetRotation(Transform* trans, float x, float y, float z, float w);
    static void SetRotation(Transform* trans, float x, float y, float z, float w, bool isLocal);
    static void SetPositionAndRotation(Transform* trans, float posX, float posY, float posZ,
                                       float rotX, float rotY, float rotZ, float rotW);

    // ---- children and components ----
    // The descendant at a name or "/"-joined path below go (inactive ones too), or null.
    static SceneObject* GetChild(const SceneObject* go, std::string_view childName);
    static SceneObject* GetChild(const Transform* go, std::string_view childName);
    // The direct children's transforms in child order (empty for null).
    static std::vector<Transform*> GetAllChild(const Transform* obj);
    static std::vector<Transform*> GetAllChild(const SceneObject* obj);
    // Moves to the descendant at path first when path is not empty; that object's component of
    // type className (a registered name, a full name, or a type's own name), or null.
    static Component* FindComponent(const SceneObject* target, std::string_view path,
                                    std::string_view className);
    // The component named className, or a new one of the type GetType(className) finds (null and
    // an error logged when that is no creatable component type). Null target: null.
    static Component* GetOrAddComponent(SceneObject* target, std::string_view className);
    static Component* GetOrAddComponent(SceneObject* target, const RuntimeType& type);
    // As above on the descendant at path; null when the path finds nothing.
    static Component* GetOrAddComponent(SceneObject* target, std::string_view path,
                                        std::string_view className);
    template <class T>
    static T* GetOrCreateComponent(SceneObject* obj) {
        if (!obj) return nullptr;
        if (T* c = obj->GetComponent<T>()) return c;
        return obj->AddComponent<T>();
    }

    // ---- layers (0 .. 31; another value is refused with an error log) ----
    static void SetLayerSelf(SceneObject* go, int layer);
    // go, then each child recursively; an object already on the layer ends the descent there.
    static void SetLayer(SceneObject* go, int layer);
    // The named layer on go unconditionally, then SetLayer on each direct child. An unknown name
    // changes nothing (error logged).
    static void SetLayerByName(SceneObject* go, std::string_view layerMaskName);

    // ---- types ----
    // First hit wins: a component type by full name; the engine's type of that name
    // (GetEngineType); then the extra source (the script-visible classes). Absent when none.
    static std::optional<RuntimeType> GetType(std::string_view typeName);
    // One of the engine's own component types, with kEngineTypePrefix added when typeName does
    // not already contain it.
    static std::optional<RuntimeType> GetEngineType(std::string_view typeName);
    // The last lookup step (types loaded beside the components); the script surface installs
    // one over its class registry. Empty to remove.
    using TypeSource = std::function<std::optional<RuntimeType>(std::string_view)>;
    static void SetExtraTypeSource(TypeSource source);

    // True for a reference whose object is gone (or was never set).
    template <class T>
    static bool IsNull(const engine::Ref<T>& ref) {
        return ref.Get() == nullptr;
    }
};

}  // namespace rk
