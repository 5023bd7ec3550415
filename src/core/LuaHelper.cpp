/*
 * Turns single calls from scripts into reads and writes on scene objects, and resolves type names
 * to component types. Setters that insist on an object pass it through Need, NeedTransform or
 * NeedRect, which throw before anything has changed; the position and rotation setters return
 * early on a null transform instead. Component calls walk to a descendant with Descend, ask that
 * object by name, and turn to GetType when it does not answer. The only state held here is the
 * extra type source, which has to be installed before names that only it knows can be found.
 */
#include "core/LuaHelper.h"

#include <stdexcept>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace rk {

namespace {

using engine::Quaternion;
using engine::RectTransform;
using engine::SceneObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// Built on first use, so it exists however early SetExtraTypeSource runs. It starts empty, and the
// reference lets the setter replace it in place.
LuaHelper::TypeSource& ExtraTypeSource() {
    static LuaHelper::TypeSource source;
    return source;
}

// T is deduced with its const, so getters receive a const reference and setters a mutable one from
// the same check.
template <class T>
T& Need(T* p, const char* op) {
    if (!p) throw std::invalid_argument(std::string("LuaHelper.") + op + ": the object is nil");
    return *p;
}

// Only the object is checked. Its transform is dereferenced as it comes, so this relies on each
// scene object having one.
Transform& NeedTransform(const SceneObject* o, const char* op) {
    return *Need(o, op).transform();
}

RectTransform& NeedRect(const SceneObject* o, const char* op) {
    // Casting the address gives null on a mismatch, where a reference cast would throw
    // std::bad_cast; that leaves room for an error naming the object. Reading o->Name() is fine by
    // then, as NeedTransform has already thrown for a null o.
    auto* rect = dynamic_cast<RectTransform*>(&NeedTransform(o, op));
    if (!rect)
        throw std::invalid_argument(std::string("LuaHelper.") + op + ": '" + o->Name() +
                                    "' has no layout rectangle");
    return *rect;
}

// Reads the whole vector, changes one coordinate and writes it back, so the others survive. Axis 0
// is x, anything else y. From (3, 5, 0) with axis 1 and value 2, the result is (3, 7, 0) with add
// and (3, 2, 0) without.
void SetLocalAxis(Transform& t, int axis, float value, bool add) {
    Vector3 p = t.LocalPosition();
    float& c = axis == 0 ? p.x : p.y;
    c = add ? c + value : value;
    t.SetLocalPosition(p);
}

// Exactly -1 keeps the current coordinate (callers pass it to change one axis only).
Vector2 Keep(Vector2 current, float x, float y) {
    // The comparison is exact: with current (100, 40), passing (-1, 60) gives (100, 60), while
    // -0.5 would be applied as a value.
    return {x == LuaHelper::kKeep ? current.x : x, y == LuaHelper::kKeep ? current.y : y};
}

RuntimeType FromEntry(const engine::ComponentRegistry::Entry& e) {
    return RuntimeType{e.name, e.fullName, true};
}

bool CheckLayer(int layer, const char* op) {
    if (engine::Layers::IsValid(layer)) return true;
    engine::Log::Error(std::string("LuaHelper.") + op + ": layer " + std::to_string(layer) +
                       " is outside 0 .. 31");
    return false;
}

// The parent changes before its children, depth first. The early return skips a whole subtree:
// moving a root from 0 to 5 stops at a child already on 5, and a grandchild on 0 below it stays on
// 0.
void SetLayerDescending(SceneObject* go, int layer) {
    if (go->Layer() == layer) return;
    go->SetLayer(layer);
    Transform* t = go->transform();
    for (int i = 0; i < t->ChildCount(); ++i)
        SetLayerDescending(t->GetChild(i)->sceneObject(), layer);
}

SceneObject* Descend(const SceneObject* target, std::string_view path) {
    if (!target) return nullptr;
    // An empty path means the target itself. The cast lets lookups that take a const object share
    // this helper with calls that add components.
    if (path.empty()) return const_cast<SceneObject*>(target);
    Transform* t = target->transform()->Find(path);
    return t ? t->sceneObject() : nullptr;
}

}  // namespace

