#pragma once
// Static helpers for scripts and widgets: activation without redundant changes, child
// management, rect resets, time formatting, rounding, random ranges, hierarchy paths and
// particle-system settings.
// Null objects are accepted and do nothing (queries answer empty). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace rk::engine {
class ParticleSystem;
class RectTransform;
class SceneObject;
class Transform;
}  // namespace rk::engine

namespace rk {

class UITools {
public:
    UITools() = delete;

    // "HH:MM:SS" of the hours component (whole days dropped), minutes and seconds, the value
    // rounded to the millisecond first. Negative values count as 0, and so do NaN and the
    // infinities; any finite value works (the day is taken off in floating point, so nothing
    // overflows).
    static std::string SecondsToHMS(float seconds);
    // Each coordinate to the nearest whole number, halves to the even neighbour.
    static engine::Vector2 roundVec2(engine::Vector2 v);
    // A uniformly random integer in [min, max]; bounds given the wrong way round are swapped.
    static int RandomRange(int min, int max);
    // Restarts the sequence RandomRange draws from (tests use it).
    static void SeedRandom(uint32_t seed);
    // Names from the root down to obj joined with '\'; "" for none.
    static std::string GetHierarchy(const engine::SceneObject* obj);
    static std::string GetHierarchy(const engine::Transform* t);
    static void ResetRectTransSize(engine::RectTransform* rectTrans, float width, float height);
    static void ResetRectTransScale(engine::RectTransform* rectTrans, float scale);
    // Sets the object's own active flag only when it differs from isShow.
    static void SetActiveVirtual(engine::Transform* trans, bool isShow);
    static void SetActiveVirtual(engine::SceneObject* obj, bool isShow);
    // Anchored position, offsetMin and offsetMax all (0, 0).
    static void ReSetRectTransform(engine::RectTransform* rect);
    // Attaches obj (or, with isClone, a copy of it) under parent with identity local values
    // and the parent's layer, activates it, and returns it; null when obj is.
    static engine::SceneObject* AddChild(engine::Transform* parent, engine::SceneObject* obj,
                                         bool isClone);
    // Destroys (at the end of the frame) every direct child not named `exception`.
    static void ClearAllChild(engine::Transform* parent, const std::string& exception);
    static std::vector<engine::Transform*> GetAllChild(const engine::Transform* t);

    // Particle-system settings; a null system is ignored.
    // Rotation over lifetime about the view axis becomes the constant `value` degrees a second.
    static void SetRotationOverTime(engine::ParticleSystem* ps, float value);
    static void SetEmissionEnabled(engine::ParticleSystem* ps, bool b);
    static void SetEmissionRateOverTime(engine::ParticleSystem* ps, float value);
    static void SetStartDelay(engine::ParticleSystem* ps, float value);
    static void SetShapeScale(engine::ParticleSystem* ps, engine::Vector3 v);
    static void SimulateWithParams(engine::ParticleSystem* ps, float t, bool withChildren,
                                   bool restart, bool fixedTimeStep);
};

}  // namespace rk
