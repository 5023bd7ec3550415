// The scale step of the button feedback, on the engine's tweens.
#include "engine/Transform.h"
#include "engine/tween/Tween.h"
#include "ui/ButtonCore.h"

namespace rk {

void TweenLocalScale(engine::Transform* t, engine::Vector3 to, float seconds) {
    if (t) engine::Tweens::DOScale(t, to, seconds);
}

}  // namespace rk