float LuaHelper::GetLocalPositionX(const Transform* obj) {
    return Need(obj, "GetLocalPositionX").LocalPosition().x;
}
float LuaHelper::GetLocalPositionX(const SceneObject* obj) {
    return NeedTransform(obj, "GetLocalPositionX").LocalPosition().x;
}
float LuaHelper::GetLocalPositionY(const Transform* obj) {
    return Need(obj, "GetLocalPositionY").LocalPosition().y;
}
float LuaHelper::GetLocalPositionY(const SceneObject* obj) {
    return NeedTransform(obj, "GetLocalPositionY").LocalPosition().y;
}
void LuaHelper::SetLocalPositionX(Transform* obj, float value) {
    SetLocalAxis(Need(obj, "SetLocalPositionX"), 0, value, false);
}
void LuaHelper::SetLocalPositionX(SceneObject* obj, float value) {
    SetLocalAxis(NeedTransform(obj, "SetLocalPositionX"), 0, value, false);
}
void LuaHelper::SetLocalPositionY(Transform* obj, float value) {
    SetLocalAxis(Need(obj, "SetLocalPositionY"), 1, value, false);
}
void LuaHelper::SetLocalPositionY(SceneObject* obj, float value) {
    SetLocalAxis(NeedTransform(obj, "SetLocalPositionY"), 1, value, false);
}
// The value is an offset from the current coordinate, so repeated calls accumulate.
void LuaHelper::AddLocalPositionX(Transform* obj, float value) {
    SetLocalAxis(Need(obj, "AddLocalPositionX"), 0, value, true);
}
void LuaHelper::AddLocalPositionX(SceneObject* obj, float value) {
    SetLocalAxis(NeedTransform(obj, "AddLocalPositionX"), 0, value, true);
}
void LuaHelper::AddLocalPositionY(Transform* obj, float value) {
    SetLocalAxis(Need(obj, "AddLocalPositionY"), 1, value, true);
}
void LuaHelper::AddLocalPositionY(SceneObject* obj, float value) {
    SetLocalAxis(NeedTransform(obj, "AddLocalPositionY"), 1, value, true);
}

void LuaHelper::SetPosition(Transform* trans, float x, float y, float z) {
    if (trans) trans->SetPosition({x, y, z});
}
void LuaHelper::SetPosition(Transform* trans, float x, float y, float z, bool isLocal) {
    if (!trans) return;
    if (isLocal)
        trans->SetLocalPosition({x, y, z});
    else
        trans->SetPosition({x, y, z});
}
void LuaHelper::SetPosition(Transform* trans, const Transform* targetTrans, bool isLocal) {
    if (!trans) return;
    // Checked after trans, so a missing target throws only when there is something to move.
    const Transform& target = Need(targetTrans, "SetPosition");
    // Local numbers are copied as they stand; under different parents the two transforms can still
    // end up at different world positions.
    if (isLocal)
        trans->SetLocalPosition(target.LocalPosition());
    else
        trans->SetPosition(target.Position());
}
void LuaHelper::SetLocalScale(Transform* trans, float x, float y, float z) {
    Need(trans, "SetLocalScale").SetLocalScale({x, y, z});
}

