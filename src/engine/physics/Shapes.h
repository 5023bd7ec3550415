#pragma once
// World-space shapes and their exact tests: the narrow phase of the contacts and the ray cast.
// Closed sets: shapes whose surfaces only touch overlap. Pure functions, any thread.
#include <cstdint>

#include "engine/Math.h"

namespace rk::engine::physics {

struct Shape {
    enum class Kind : uint8_t { Box, Round };  // Round: a circle in 2-D, a sphere in 3-D
    Kind kind = Kind::Box;
    Vector3 center;
    Vector3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // unit axes of a box
    Vector3 half;                                         // half extents of a box
    float radius = 0.0f;
    Vector3 min, max;  // bounds; a 2-D shape has z = 0 on both
};

// A box turned by rotation; in 2-D only the turn about z counts and z is flattened.
Shape MakeBox(Vector3 center, Quaternion rotation, Vector3 half, bool twoD);
Shape MakeRound(Vector3 center, float radius, bool twoD);

bool Overlap2D(const Shape& a, const Shape& b);
bool Overlap3D(const Shape& a, const Shape& b);

// The distance along the unit direction at which the ray enters the shape, within maxDistance,
// and the surface normal there. False for a ray that starts inside (or misses).
bool RayEnter(const Shape& s, Vector3 origin, Vector3 direction, float maxDistance, float& t,
              Vector3& normal);

}  // namespace rk::engine::physics
