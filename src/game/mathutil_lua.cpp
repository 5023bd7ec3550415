// Script surface of the geometry helpers. Entity maps are Lua tables of id to Vector3; id lists
// come back as bound lists.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "game/MathUtil.h"
#include "script/LuaRef.h"
#include "script/ManagerClass.h"
#include "script/StackGuard.h"

namespace rk {

namespace {

using M = MathUtil;

// SortByDistance sorts the caller's own list: a Lua sequence of ids is rewritten in place, and
// so is a bound id list (its vector belongs to that list value alone).
void SortInPlace(engine::Vector3 pos, const script::LuaRef& gos, const M::EntityMap& target) {
    // An empty reference has no state to push onto, so this is tested before the stack is touched.
    lua_State* L = gos.State();
    if (!L) throw std::invalid_argument("MathUtil.SortByDistance: gos is nil");
    script::StackGuard guard(L);
    gos.Push(L);
    // An absolute index keeps naming the list while the loops below push and pop above it.
    const int at = lua_gettop(L);
    using IdListTraits = script::Traits<M::IdList>;
    // The order of the tests matters: the box may be read as a ListBox only once its class is
    // known to be the list class. Comparing the element operations then rules out lists of other
    // types, whose storage must not be cast to an IdList.
    if (script::BoxHeader* h = script::ToBox(L, at);
        h && h->cls == script::ListClass() &&
        reinterpret_cast<script::ListBox*>(h)->ops == &IdListTraits::kOps) {
        // The sort works directly on the list's own vector, so nothing has to be written back. The
        // caller's reference still holds the list after the stack copy is popped.
        lua_pop(L, 1);
        M::SortByDistance(pos, *static_cast<M::IdList*>(h->ptr), target);
        return;
    }
    if (lua_type(L, at) != LUA_TTABLE) {
        // The type name is read while the value is still on the stack; after the pop this index no
        // longer names it.
        std::string got = luaL_typename(L, at);
        lua_pop(L, 1);
        throw std::invalid_argument(
            "MathUtil.SortByDistance: gos must be a table or List of ids, got " + got);
    }
    // The raw length ignores any __len metamethod. With a hole, as in {7, nil, 9}, Lua may report
    // 3 or 1: with 3 the nil is rejected below, with 1 only the first id is seen. For an empty
    // table both loops do nothing.
    const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, at));
    M::IdList ids;
    ids.reserve(static_cast<size_t>(n));
    for (lua_Integer k = 1; k <= n; ++k) {
        lua_rawgeti(L, at, k);
        int ok = 0;
        // Lua would also convert a string such as "12" to a number, so the type is tested first
        // and strings are refused.
        lua_Integer id = lua_type(L, -1) == LUA_TNUMBER ? lua_tointegerx(L, -1, &ok) : 0;
        // Popped before the checks, so each error path below has only the list left to remove.
        lua_pop(L, 1);
        if (!ok) {
            lua_pop(L, 1);
            throw std::invalid_argument("MathUtil.SortByDistance: element " + std::to_string(k) +
                                        " of gos is not an integer id");
        }
        // Narrowed, such an id would be written back into the caller's list as another one.
        if (id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max()) {
            lua_pop(L, 1);
            throw std::invalid_argument("MathUtil.SortByDistance: element " + std::to_string(k) +
                                        " of gos is outside the 32-bit id range");
        }
        // The cast loses nothing after the range check; 4294967301, for one, would have become 5.
        ids.push_back(static_cast<int32_t>(id));
    }
    // Every id has been checked by now, so a bad element throws before the caller's table is
    // changed. The loop below reads n ids, so the sort must reorder them without removing any.
    M::SortByDistance(pos, ids, target);
    for (lua_Integer k = 1; k <= n; ++k) {
        // Lua counts from 1 and the vector from 0: slot 1 receives ids[0]. lua_rawseti pops the
        // pushed id, which keeps the stack level.
        lua_pushinteger(L, ids[static_cast<size_t>(k - 1)]);
        lua_rawseti(L, at, k);
    }
    lua_pop(L, 1);
}

}  // namespace

// Most helpers are bound directly. TriangleArea goes through a lambda that fixes the call to three
// points, and SortByDistance through SortInPlace, because the new order has to reach the list the
// script passed in.
void RegisterMathUtil(script::Registry& reg) {
    reg.StaticClass("MathUtil")
        .Constant("PI", M::PI)
        .Constant("Deg2Rad", M::Deg2Rad)
        .Constant("EPSILON", M::EPSILON)
        .Static("FlootEqual", &M::FlootEqual, {"f1", "f2"})
        .Static("GetDistanceXZ", &M::GetDistanceXZ, {"pos1", "pos2"})
        .Static("RectWithRectIntersect", &M::RectWithRectIntersect,
                {"p1", "width1", "height1", "p2", "width2", "height2"})
        .Static("mulptis", &M::mulptis, {"ps", "pe", "p"})
        .Static("CrossPoint", &M::CrossPoint, {"v1", "v2", "v3", "v4"})
        .Static("IsPointInRectAngle", &M::IsPointInRectAngle,
                {"p", "leftTop", "rightBottom", "canInLine"})
        .Static("isPointInRect", &M::isPointInRect, {"p", "v0", "v1", "v2", "v3"})
        .Static("IsIntersectWithSegment", &M::IsIntersectWithSegment,
                {"start", "end", "checkPos", "checkRadius"})
        .Static("IsCircleWithSector", &M::IsCircleWithSector,
                {"center", "minRadius", "maxRadius", "dir", "degree", "checkPos", "checkRadius"})
        .Static("IsCircleWithRectangle", &M::IsCircleWithRectangle,
                {"center", "dir", "extends", "_checkPos", "checkRadius"})
        .Static("TriangleArea",
                [](engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2) {
                    return M::TriangleArea(p0, p1, p2);
                },
                {"p0", "p1", "p2"})
        .Static("GetAngle", &M::GetAngle, {"dir1", "dir2"})
        .Static("RestrictAngle", &M::RestrictAngle, {"angle"})
        .Static("RestrictInnerAngle", &M::RestrictInnerAngle, {"angle"})
        .Static("GetEntitiesInRange", &M::GetEntitiesInRange, {"target", "pos", "dir", "radius"})
        .Static("GetEntitiesInSector", &M::GetEntitiesInSector,
                {"target", "pos", "dir", "radius", "angle", "inradius"})
        .Static("GetEntitiesFrontLine_Rect", &M::GetEntitiesFrontLine_Rect,
                {"target", "pos", "dir", "distance", "width", "offsetX", "offsetY"})
        .Static("SortByDistance", &SortInPlace, {"pos", "gos", "target"});
}

}  // namespace rk