void LuaHelper::SetAnchoredPosition(RectTransform* trans, float x, float y) {
    Need(trans, "SetAnchoredPosition").SetAnchoredPosition({x, y});
}
void LuaHelper::SetAnchoredPosition(SceneObject* obj, float x, float y) {
    NeedRect(obj, "SetAnchoredPosition").SetAnchoredPosition({x, y});
}
// Here -1 is an ordinary offset and not kKeep: from (10, 20), dx -1 and dy 0 give (9, 20).
void LuaHelper::AddAnchoredPosition(RectTransform* rectTransform, float dx, float dy) {
    RectTransform& r = Need(rectTransform, "AddAnchoredPosition");
    r.SetAnchoredPosition(r.AnchoredPosition() + Vector2{dx, dy});
}
void LuaHelper::SetPivot(RectTransform* trans, float x, float y) {
    RectTransform& r = Need(trans, "SetPivot");
    r.SetPivot(Keep(r.Pivot(), x, y));
}
void LuaHelper::SetSizeDelta(RectTransform* trans, float x, float y) {
    RectTransform& r = Need(trans, "SetSizeDelta");
    r.SetSizeDelta(Keep(r.SizeDelta(), x, y));
}
void LuaHelper::SetSizeDelta(SceneObject* obj, float x, float y) {
    RectTransform& r = NeedRect(obj, "SetSizeDelta");
    r.SetSizeDelta(Keep(r.SizeDelta(), x, y));
}

void LuaHelper::SetLocalEulerAngles(Transform* trans, float x, float y, float z) {
    if (trans) trans->SetLocalEulerAngles({x, y, z});
}
void LuaHelper::SetEulerAngles(Transform* trans, float x, float y, float z) {
    if (trans) trans->SetEulerAngles({x, y, z});
}
// The four components are handed on as given, with no normalising here.
void LuaHelper::SetRotation(Transform* trans, float x, float y, float z, float w) {
    if (trans) trans->SetRotation(Quaternion{x, y, z, w});
}
void LuaHelper::SetRotation(Transform* trans, float x, float y, float z, float w, bool isLocal) {
    if (!trans) return;
    if (isLocal)
        trans->SetLocalRotation(Quaternion{x, y, z, w});
    else
        trans->SetRotation(Quaternion{x, y, z, w});
}
void LuaHelper::SetPositionAndRotation(Transform* trans, float posX, float posY, float posZ,
                                       float rotX, float rotY, float rotZ, float rotW) {
    if (!trans) return;
    trans->SetPosition({posX, posY, posZ});
    trans->SetRotation(Quaternion{rotX, rotY, rotZ, rotW});
}

SceneObject* LuaHelper::GetChild(const SceneObject* go, std::string_view childName) {
    return go ? GetChild(go->transform(), childName) : nullptr;
}
SceneObject* LuaHelper::GetChild(const Transform* go, std::string_view childName) {
    if (!go) return nullptr;
    // An empty name goes to Find unchanged, unlike in Descend, where it selects the object itself.
    Transform* t = go->Find(childName);
    return t ? t->sceneObject() : nullptr;
}
// The list is a snapshot: children added or removed later do not alter it, and its pointers own
// nothing.
std::vector<Transform*> LuaHelper::GetAllChild(const Transform* obj) {
    std::vector<Transform*> out;
    if (!obj) return out;
    out.reserve(static_cast<size_t>(obj->ChildCount()));
    for (int i = 0; i < obj->ChildCount(); ++i) out.push_back(obj->GetChild(i));
    return out;
}
std::vector<Transform*> LuaHelper::GetAllChild(const SceneObject* obj) {
    return obj ? GetAllChild(obj->transform()) : std::vector<Transform*>{};
}

engine::Component* LuaHelper::FindComponent(const SceneObject* target, std::string_view path,
                                            std::string_view className) {
    SceneObject* o = Descend(target, path);
    if (!o) return nullptr;
    // The name is tried as given first. The retry below is skipped when the registered short name
    // equals className, since it would repeat the lookup that just failed.
    if (Component* c = o->GetComponent(className)) return c;
    // A full name ("rk.engine.Image") reaches the type under its short registered name.
    if (auto type = GetType(className); type && type->isComponent && type->name != className)
        return o->GetComponent(type->name);
    return nullptr;
}

