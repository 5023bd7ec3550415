#pragma once
// The standard easing curves: Evaluate(ease, t) maps a linear progress t in [0, 1] to the eased
// progress (0 at 0, 1 at 1; back and elastic overshoot in between). Pure functions.
namespace rk::engine {

enum class Ease : int {
    Linear = 0,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The ease of a new tween unless it sets one (sequences default to Linear).
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Back curves overshoot by 1.70158 (10%); elastic curves have amplitude 1 and period 0.3
// (0.45 for InOutElastic), as in Penner's set.
float EaseValue(Ease ease, float t);

}  // namespace rk::engine
