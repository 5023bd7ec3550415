#pragma once
// Fades a whole UI subtree: a canvas draws each graphic with its colour's alpha multiplied by
// the alphas of the groups on its object and its ancestors, up to (and including) a group that
// ignores its parents. A disabled group counts as 1. Main thread only.
#include <algorithm>
#include <cmath>

#include "engine/Component.h"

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

private:
    float m_alpha = 1.0f;
};

}  // namespace rk::engine