engine::Component* LuaHelper::GetOrAddComponent(SceneObject* target, std::string_view className) {
    if (!target) return nullptr;
    if (Component* c = target->GetComponent(className)) return c;
    std::optional<RuntimeType> type = GetType(className);
    if (!type || !type->isComponent) {
        engine::Log::Error("LuaHelper.GetOrAddComponent: no component type '" +
                           std::string(className) + "'");
        return nullptr;
    }
    // The overload looks again under the short name, so a className given in full finds an
    // existing component before a second one is added.
    return GetOrAddComponent(target, *type);
}

engine::Component* LuaHelper::GetOrAddComponent(SceneObject* target, const RuntimeType& type) {
    if (!target) return nullptr;
    if (Component* c = target->GetComponent(type.name)) return c;
    return target->AddComponent(type.name);  // logs an error for a type that cannot be made
}

engine::Component* LuaHelper::GetOrAddComponent(SceneObject* target, std::string_view path,
                                                std::string_view className) {
    // A path that finds nothing gives null without a log entry, and no objects are created along
    // it.
    SceneObject* o = Descend(target, path);
    return o ? GetOrAddComponent(o, className) : nullptr;
}

void LuaHelper::SetLayerSelf(SceneObject* go, int layer) {
    SceneObject& o = Need(go, "SetLayerSelf");
    if (CheckLayer(layer, "SetLayerSelf")) o.SetLayer(layer);
}

void LuaHelper::SetLayer(SceneObject* go, int layer) {
    // The null check precedes the layer check, so a null object throws even with a bad layer. The
    // range is tested once here and not again in the recursion.
    SceneObject& o = Need(go, "SetLayer");
    if (CheckLayer(layer, "SetLayer")) SetLayerDescending(&o, layer);
}

void LuaHelper::SetLayerByName(SceneObject* go, std::string_view layerMaskName) {
    // Called only for its throw, before the name is looked up.
    Need(go, "SetLayerByName");
    int layer = engine::Engine::Current().GetLayers().NameToLayer(layerMaskName);
    if (layer < 0) {
        engine::Log::Error("LuaHelper.SetLayerByName: no layer named '" +
                           std::string(layerMaskName) + "'");
        return;
    }
    // Set without comparing, so the children are visited even when go is already on the layer.
    // With go on 5 and its children on 0, SetLayer to 5 would stop at go, while this moves the
    // children too.
    go->SetLayer(layer);
    Transform* t = go->transform();
    for (int i = 0; i < t->ChildCount(); ++i)
        SetLayerDescending(t->GetChild(i)->sceneObject(), layer);
}

std::optional<RuntimeType> LuaHelper::GetType(std::string_view typeName) {
    if (typeName.empty()) return std::nullopt;
    if (const auto* e = engine::ComponentRegistry::FindByFullName(typeName)) return FromEntry(*e);
    // The engine is a single library, so its module lookup and its namespace lookup are one step.
    if (auto engineType = GetEngineType(typeName)) return engineType;
    // The test is needed because calling an empty std::function throws. Coming last, the extra
    // source cannot shadow a component type.
    if (const TypeSource& extra = ExtraTypeSource()) return extra(typeName);
    return std::nullopt;
}

std::optional<RuntimeType> LuaHelper::GetEngineType(std::string_view typeName) {
    if (typeName.empty()) return std::nullopt;
    std::string full(typeName);
    // The prefix is searched for anywhere in the name, so a full name is not prefixed twice.
    if (typeName.find(engine::kEngineTypePrefix) == std::string_view::npos)
        full = std::string(engine::kEngineTypePrefix) + full;
    const auto* e = engine::ComponentRegistry::FindByFullName(full);
    return e ? std::optional<RuntimeType>(FromEntry(*e)) : std::nullopt;
}

// The source is kept until the next call replaces it, so whatever it captures by reference must
// live that long.
void LuaHelper::SetExtraTypeSource(TypeSource source) {
    ExtraTypeSource() = std::move(source);
}

}  // namespace rk
