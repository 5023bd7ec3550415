// Script surface of LuaHelper, in the order the helpers are listed; the run-time type value.
#include "core/LuaHelper.h"
#include "script/LuaRef.h"
#include "script/ManagerClass.h"
#include "script/OrNull.h"

namespace rk {

namespace {

using engine::Component;
using engine::RectTransform;
using engine::SceneObject;
using engine::Transform;
using H = LuaHelper;
// Absent-safe helpers treat a destroyed transform as absent, as IsNull does.
using MaybeTransform = script::OrNull<Transform>;

// Lets the Component overloads below reuse the SceneObject versions. A null component becomes a
// null object instead of being dereferenced, so both forms hand the helper the same absent value
// and its own handling of null decides the result.
SceneObject* OwnerOf(Component* c) {
    return c ? c->sceneObject() : nullptr;
}

}  // namespace

// Registers the type value first, then the fallback for type lookup, then the helper functions.
// The three belong together: a RuntimeType held by a script can be passed back to those
// GetOrAddComponent overloads that take a type instead of a class name.
void RegisterLuaHelper(script::Registry& reg) {
    // Scripts hold this as a value, so two lookups of one type may give two separate script
    // objects. Without __eq, Lua would compare those by identity; with it, they are equal whenever
    // the C++ operator== says so. __tostring makes a printed type show its full name.
    reg.Class<RuntimeType>("Type", script::ObjectKind::Value)
        .Property("Name", [](const RuntimeType& t) { return t.name; })
        .Property("FullName", [](const RuntimeType& t) { return t.fullName; })
        .Property("IsComponent", [](const RuntimeType& t) { return t.isComponent; })
        .Meta("__eq", [](const RuntimeType& a, const RuntimeType& b) { return a == b; })
        .Meta("__tostring", [](const RuntimeType& t) { return t.fullName; });

    // The last type-lookup step: classes the scripts can see that are no component type.
    LuaHelper::SetExtraTypeSource([&reg](std::string_view name) -> std::optional<RuntimeType> {
        // The lambda holds reg by reference, so the registry must outlive every lookup that can
        // reach this source. The class is looked up at call time, not now, so classes registered
        // after this function has run are found too. An unknown name gives an empty optional.
        if (!reg.FindClass(std::string(name))) return std::nullopt;
        // A script class has just its registered name here, so Name and FullName are the same
        // text. Whether it is a component is asked of the component registry instead of being
        // assumed, which keeps IsComponent correct for a name known to both registries.
        return RuntimeType{std::string(name), std::string(name),
                           engine::ComponentRegistry::Find(name) != nullptr};
    });

    // Several names are registered more than once, and the binding has to tell the entries apart
    // by the number and kinds of the arguments. The lambdas pick the C++ overload, since the bare
    // address of an overloaded function would be ambiguous; helpers bound by address, such as
    // SetLocalScale, have no such choice to make. A MaybeTransform parameter is unwrapped with
    // t.ptr, so the helper sees an ordinary pointer that may be null. Entries with a plain
    // Transform* do not get this treatment.
    reg.StaticClass("LuaHelper")
        .Static("GetLocalPositionX", [](SceneObject* o) { return H::GetLocalPositionX(o); },
                {"obj"})
        .Static("GetLocalPositionX", [](Transform* t) { return H::GetLocalPositionX(t); }, {"obj"})
        .Static("GetLocalPositionY", [](SceneObject* o) { return H::GetLocalPositionY(o); },
                {"obj"})
        .Static("GetLocalPositionY", [](Transform* t) { return H::GetLocalPositionY(t); }, {"obj"})
        .Static("SetLocalPositionX", [](SceneObject* o, float v) { H::SetLocalPositionX(o, v); },
                {"obj", "value"})
        .Static("SetLocalPositionX", [](Transform* t, float v) { H::SetLocalPositionX(t, v); },
                {"obj", "value"})
        .Static("SetLocalPositionY", [](SceneObject* o, float v) { H::SetLocalPositionY(o, v); },
                {"obj", "value"})
        .Static("SetLocalPositionY", [](Transform* t, float v) { H::SetLocalPositionY(t, v); },
                {"obj", "value"})
        .Static("AddLocalPositionX", [](SceneObject* o, float v) { H::AddLocalPositionX(o, v); },
                {"obj", "value"})
        .Static("AddLocalPositionX", [](Transform* t, float v) { H::AddLocalPositionX(t, v); },
                {"obj", "value"})
        .Static("AddLocalPositionY", [](SceneObject* o, float v) { H::AddLocalPositionY(o, v); },
                {"obj", "value"})
        .Static("AddLocalPositionY", [](Transform* t, float v) { H::AddLocalPositionY(t, v); },
                {"obj", "value"})
        .Static("SetPosition",
                [](MaybeTransform t, float x, float y, float z) { H::SetPosition(t.ptr, x, y, z); },
                {"trans", "x", "y", "z"})
        .Static("SetPosition",
                [](MaybeTransform t, float x, float y, float z, bool isLocal) {
                    // Five arguments lead here. With four, the entry above passes no isLocal and
                    // leaves the choice of space to the helper.
                    H::SetPosition(t.ptr, x, y, z, isLocal);
                },
                {"trans", "x", "y", "z", "isLocal"})
        .Static("SetPosition",
                [](MaybeTransform t, Transform* target, bool isLocal) {
                    // Three arguments with a transform in second place lead here. The wrapper
                    // covers just the transform being moved; the target is a plain Transform*, so
                    // the two do not accept a destroyed object in the same way.
                    H::SetPosition(t.ptr, target, isLocal);
                },
                {"trans", "targetTrans", "isLocal"})
        .Static("SetLocalScale", &H::SetLocalScale, {"trans", "x", "y", "z"})
        .Static("SetAnchoredPosition",
                [](RectTransform* t, float x, float y) { H::SetAnchoredPosition(t, x, y); },
                {"trans", "x", "y"})
        .Static("SetAnchoredPosition",
                [](SceneObject* o, float x, float y) { H::SetAnchoredPosition(o, x, y); },
                {"trans", "x", "y"})
        .Static("AddAnchoredPosition", &H::AddAnchoredPosition, {"rectTransform", "dx", "dy"})
        .Static("SetPivot", &H::SetPivot, {"trans", "x", "y"})
        .Static("SetSizeDelta",
                [](RectTransform* t, float x, float y) { H::SetSizeDelta(t, x, y); },
                {"trans", "x", "y"})
        .Static("SetSizeDelta", [](SceneObject* o, float x, float y) { H::SetSizeDelta(o, x, y); },
                {"trans", "x", "y"})
        .Static("SetLocalEulerAngles",
                [](MaybeTransform t, float x, float y, float z) {
                    // There is a single entry of this name, yet it still needs a lambda: binding
                    // the function by address would bypass MaybeTransform.
                    H::SetLocalEulerAngles(t.ptr, x, y, z);
                },
                {"trans", "x", "y", "z"})
        .Static(
            "SetEulerAngles",
            [](MaybeTransform t, float x, float y, float z) { H::SetEulerAngles(t.ptr, x, y, z); },
            {"trans", "x", "y", "z"})
        .Static("SetRotation",
                [](MaybeTransform t, float x, float y, float z, float w) {
                    // The four numbers are the parts of a quaternion, not angles; angles go
                    // through the two Euler entries above. The order is x, y, z, w, and
                    // SetPositionAndRotation takes its last four arguments in the same order.
                    H::SetRotation(t.ptr, x, y, z, w);
                },
                {"trans", "x", "y", "z", "w"})
        .Static("SetRotation",
                [](MaybeTransform t, float x, float y, float z, float w, bool isLocal) {
                    // The sixth argument alone separates this entry from the one above.
                    H::SetRotation(t.ptr, x, y, z, w, isLocal);
                },
                {"trans", "x", "y", "z", "w", "isLocal"})
        .Static("SetPositionAndRotation",
                [](MaybeTransform t, float px, float py, float pz, float rx, float ry, float rz,
                   float rw) { H::SetPositionAndRotation(t.ptr, px, py, pz, rx, ry, rz, rw); },
                {"trans", "posX", "posY", "posZ", "rotX", "rotY", "rotZ", "rotW"})
        .Static("GetChild", [](SceneObject* o, std::string_view n) { return H::GetChild(o, n); },
                {"go", "childName"})
        .Static("GetChild", [](Transform* t, std::string_view n) { return H::GetChild(t, n); },
                {"go", "childName"})
        .Static("GetOrAddComponent",
                [](SceneObject* o, std::string_view type) { return H::GetOrAddComponent(o, type); },
                {"target", "className"})
        .Static("GetOrAddComponent",
                [](SceneObject* o, const RuntimeType& t) { return H::GetOrAddComponent(o, t); },
                {"target", "type"})
        .Static("GetOrAddComponent",
                [](Component* c, std::string_view type) {
                    // Any component can stand in for its object: the owner is looked up first and
                    // the request is then made on that object, not on the component given.
                    return H::GetOrAddComponent(OwnerOf(c), type);
                },
                {"target", "className"})
        .Static(
            "GetOrAddComponent",
            [](Component* c, const RuntimeType& t) { return H::GetOrAddComponent(OwnerOf(c), t); },
            {"target", "type"})
        .Static("GetOrAddComponent",
                [](SceneObject* o, std::string_view path, std::string_view type) {
                    // With two strings the path comes first and the class name second. Swapped
                    // strings would still match this entry, as both have the same type, so the
                    // mistake shows up just as a failed lookup. The path forms take a class name
                    // and have no variant for a RuntimeType.
                    return H::GetOrAddComponent(o, path, type);
                },
                {"target", "path", "className"})
        .Static("GetOrAddComponent",
                [](Component* c, std::string_view path, std::string_view type) {
                    return H::GetOrAddComponent(OwnerOf(c), path, type);
                },
                {"target", "path", "className"})
        .Static("FindComponent",
                [](SceneObject* o, std::string_view path, std::string_view type) {
                    // Takes its arguments in the same order as the path form of GetOrAddComponent,
                    // so a script can change from one to the other without reordering them.
                    return H::FindComponent(o, path, type);
                },
                {"target", "path", "className"})
        .Static("FindComponent",
                [](Component* c, std::string_view path, std::string_view type) {
                    return H::FindComponent(OwnerOf(c), path, type);
                },
                {"target", "path", "className"})
        .Static("GetAllChild", [](SceneObject* o) { return H::GetAllChild(o); }, {"obj"})
        .Static("GetAllChild", [](Transform* t) { return H::GetAllChild(t); }, {"obj"})
        .Static("SetLayerSelf", &H::SetLayerSelf, {"go", "layer"})
        .Static("SetLayer", &H::SetLayer, {"go", "layer"})
        .Static("SetLayerByName", &H::SetLayerByName, {"go", "layerMaskName"})
        .Static("GetType", &H::GetType, {"typeName"})
        .Static("GetEngineType", &H::GetEngineType, {"typeName"})
        .Static("IsNull", &script::IsNull, {"o"});
}

}  // namespace rk
