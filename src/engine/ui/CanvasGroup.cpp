#include "engine/ui/CanvasGroup.h"

#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace rk::engine {

float CanvasGroup::GroupAlpha(const Transform* t) {
    float alpha = 1.0f;
    for (; t; t = t->Parent()) {
        SceneObject* o = t->sceneObject();
        if (!o) break;
        bool stop = false;
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->IsActiveAndEnabled()) continue;
            alpha *= g->alpha();
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return alpha;
}

}  // namespace rk::engine
