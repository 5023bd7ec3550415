#pragma once
// Fades a whole UI subtree: a canvas draws each graphic with its colour's alpha multiplied by
// the alphas of the groups on its object and its ancestors, up to (and including) a group that
// ignores its parents. A disabled group counts as 1. Main thread only.
#include <algorithm>
#include <cmath>

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace rk::engine {

class CanvasGroup : public Component {
    RK_COMPONENT(CanvasGroup)
    CanvasGroup() { SetNoFrameCalls(); }

    // Kept in [0, 1].
    float alpha() const { return m_alpha; }
    void SetAlpha(float a) { m_alpha = std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f); }
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The product of the groups' alphas over `t` and its ancestors.
    static float GroupAlpha(const Transform* t);
    // Calls fn(group) for each enabled group on `t` and its ancestors, nearest first, up to (and
    // including) the object of a group that ignores its parents. fn returning false stops the
    // walk; so does the result.
    template <class F>
    static bool ForEachGroup(const Transform* t, F fn);

private:
    float m_alpha = 1.0f;
};

template <class F>
bool CanvasGroup::ForEachGroup(const Transform* t, F fn) {
    for (; t; t = t->Parent()) {
        SceneObject* o = t->sceneObject();
        if (!o) break;
        bool stop = false;
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->IsActiveAndEnabled()) continue;
            if (!fn(*g)) return false;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return true;
}

}  // namespace rk::engine
