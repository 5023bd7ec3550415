/*
 * Multiplies group alphas from an object upward, starting at 1, which is the result without any
 * groups.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace rk::engine {

float CanvasGroup::GroupAlpha(const Transform* t) {
    float alpha = 1.0f;
    ForEachGroup(t, [&](const CanvasGroup& g) {
        alpha *= g.alpha();
        return true;
    });
    return alpha;
}

}  // namespace rk::engine
