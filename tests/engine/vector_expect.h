#pragma once
// Component-wise closeness checks for the engine's vector types.
#include <gtest/gtest.h>

#include "engine/Math.h"

namespace rk::engine {

constexpr float kVectorEps = 1e-4f;

inline void ExpectNear(Vector3 a, Vector3 b, float eps = kVectorEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace rk::engine
