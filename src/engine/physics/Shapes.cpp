/*
 * Builds boxes and circles or spheres in world space, tests two of them for overlap and finds
 * where a ray enters one. The builders fill in the bounds together with the axes or radius, so a
 * finished shape serves both a coarse check of bounds and the exact tests. The overlap tests
 * choose a routine by the two kinds: separating axes for two boxes, centre distance for two
 * rounds, distance from centre to box for a mixed pair. No state is kept between calls.
 */
#include "engine/physics/Shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace rk::engine::physics {

namespace {

float Abs(float v) {
    return std::fabs(v);
}

// Squared distance from p to the box, in the box's frame.
float SqDistanceToBox(const Shape& box, Vector3 p, int dims) {
    const Vector3 d = p - box.center;
    float sq = 0.0f;
    for (int i = 0; i < dims; ++i) {
        const float h = i == 0 ? box.half.x : i == 1 ? box.half.y : box.half.z;
        const float v = Vector3::Dot(d, box.axis[i]);
        const float excess = Abs(v) - h;
        if (excess > 0.0f) sq += excess * excess;
    }
    return sq;
}

float HalfOf(const Shape& s, int i) {
    return i == 0 ? s.half.x : i == 1 ? s.half.y : s.half.z;
}

bool Boxes2D(const Shape& a, const Shape& b) {
    const Vector3 d = b.center - a.center;
    // Opposite edges share a normal, so two axes per box are enough. One axis with a gap proves
    // the boxes apart; centres 2 apart with reaches 1 + 1 still overlap.
    const Vector3 axes[4] = {a.axis[0], a.axis[1], b.axis[0], b.axis[1]};
    for (const Vector3& l : axes) {
        const float ra =
            a.half.x * Abs(Vector3::Dot(a.axis[0], l)) + a.half.y * Abs(Vector3::Dot(a.axis[1], l));
        const float rb =
            b.half.x * Abs(Vector3::Dot(b.axis[0], l)) + b.half.y * Abs(Vector3::Dot(b.axis[1], l));
        if (Abs(Vector3::Dot(d, l)) > ra + rb) return false;
    }
    return true;
}

// Separating axes of two boxes: three faces of each and the nine edge crossings. The small
// term added to |R| keeps near-parallel edges from producing a false separating axis.
bool Boxes3D(const Shape& a, const Shape& b) {
    constexpr float kEps = 1e-6f;
    float r[3][3], ar[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // b's axes expressed in a's frame, where the tests below run.
            r[i][j] = Vector3::Dot(a.axis[i], b.axis[j]);
            ar[i][j] = Abs(r[i][j]) + kEps;
        }
    const Vector3 dw = b.center - a.center;
    const float t[3] = {Vector3::Dot(dw, a.axis[0]), Vector3::Dot(dw, a.axis[1]),
                        Vector3::Dot(dw, a.axis[2])};
    const float ha[3] = {a.half.x, a.half.y, a.half.z};
    const float hb[3] = {b.half.x, b.half.y, b.half.z};
    for (int i = 0; i < 3; ++i) {
        const float rb = hb[0] * ar[i][0] + hb[1] * ar[i][1] + hb[2] * ar[i][2];
        if (Abs(t[i]) > ha[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ha[0] * ar[0][j] + ha[1] * ar[1][j] + ha[2] * ar[2][j];
        const float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (Abs(tj) > ra + hb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The crossed axis is perpendicular to a's axis i and b's axis j, so each box's reach
            // uses only its other two half extents.
            const float ra = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
            const float rb = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
            const float tl = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (Abs(tl) > ra + rb) return false;
        }
    }
    return true;
}

bool RoundRound(const Shape& a, const Shape& b) {
    const float rr = a.radius + b.radius;
    return (b.center - a.center).SqrMagnitude() <= rr * rr;
}

// Needs the centre, axes and half extents set first. Each axis adds its absolute reach: a square
// of half extent 1 turned 45 degrees gets 0.707 + 0.707 = 1.414 on x.
void BoxBounds(Shape& s, int dims) {
    Vector3 e;
    for (int i = 0; i < dims; ++i) {
        const Vector3 v = s.axis[i] * HalfOf(s, i);
        e.x += Abs(v.x);
        e.y += Abs(v.y);
        e.z += Abs(v.z);
    }
    s.min = s.center - e;
    s.max = s.center + e;
}

}  // namespace

Shape MakeBox(Vector3 center, Quaternion rotation, Vector3 half, bool twoD) {
    Shape s;
    s.kind = Shape::Kind::Box;
    s.half = {Abs(half.x), Abs(half.y), twoD ? 0.0f : Abs(half.z)};
    if (twoD) {
        s.center = {center.x, center.y, 0.0f};
        Vector3 x = rotation * Vector3::Right();
        // Dropping z shortens a tilted axis, so it is scaled back to unit length: (0.6, 0, 0.8)
        // becomes (1, 0, 0). An axis pointing straight along z leaves nothing to scale and falls
        // back to right.
        x.z = 0.0f;
        const float len = x.Magnitude();
        x = len > 1e-12f ? x / len : Vector3::Right();
        s.axis[0] = x;
        s.axis[1] = {-x.y, x.x, 0.0f};
        s.axis[2] = Vector3::Forward();
        BoxBounds(s, 2);
    } else {
        s.center = center;
        s.axis[0] = rotation * Vector3::Right();
        s.axis[1] = rotation * Vector3::Up();
        s.axis[2] = rotation * Vector3::Forward();
        BoxBounds(s, 3);
    }
    return s;
}

Shape MakeRound(Vector3 center, float radius, bool twoD) {
    Shape s;
    s.kind = Shape::Kind::Round;
    s.center = twoD ? Vector3(center.x, center.y, 0.0f) : center;
    s.radius = Abs(radius);
    const Vector3 e =
        twoD ? Vector3(s.radius, s.radius, 0.0f) : Vector3(s.radius, s.radius, s.radius);
    s.min = s.center - e;
    s.max = s.center + e;
    return s;
}

bool Overlap2D(const Shape& a, const Shape& b) {
    using K = Shape::Kind;
    if (a.kind == K::Round && b.kind == K::Round) return RoundRound(a, b);
    if (a.kind == K::Box && b.kind == K::Box) return Boxes2D(a, b);
    // Exactly one of the two is a box here, so the arguments may come in either order.
    const Shape& box = a.kind == K::Box ? a : b;
    const Shape& round = a.kind == K::Box ? b : a;
    return SqDistanceToBox(box, round.center, 2) <= round.radius * round.radius;
}

bool Overlap3D(const Shape& a, const Shape& b) {
    using K = Shape::Kind;
    if (a.kind == K::Round && b.kind == K::Round) return RoundRound(a, b);
    if (a.kind == K::Box && b.kind == K::Box) return Boxes3D(a, b);
    const Shape& box = a.kind == K::Box ? a : b;
    const Shape& round = a.kind == K::Box ? b : a;
    return SqDistanceToBox(box, round.center, 3) <= round.radius * round.radius;
}

bool RayEnter(const Shape& s, Vector3 origin, Vector3 direction, float maxDistance, float& t,
              Vector3& normal) {
    if (s.kind == Shape::Kind::Round) {
        const Vector3 m = origin - s.center;
        const float b = Vector3::Dot(m, direction);
        // With a unit direction the distance t solves t * t + 2bt + c = 0, and the smaller root is
        // the entry. Aimed at the centre from 5 units away with radius 1, b = -5, c = 24 and disc
        // = 1 give 4.
        const float c = m.SqrMagnitude() - s.radius * s.radius;
        if (c < 0.0f) return false;  // starts inside
        if (b > 0.0f) return false;  // outside and pointing away
        const float disc = b * b - c;
        if (disc < 0.0f) return false;
        const float hit = std::max(0.0f, -b - std::sqrt(disc));
        if (hit > maxDistance) return false;
        t = hit;
        const Vector3 p = origin + direction * hit;
        const Vector3 n = p - s.center;
        const float len = n.Magnitude();
        // The hit point can coincide with the centre when the radius is 0; the normal then faces
        // back along the ray.
        normal = len > 0.0f ? n / len : -direction;
        return true;
    }
    const Vector3 rel = origin - s.center;
    float enter = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 0.0f;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const float o = Vector3::Dot(rel, s.axis[i]);
        const float d = Vector3::Dot(direction, s.axis[i]);
        const float h = HalfOf(s, i);
        // An origin exactly on a face is not inside, so a ray pointing inward from there hits at
        // distance 0.
        if (Abs(o) >= h) inside = false;
        // A ray parallel to these two faces never crosses them: it either misses the box or gets
        // no limit from this axis, and the division is avoided.
        if (Abs(d) < 1e-12f) {
            if (Abs(o) > h) return false;
            continue;
        }
        float t1 = (-h - o) / d, t2 = (h - o) / d;
        float sign = -1.0f;  // entering through the face on the negative side
        // A negative d meets the positive face first. With h = 1, o = 5 and d = -1 the distances 6
        // and 4 are swapped, so the entry is 4 with sign +1.
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1.0f;
        }
        // The ray is in the box only once it is between all three pairs of faces, so the latest
        // entry sets the distance and the normal. On a tie the earlier axis stays.
        if (t1 > enter) {
            enter = t1;
            enterAxis = i;
            enterSign = sign;
        }
        exit = std::min(exit, t2);
        if (enter > exit) return false;
    }
    if (inside || enterAxis < 0) return false;
    if (enter < 0.0f || enter > maxDistance) return false;
    t = enter;
    normal = s.axis[enterAxis] * enterSign;
    return true;
}

}  // namespace rk::engine::physics
