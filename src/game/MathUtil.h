#pragma once
// Geometry tests and entity queries on the horizontal ground plane, for game code. Positions are
// single-precision (x, y, z); unless a function says otherwise it works in XZ and ignores y.
// Entity queries take a map of entity id to position and return a new list of ids, nearest
// first. Stateless; any thread, except GetEntitiesFrontLine_Rect, which also draws its outline
// into the engine's debug lines (main thread).
#include <cstdint>
#include <map>
#include <vector>

#include "engine/Math.h"

namespace rk {

class MathUtil {
public:
    using Vector3 = engine::Vector3;
    // Visited in key order, so ties and results are the same from run to run.
    using EntityMap = std::map<int32_t, Vector3>;
    using IdList = std::vector<int32_t>;

    static constexpr float PI = 3.1415927f;
    static constexpr float Deg2Rad = 0.017453292f;
    static constexpr float EPSILON = 0.001f;

    // |f1 - f2| <= 0.00001: the float difference, compared in double precision.
    static bool FlootEqual(float f1, float f2);
    static float GetDistanceXZ(Vector3 pos1, Vector3 pos2);
    // Axis-aligned rectangles centred at p1 and p2, width along x and height along z; edges that
    // only touch do not overlap.
    static bool RectWithRectIntersect(Vector3 p1, float width1, float height1, Vector3 p2,
                                      float width2, float height2);
    // XZ cross product of ps->pe and ps->p: which side of the line p lies on (0 on it).
    static float mulptis(Vector3 ps, Vector3 pe, Vector3 p);
    // Whether segment v1-v2 and segment v3-v4 meet in XZ, touching included.
    static bool CrossPoint(Vector3 v1, Vector3 v2, Vector3 v3, Vector3 v4);
    // Inside the axis-aligned rectangle; with canInLine the edges count as inside.
    static bool IsPointInRectAngle(Vector3 p, Vector3 leftTop, Vector3 rightBottom, bool canInLine);
    // Inside the quadrilateral v0..v3 (corners in order round it), edges included, in XZ.
    static bool isPointInRect(Vector3 p, Vector3 v0, Vector3 v1, Vector3 v2, Vector3 v3);
    // Whether the circle (checkPos, checkRadius) touches the segment start-end in XZ. A segment
    // shorter than sqrt(EPSILON) counts as its start point.
    static bool IsIntersectWithSegment(Vector3 start, Vector3 end, Vector3 checkPos,
                                       float checkRadius);
    // Whether a circle touches the ring sector around `center` between minRadius and maxRadius,
    // `degree` wide and facing `dir`.
    static bool IsCircleWithSector(Vector3 center, float minRadius, float maxRadius, Vector3 dir,
                                   float degree, Vector3 checkPos, float checkRadius);
    // Whether a circle touches the rectangle centred at `center` whose length axis faces `dir`
    // (half-length extends.z, half-width extends.x). The circle is tested by its two
    // projections, so near a corner it can answer true where the circle does not reach.
    static bool IsCircleWithRectangle(Vector3 center, Vector3 dir, Vector3 extends,
                                      Vector3 _checkPos, float checkRadius);
    // Area of the triangle, in three dimensions.
    static float TriangleArea(const Vector3& p0, const Vector3& p1, const Vector3& p2);
    // Unsigned angle in degrees (0 to 180) between the rotations looking along dir1 and dir2 with
    // +Y up: for horizontal directions, the angle between them. Below about 0.16 degrees it is 0.
    static float GetAngle(Vector3 dir1, Vector3 dir2);
    // One step each way, no loop: below -360 add 360, then above 360 subtract 360.
    static float RestrictAngle(float angle);
    // One step each way: below -180 add 360, then above 180 subtract 360.
    static float RestrictInnerAngle(float angle);

    // Ids within `radius` of `pos` (three-dimensional distance); `dir` is not used.
    static IdList GetEntitiesInRange(const EntityMap& target, Vector3 pos, Vector3 dir,
                                     float radius);
    // Ids between `inradius` and `radius` of `pos` whose direction lies within `angle`/2 of
    // `dir`, allowing for a body of radius 0.5 round each position.
    static IdList GetEntitiesInSector(const EntityMap& target, Vector3 pos, Vector3 dir,
                                      float radius, float angle, float inradius);
    // Ids inside the strip (width + offsetX) wide and (distance + offsetY) long in front of
    // `pos` along `dir` (a unit horizontal vector); its outline is drawn as red debug lines for
    // 2 seconds.
    static IdList GetEntitiesFrontLine_Rect(const EntityMap& target, Vector3 pos, Vector3 dir,
                                            float distance, float width, float offsetX,
                                            float offsetY);
    // Sorts `gos` in place by increasing distance from `pos` to target[id]. Equal distances
    // keep their given order; ids that `target` lacks (or at an undefined distance) go last,
    // in their given order.
    static void SortByDistance(Vector3 pos, IdList& gos, const EntityMap& target);
};

}  // namespace rk
