#include "game/MathUtil.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include "engine/DebugDraw.h"

namespace rk {

using engine::Quaternion;
using engine::Vector3;

namespace {

constexpr float kRad2Deg = 57.29578f;
// The radius of the body that sector queries allow for round each position.
constexpr float kBodyRadius = 0.5f;

Vector3 Flat(Vector3 v) {
    return {v.x, 0.0f, v.z};
}
Vector3 Perp(Vector3 d) {
    return {-d.z, 0.0f, d.x};
}

// Ids kept by a query with their distances, sorted nearest first. Equal distances stay in the
// order they were added (the map's order). The bits of a distance that is neither negative nor
// NaN order as its value does, so large results take a stable radix sort on those bits, which
// is linear. Distances are never negative; a NaN one (a position with a NaN height kept by the
// strip query) has bits above every number's, so it goes last, as in SortByDistance.
class Hits {
public:
    void Add(float distance, int32_t id) {
        m_hits.push_back({std::bit_cast<uint32_t>(distance), id});
    }

    MathUtil::IdList SortedIds() {
        const Hit* sorted = m_hits.data();
        std::vector<Hit> buffer;
        if (m_hits.size() <= kSmall) {
            std::stable_sort(m_hits.begin(), m_hits.end(),
                             [](const Hit& a, const Hit& b) { return a.key < b.key; });
        } else {
            sorted = RadixSort(buffer);
        }
        MathUtil::IdList ids(m_hits.size());
        for (size_t i = 0; i < ids.size(); ++i) ids[i] = sorted[i].id;
        return ids;
    }

private:
    struct Hit {
        uint32_t key;
        int32_t id;
    };
    static constexpr size_t kSmall = 64;

    // Four stable passes of 8 bits, least significant first; a pass whose digit all keys share
    // is skipped. Returns where the sorted run ended up (m_hits or buffer).
    const Hit* RadixSort(std::vector<Hit>& buffer) {
        const size_t n = m_hits.size();
        std::array<std::array<size_t, 256>, 4> counts{};
        for (const Hit& h : m_hits)
            for (int pass = 0; pass < 4; ++pass) ++counts[pass][(h.key >> (8 * pass)) & 0xFF];
        buffer.resize(n);
        Hit* src = m_hits.data();
        Hit* dst = buffer.data();
        for (int pass = 0; pass < 4; ++pass) {
            const int shift = 8 * pass;
            auto& count = counts[pass];
            if (count[(src[0].key >> shift) & 0xFF] == n) continue;
            size_t offset = 0;
            for (size_t& c : count) offset += std::exchange(c, offset);
            for (size_t i = 0; i < n; ++i) dst[count[(src[i].key >> shift) & 0xFF]++] = src[i];
            std::swap(src, dst);
        }
        return src;
    }

