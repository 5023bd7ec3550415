// Scene objects, components and transforms: engine-owned, reached through handles.
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/RectTransformUtil.h"
#include "script/EngineSurface.h"

namespace rk::script {

using engine::Component;
using engine::Quaternion;
using engine::RectTransform;
using engine::SceneObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// The classes build on each other in the order they are registered: RectTransform on Transform,
// Transform on Component, and Component and SceneObject on Object. The handlers take raw pointers,
// which do not own the objects, and a nil argument reaches them as a null pointer. Each handler
// that dereferences such a pointer therefore decides for itself whether nil is an error or is
// ignored.
void RegisterEngineScene(Registry& reg) {
    // The base of every engine-owned object, so any of them can travel as "an object".
    reg.Class<engine::Object>("Object", ObjectKind::Handle);

    // The two constructors are told apart by their arguments: none or one name for an ordinary
    // object, a name and a transform type for the other. activeSelf has no setter, so scripts
    // change it through SetActive. Components are requested by type name, passed as a string.
    reg.Class<SceneObject>("SceneObject", ObjectKind::Handle)
        .Base<engine::Object>()
        .Constructor(
            [](std::optional<std::string> name) {
                // The fallback applies when the name is left out. An empty string counts as a
                // given name and is used as it is.
                return SceneObject::Create(name.value_or("SceneObject"));
            },
            {"name"})
        // A UI object needs its RectTransform from the start: the transform is never replaced.
        .Constructor(
            [](std::string name, std::string transformType) {
                // The comparison is exact, so "rectTransform" is refused. It runs before Create,
                // which means that a misspelt type throws without leaving a half-made object in
                // the scene.
                if (transformType != "RectTransform" && transformType != "Transform")
                    throw std::invalid_argument("SceneObject: '" + transformType +
                                                "' is not a transform type");
                // After the check above just two strings are possible, so one comparison settles
                // the flag: "RectTransform" gives true and "Transform" gives false.
                return SceneObject::Create(std::move(name), nullptr,
                                           transformType == "RectTransform");
            },
            {"name", "transformType"})
        .Property(
            "name", [](const SceneObject& o) { return o.Name(); },
            [](SceneObject& o, std::string n) { o.SetName(std::move(n)); })
        .Property("activeSelf", &SceneObject::ActiveSelf)
        .Property("activeInHierarchy", &SceneObject::ActiveInHierarchy)
        .Property("layer", &SceneObject::Layer, &SceneObject::SetLayer)
        .Property("transform", &SceneObject::transform)
        .Method("SetActive", &SceneObject::SetActive, {"value"})
        .Method("GetComponent",
                [](SceneObject& o, std::string_view type) { return o.GetComponent(type); },
                {"type"})
        .Method("AddComponent",
                [](SceneObject& o, std::string_view type) { return o.AddComponent(type); },
                {"type"})
        .Static("Find", [](std::string_view name) { return SceneObject::Find(name); }, {"name"})
        .Static("Instantiate",
                [](SceneObject* original, Transform* parent) -> SceneObject* {
                    // The original is dereferenced below, so nil has to throw. The parent is not
                    // dereferenced here and goes on to the engine as it came.
                    if (!original) throw std::invalid_argument("Instantiate of nil");
                    return SceneObject::Instantiate(*original, parent);
                },
                {"original", "parent"})
        .Static("Instantiate",
                [](SceneObject* original) -> SceneObject* {
                    // Copying nothing has no sensible result to return, so this form throws too,
                    // where the Destroy functions below quietly accept nil.
                    if (!original) throw std::invalid_argument("Instantiate of nil");
                    // No parent is named here, so the engine's own default for where the copy goes
                    // applies.
                    return SceneObject::Instantiate(*original);
                },
                {"original"})
        .Static("Destroy",
                [](SceneObject* o) {
                    // Destroying nil does nothing, so scripts can clean up a field that was never
                    // filled without testing it first.
                    if (o) engine::Destroy(o);
                },
                {"obj"})
        .Static("Destroy",
                [](Component* c) {
                    // The component itself is passed on, not its scene object. Scripts that want
                    // the whole object gone must pass component.sceneObject.
                    if (c) engine::Destroy(c);
                },
                {"obj"})
        .Static("DestroyImmediate",
                [](SceneObject* o) {
                    // Unlike Destroy, this has one form and it takes a scene object; there is no
                    // overload for a component.
                    if (o) engine::DestroyImmediate(o);
                },
                {"obj"})
        .Static("DontDestroyOnLoad",
                [](SceneObject* o) {
                    // Nil is ignored here as well, in line with the Destroy functions.
                    if (o) engine::DontDestroyOnLoad(o);
                },
                {"obj"});

    // GetComponent asks the owning scene object, so any component can be used to find its siblings
    // without fetching sceneObject first. Scripts cannot construct a component; they get one from
    // SceneObject's AddComponent or GetComponent.
    reg.Class<Component>("Component", ObjectKind::Handle)
        .Base<engine::Object>()
        .Property("sceneObject", &Component::sceneObject)
        .Property("transform", &Component::transform)
        .Property("enabled", &Component::Enabled, &Component::SetEnabled)
        .Property("isActiveAndEnabled", &Component::IsActiveAndEnabled)
        .Method(
            "GetComponent",
            [](Component& c, std::string_view type) { return c.sceneObject()->GetComponent(type); },
            {"type"});

    // SetParent is bound twice because a member pointer carries no default arguments. The lambda
    // calls it with the parent alone, so the C++ default for worldPositionStays applies, and the
    // direct binding lets a script choose. Assigning the parent property takes the same route as
    // the short form, and assigning nil passes a null parent. lossyScale can be read but not set;
    // scripts change localScale instead.
    reg.Class<Transform>("Transform", ObjectKind::Handle)
        .Base<Component>()
        .Property("position", &Transform::Position, &Transform::SetPosition)
        .Property("localPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
        .Property("rotation", &Transform::Rotation, &Transform::SetRotation)
        .Property("localRotation", &Transform::LocalRotation, &Transform::SetLocalRotation)
        .Property("eulerAngles", &Transform::EulerAngles, &Transform::SetEulerAngles)
        .Property("localEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localScale", &Transform::LocalScale, &Transform::SetLocalScale)
        .Property("lossyScale", &Transform::LossyScale)
        .Property("parent", &Transform::Parent, [](Transform& t, Transform* p) { t.SetParent(p); })
        .Property("childCount", &Transform::ChildCount)
        .Property("root", &Transform::Root)
        .Method("SetParent", [](Transform& t, Transform* p) { t.SetParent(p); }, {"parent"})
        .Method("SetParent", &Transform::SetParent, {"parent", "worldPositionStays"})
        .Method("GetChild", &Transform::GetChild, {"index"})
        .Method("Find", &Transform::Find, {"path"})
        .Method("IsChildOf", &Transform::IsChildOf, {"parent"})
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex, {"index"})
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("TransformPoint", &Transform::TransformPoint, {"position"})
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint, {"position"})
        .Method("TransformDirection", &Transform::TransformDirection, {"direction"})
        .Method("InverseTransformDirection", &Transform::InverseTransformDirection, {"direction"});

