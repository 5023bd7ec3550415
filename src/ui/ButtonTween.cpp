// The scale step of the button feedback.
#include "engine/Transform.h"
#include "ui/ButtonCore.h"

namespace rk {

void TweenLocalScale(engine::Transform* t, engine::Vector3 to, float seconds) {
    (void)seconds;
    if (t) t->SetLocalScale(to);
}

}  // namespace rk