    std::vector<Hit> m_hits;
};

}  // namespace

bool MathUtil::FlootEqual(float f1, float f2) {
    // The difference is taken in single precision; only the comparison is in double.
    const float diff = f1 - f2;
    return std::fabs(static_cast<double>(diff)) <= 0.00001;
}

float MathUtil::GetDistanceXZ(Vector3 pos1, Vector3 pos2) {
    float dx = pos1.x - pos2.x;
    float dz = pos1.z - pos2.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool MathUtil::RectWithRectIntersect(Vector3 p1, float width1, float height1, Vector3 p2,
                                     float width2, float height2) {
    return std::fabs(p1.x - p2.x) < (width1 + width2) / 2.0f &&
           std::fabs(p1.z - p2.z) < (height1 + height2) / 2.0f;
}

float MathUtil::mulptis(Vector3 ps, Vector3 pe, Vector3 p) {
    return (pe.x - ps.x) * (p.z - ps.z) - (pe.z - ps.z) * (p.x - ps.x);
}

bool MathUtil::CrossPoint(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
        std::max(a.z, b.z) < std::min(c.z, d.z) || std::max(c.z, d.z) < std::min(a.z, b.z))
        return false;
    float s1 = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
    float s2 = (b.x - a.x) * (d.z - a.z) - (b.z - a.z) * (d.x - a.x);
    if (s1 * s2 > 0.0f) return false;
    float t1 = (a.z - c.z) * (d.x - c.x) - (a.x - c.x) * (d.z - c.z);
    float t2 = (b.z - c.z) * (d.x - c.x) - (b.x - c.x) * (d.z - c.z);
    return t1 * t2 <= 0.0f;
}

bool MathUtil::IsPointInRectAngle(Vector3 p, Vector3 leftTop, Vector3 rightBottom, bool canInLine) {
    if (canInLine) {
        return leftTop.x <= p.x && p.x <= rightBottom.x && rightBottom.z <= p.z && p.z <= leftTop.z;
    }
    return leftTop.x < p.x && p.x < rightBottom.x && rightBottom.z < p.z && p.z < leftTop.z;
}

bool MathUtil::isPointInRect(Vector3 p, Vector3 v0, Vector3 v1, Vector3 v2, Vector3 v3) {
    // Crossings of an unbounded ray towards +x. A probe of fixed length (or one that counts a
    // corner under both its edges) gets points near long or turned shapes wrong.
    const Vector3 corners[4] = {v0, v1, v2, v3};
    bool inside = false;
    for (int i = 0; i < 4; ++i) {
        const Vector3 a = corners[i];
        const Vector3 b = corners[(i + 1) % 4];
        const float side = mulptis(a, b, p);
        if (side == 0.0f && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
            std::min(a.z, b.z) <= p.z && p.z <= std::max(a.z, b.z))
            return true;  // on an edge: touching counts, as in CrossPoint
        // Half-open in z, so a corner on the ray's line is counted for one of its edges only.
        if ((a.z <= p.z) != (b.z <= p.z)) {
            const bool upward = b.z > a.z;
            if (upward ? side > 0.0f : side < 0.0f) inside = !inside;
        }
    }
    return inside;
}

bool MathUtil::IsIntersectWithSegment(Vector3 start, Vector3 end, Vector3 checkPos,
                                      float checkRadius) {
    const float r = checkRadius;
    const bool nearStart = r >= GetDistanceXZ(start, checkPos);
    const Vector3 seg = Flat(end - start);
    if (seg.SqrMagnitude() < EPSILON) return nearStart;
    const Vector3 u = seg.Normalized();
    const Vector3 n = Perp(u).Normalized();
    if (r < std::fabs(Vector3::Dot(n, checkPos) - Vector3::Dot(n, start))) return false;
    const float g = Vector3::Dot(u, checkPos);
    const float s = Vector3::Dot(u, start);
    const float t = Vector3::Dot(u, end);
    if ((std::min(s, t) <= g && g <= std::max(s, t)) || nearStart) return true;
    return r >= GetDistanceXZ(end, checkPos);
}

bool MathUtil::IsCircleWithSector(Vector3 center, float minRadius, float maxRadius, Vector3 dir,
                                  float degree, Vector3 checkPos, float checkRadius) {
    const float r = checkRadius;
    if (r < 0.0f) return false;
    const float d = GetDistanceXZ(center, checkPos);
    if (d < minRadius - r || d > maxRadius + r) return false;
    for (float half : {-degree / 2.0f, degree / 2.0f}) {
        Vector3 e = Flat(Quaternion::AngleAxis(half, Vector3::Up()) * dir).Normalized();
        if (IsIntersectWithSegment(center + e * minRadius, center + e * maxRadius, checkPos, r))
            return true;
    }
    const Vector3 a = Flat(dir).Normalized();
    const Vector3 b = Flat(checkPos - center).Normalized();
    if (b.SqrMagnitude() < EPSILON) return true;
    const float angle = GetAngle(a, b);
    return angle <= degree / 2.0f && angle >= -degree / 2.0f;
}

bool MathUtil::IsCircleWithRectangle(Vector3 center, Vector3 dir, Vector3 extends,
                                     Vector3 _checkPos, float checkRadius) {
    const float r = checkRadius;
    if (extends.z < 0.0f || extends.x < 0.0f || r < 0.0f) return false;
    const Vector3 p = Flat(_checkPos);
    const Vector3 u = Flat(dir).Normalized();
    const float l = Vector3::Dot(u, p);
    const float l0 = Vector3::Dot(u, center - u * extends.z);
    const float l1 = Vector3::Dot(u, center + u * extends.z);
    if (l < std::min(l0, l1) - r || l > std::max(l0, l1) + r) return false;
    const Vector3 n = Perp(u);
    const float t = Vector3::Dot(n, p);
    const float t0 = Vector3::Dot(n, center - n * extends.x);
    const float t1 = Vector3::Dot(n, center + n * extends.x);
    return t >= std::min(t0, t1) - r && t <= std::max(t0, t1) + r;
}

float MathUtil::TriangleArea(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
    const Vector3 a = p1 - p0;
    const Vector3 b = p2 - p0;
    const float la = a.Magnitude();
    const float lb = b.Magnitude();
    float degrees = 0.0f;
    if (!(la * lb < 1e-15f))
        degrees = std::acos(std::clamp(Vector3::Dot(a, b) / (la * lb), -1.0f, 1.0f)) * kRad2Deg;
    const float radians = degrees * Deg2Rad;
    return static_cast<float>(la * std::sin(static_cast<double>(radians)) * lb * 0.5);
}

float MathUtil::GetAngle(Vector3 dir1, Vector3 dir2) {
    const Quaternion q1 = Quaternion::LookRotation(dir1, Vector3::Up());
    const Quaternion q2 = Quaternion::LookRotation(dir2, Vector3::Up());
    const float c = std::min(std::fabs(Quaternion::Dot(q1, q2)), 1.0f);
    if (c > 0.999999f) return 0.0f;
    // Never above 180 but for rounding; opposite directions must read 180, not 0.
    return std::min(2.0f * std::acos(c) * kRad2Deg, 180.0f);
}

float MathUtil::RestrictAngle(float angle) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return angle;
}