    // offsetMin and offsetMax are not members of the C++ class: free functions in the engine's
    // RectTransform helpers read and write them, which is why they need lambdas. rect has no
    // setter, so a script resizes through sizeDelta, the offsets or SetSizeWithCurrentAnchors.
    reg.Class<RectTransform>("RectTransform", ObjectKind::Handle)
        .Base<Transform>()
        .Property("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::Pivot, &RectTransform::SetPivot)
        .Property("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta)
        .Property("anchoredPosition", &RectTransform::AnchoredPosition,
                  &RectTransform::SetAnchoredPosition)
        .Property("rect", &RectTransform::rect)
        .Property(
            "offsetMin", [](const RectTransform& rt) { return engine::OffsetMin(rt); },
            [](RectTransform& rt, Vector2 v) { engine::SetOffsetMin(rt, v); })
        .Property(
            "offsetMax", [](const RectTransform& rt) { return engine::OffsetMax(rt); },
            [](RectTransform& rt, Vector2 v) { engine::SetOffsetMax(rt, v); })
        // Bottom left, top left, top right, bottom right.
        .Method("GetWorldCorners",
                [](const RectTransform& rt) {
                    // The corners are copied in order into a vector, a type that can be returned
                    // to Lua as a list. The copy belongs to the script, so changing it does not
                    // move the transform.
                    const auto c = engine::GetWorldCorners(rt);
                    return std::vector<Vector3>(c.begin(), c.end());
                })
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors,
                {"axis", "size"});
}

}  // namespace rk::script
