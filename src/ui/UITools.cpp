/*
 * Offers static helpers for time texts, random numbers, hierarchy paths, rectangles, child objects
 * and particle settings. The helpers that take a pointer accept null and then do nothing or return
 * an empty result. The only state kept between calls is the random generator, which RandomRange
 * draws from and SeedRandom resets.
 */
#include "ui/UITools.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <utility>

#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/RectTransformUtil.h"

namespace rk {

using engine::RectTransform;
using engine::SceneObject;
using engine::Transform;
using engine::Vector2;

namespace {

// Created and seeded on first use, then shared by all callers, so each draw moves the sequence on
// for the others. Nothing locks it.
std::mt19937& Generator() {
    static std::mt19937 gen{std::random_device{}()};
    return gen;
}

}  // namespace

std::string UITools::SecondsToHMS(float seconds) {
    // Negative, infinite and NaN inputs count as 0. Rounding to milliseconds first turns 59.9996
    // into 00:01:00, while 59.9 still shows 59 seconds.
    double ms = std::isfinite(seconds) && seconds > 0 ? std::round(double(seconds) * 1000.0) : 0;
    // Whole days are dropped, which also keeps the later cast in range: 90061.5 seconds become
    // 3661.5 and show as 01:01:01.
    ms = std::fmod(ms, 86400000.0);
    const auto total = static_cast<int64_t>(ms) / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(total / 3600), int(total / 60 % 60),
                  int(total % 60));
    return text;
}

Vector2 UITools::roundVec2(Vector2 v) {
    // In the default rounding mode ties go to the even number: 2.5 becomes 2 and 3.5 becomes 4.
    return {std::nearbyint(v.x), std::nearbyint(v.y)};
}

// Both ends can be returned, and they may come in either order. Equal ends return without a draw,
// so a seeded sequence does not advance.
int UITools::RandomRange(int min, int max) {
    if (min == max) return min;
    if (min > max) std::swap(min, max);
    return std::uniform_int_distribution<int>(min, max)(Generator());
}

void UITools::SeedRandom(uint32_t seed) {
    Generator().seed(seed);
}

std::string UITools::GetHierarchy(const SceneObject* obj) {
    return obj ? GetHierarchy(obj->transform()) : std::string();
}

// Walks from the object up and puts each parent's name in front, so the root comes first, as in
// Root\Panel\Button.
std::string UITools::GetHierarchy(const Transform* t) {
    std::string path;
    for (; t; t = t->Parent()) {
        const SceneObject* o = t->sceneObject();
        const std::string& name = o ? o->Name() : std::string();
        path = path.empty() ? name : name + "\\" + path;
    }
    return path;
}

void UITools::ResetRectTransSize(RectTransform* rectTrans, float width, float height) {
    if (!rectTrans) return;
    // With both anchors at one point, the size delta is the rectangle's actual size, independent
    // of the parent.
    rectTrans->SetAnchorMin({0.5f, 0.5f});
    rectTrans->SetAnchorMax({0.5f, 0.5f});
    rectTrans->SetSizeDelta({width, height});
}

void UITools::ResetRectTransScale(RectTransform* rectTrans, float scale) {
    if (!rectTrans) return;
    rectTrans->SetAnchorMin({0.5f, 0.5f});
    rectTrans->SetAnchorMax({0.5f, 0.5f});
    // The size delta is multiplied, not the transform's local scale: 200 x 100 with 0.5 becomes
    // 100 x 50.
    const Vector2 size = rectTrans->SizeDelta();
    rectTrans->SetSizeDelta({size.x * scale, size.y * scale});
}

void UITools::SetActiveVirtual(Transform* trans, bool isShow) {
    SetActiveVirtual(trans ? trans->sceneObject() : nullptr, isShow);
}

void UITools::SetActiveVirtual(SceneObject* obj, bool isShow) {
    if (obj && obj->ActiveSelf() != isShow) obj->SetActive(isShow);
}

void UITools::ReSetRectTransform(RectTransform* rect) {
    if (!rect) return;
    rect->SetAnchoredPosition({0, 0});
    // Zero offsets make the rectangle fill the area between its anchors, which are left as they
    // are.
    engine::SetOffsetMin(*rect, {0, 0});
    engine::SetOffsetMax(*rect, {0, 0});
}

// Without isClone the object itself is moved. With a null parent it keeps its place, transform and
// layer but is still activated.
SceneObject* UITools::AddChild(Transform* parent, SceneObject* obj, bool isClone) {
    SceneObject* target = obj;
    if (isClone && obj) target = SceneObject::Instantiate(*obj);
    if (!target) return nullptr;
    if (parent) {
        Transform* t = target->transform();
        t->SetParent(parent, false);
        // Reset after attaching, so these values are relative to the new parent.
        t->SetLocalPosition({0, 0, 0});
        t->SetLocalRotation(engine::Quaternion::Identity());
        t->SetLocalScale({1, 1, 1});
        if (SceneObject* p = parent->sceneObject()) target->SetLayer(p->Layer());
    }
    // Activation comes last, so an inactive object appears already placed.
    SetActiveVirtual(target, true);
    return target;
}

void UITools::ClearAllChild(Transform* parent, const std::string& exception) {
    // GetAllChild returns a separate list, so destroying children cannot upset the iteration.
    // Every child bearing the excepted name is kept.
    for (Transform* child : GetAllChild(parent)) {
        SceneObject* o = child->sceneObject();
        if (o && o->Name() != exception) engine::Destroy(o);
    }
}

std::vector<Transform*> UITools::GetAllChild(const Transform* t) {
    std::vector<Transform*> children;
    if (!t) return children;
    for (int i = 0; i < t->ChildCount(); ++i) children.push_back(t->GetChild(i));
    return children;
}

void UITools::SetRotationOverTime(engine::ParticleSystem* ps, float value) {
    // Converts degrees to radians: 90 becomes about 1.571.
    if (ps) ps->rotationOverLifetime.z = engine::MinMaxCurve(value * 0.017453292f);
}

// Like the other particle setters here, this changes the given system alone and not the ones below
// it.
void UITools::SetEmissionEnabled(engine::ParticleSystem* ps, bool b) {
    if (ps) ps->emission.enabled = b;
}

void UITools::SetEmissionRateOverTime(engine::ParticleSystem* ps, float value) {
    if (ps) ps->emission.rateOverTime = engine::MinMaxCurve(value);
}

void UITools::SetStartDelay(engine::ParticleSystem* ps, float value) {
    if (ps) ps->main.startDelay = engine::MinMaxCurve(value);
}

void UITools::SetShapeScale(engine::ParticleSystem* ps, engine::Vector3 v) {
    if (ps) ps->shape.scale = v;
}

void UITools::SimulateWithParams(engine::ParticleSystem* ps, float t, bool withChildren,
                                 bool restart, bool fixedTimeStep) {
    if (ps) ps->Simulate(t, withChildren, restart, fixedTimeStep);
}

}  // namespace rk