float MathUtil::RestrictInnerAngle(float angle) {
    if (angle < -180.0f) angle += 360.0f;
    if (angle > 180.0f) angle -= 360.0f;
    return angle;
}

MathUtil::IdList MathUtil::GetEntitiesInRange(const EntityMap& target, Vector3 pos, Vector3 dir,
                                              float radius) {
    Hits hits;
    for (const auto& [id, p] : target) {
        const float d = Vector3::Distance(pos, p);
        if (d <= radius) hits.Add(d, id);
    }
    return hits.SortedIds();
}

MathUtil::IdList MathUtil::GetEntitiesInSector(const EntityMap& target, Vector3 pos, Vector3 dir,
                                               float radius, float angle, float inradius) {
    const float dirSqr = dir.SqrMagnitude();
    const float halfAngle = angle / 2.0f;
    Hits hits;
    for (const auto& [id, p] : target) {
        const Vector3 v = p - pos;
        const float vSqr = v.SqrMagnitude();
        const float d = std::sqrt(vSqr);
        if (d > radius || d < inradius) continue;
        float dirAngle = 0.0f;
        const float denom = std::sqrt(dirSqr * vSqr);
        if (!(denom < 1e-15f))
            dirAngle = std::acos(std::clamp(Vector3::Dot(dir, v) / denom, -1.0f, 1.0f)) * kRad2Deg;
        // Closer than the body radius there is no allowance angle: always in.
        if (!(d < kBodyRadius)) {
            const float allowance = std::asin(kBodyRadius / d) * kRad2Deg;
            if (!(dirAngle - allowance <= halfAngle)) continue;
        }
        hits.Add(d, id);
    }
    return hits.SortedIds();
}

MathUtil::IdList MathUtil::GetEntitiesFrontLine_Rect(const EntityMap& target, Vector3 pos,
                                                     Vector3 dir, float distance, float width,
                                                     float offsetX, float offsetY) {
    const float w = width + offsetX;
    const float len = distance + offsetY;
    const Vector3 s = Vector3(-dir.z, 0.0f, dir.x) * (w / 2.0f);
    const Vector3 a = pos + s;
    const Vector3 b = pos - s;
    const Vector3 c = a + dir * len;
    const Vector3 d = b + dir * len;
    const engine::Color red = engine::Color::Red();
    engine::DrawLine(pos, a, red, 2.0f);
    engine::DrawLine(pos, b, red, 2.0f);
    engine::DrawLine(a, c, red, 2.0f);
    engine::DrawLine(b, d, red, 2.0f);
    engine::DrawLine(c, d, red, 2.0f);
    Hits hits;
    for (const auto& [id, p] : target) {
        if (isPointInRect(p, c, d, b, a)) hits.Add(Vector3::Distance(pos, p), id);
    }
    return hits.SortedIds();
}

void MathUtil::SortByDistance(Vector3 pos, IdList& gos, const EntityMap& target) {
    struct Keyed {
        bool last;  // not in the map, or at no defined distance
        float distance;
        int32_t id;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(gos.size());
    for (int32_t id : gos) {
        auto it = target.find(id);
        float d = it == target.end() ? 0.0f : Vector3::Distance(pos, it->second);
        bool last = it == target.end() || std::isnan(d);
        keyed.push_back({last, last ? 0.0f : d, id});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
        if (x.last != y.last) return y.last;
        return x.distance < y.distance;
    });
    for (size_t i = 0; i < keyed.size(); ++i) gos[i] = keyed[i].id;
}

}  // namespace rk
