-- The geometry helpers as scripts see them: vectors in, entity maps as tables of id to Vector3,
-- id lists back as bound lists.
local H = require("harness")
local test, eq, near, raises, truthy = H.test, H.eq, H.near, H.raises, H.truthy

local function ids(list)
    local out = {}
    for _, id in ipairs(list) do out[#out + 1] = id end
    return table.concat(out, ",")
end

test("constants and plain tests", function()
    near(MathUtil.PI, math.pi, 1e-6)
    near(MathUtil.Deg2Rad, math.pi / 180, 1e-9)
    near(MathUtil.EPSILON, 0.001, 1e-9)
    truthy(MathUtil.FlootEqual(1, 1.000005), "within 0.00001")
    truthy(not MathUtil.FlootEqual(1, 1.0001), "beyond")
    eq(MathUtil.GetDistanceXZ(Vector3(0, 5, 0), Vector3(3, -7, 4)), 5)
    truthy(MathUtil.CrossPoint(Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(1, 0, 1), Vector3(2, 0, 0)),
        "touching segments meet")
    truthy(MathUtil.isPointInRect(Vector3(5, 0, 5), Vector3(0, 0, 0), Vector3(10, 0, 0),
        Vector3(10, 0, 10), Vector3(0, 0, 10)), "square centre")
    truthy(not MathUtil.IsPointInRectAngle(Vector3(0, 0, 5), Vector3(0, 0, 10), Vector3(10, 0, 0), false),
        "edge outside without canInLine")
    near(MathUtil.GetAngle(Vector3.forward, Vector3.right), 90, 0.05)
    eq(MathUtil.RestrictAngle(-400), -40)
    eq(MathUtil.RestrictAngle(800), 440)
    near(MathUtil.TriangleArea(Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(0, 3, 0)), 6, 1e-3)
    truthy(MathUtil.IsCircleWithSector(Vector3.zero, 0, 10, Vector3.left, 30, Vector3.zero, 0.1),
        "circle on the sector centre")
end)

test("entity queries take tables of id to Vector3 and give id lists, nearest first", function()
    local target = {
        [1] = Vector3(3, 0, 0), [2] = Vector3(1.5, 0, 0), [3] = Vector3(0, 0, 2),
        [4] = Vector3(0, 0, -5), [77] = Vector3(0, 0, 9),
    }
    local inRange = MathUtil.GetEntitiesInRange(target, Vector3.zero, Vector3.forward, 3)
    eq(inRange.Count, 3)
    eq(inRange[0], 2)
    eq(ids(inRange), "2,3,1")
    eq(ids(MathUtil.GetEntitiesInSector(target, Vector3.zero, Vector3.forward, 10, 90, 0)), "3,77")
    eq(ids(MathUtil.GetEntitiesFrontLine_Rect(target, Vector3.zero, Vector3.forward, 10, 2, 0, 0)),
        "3,77")
    eq(MathUtil.GetEntitiesInRange({}, Vector3.zero, Vector3.forward, 3).Count, 0)
    raises(function() MathUtil.GetEntitiesInRange({ a = Vector3.zero }, Vector3.zero, Vector3.zero, 1) end,
        "bad argument #1 to 'MathUtil.GetEntitiesInRange'", "an entry is not integer")
    raises(function() MathUtil.GetEntitiesInRange({ [1] = 5 }, Vector3.zero, Vector3.zero, 1) end,
        "an entry is not Vector3")
end)

test("SortByDistance sorts the list it is given", function()
    local target = { [10] = Vector3(3, 0, 0), [20] = Vector3(1, 0, 0), [30] = Vector3(2, 0, 0) }
    local gos = { 10, 20, 30 }
    MathUtil.SortByDistance(Vector3.zero, gos, target)
    eq(table.concat(gos, ","), "20,30,10")
    local list = MathUtil.GetEntitiesInRange(target, Vector3(5, 0, 0), Vector3.zero, 10)
    eq(ids(list), "10,30,20")
    MathUtil.SortByDistance(Vector3.zero, list, target)
    eq(ids(list), "20,30,10", "a bound list is sorted in place too")
    local withUnknown = { 99, 10, 20 }
    MathUtil.SortByDistance(Vector3.zero, withUnknown, target)
    eq(table.concat(withUnknown, ","), "20,10,99", "ids the map lacks go last")
    raises(function() MathUtil.SortByDistance(Vector3.zero, { 10, "x" }, target) end,
        "element 2 of gos is not an integer id")
    raises(function() MathUtil.SortByDistance(Vector3.zero, 5, target) end,
        "gos must be a table or List of ids, got number")
end)

-- Regression: an id beyond 32 bits was narrowed and written back into the list as another id.
test("SortByDistance rejects ids beyond 32 bits instead of rewriting them", function()
    local target = { [10] = Vector3(3, 0, 0), [20] = Vector3(1, 0, 0) }
    for _, wide in ipairs({ 4294967316, -2147483649, 2147483648 }) do
        local gos = { 10, wide, 20 }
        raises(function() MathUtil.SortByDistance(Vector3.zero, gos, target) end,
            "element 2 of gos is outside the 32-bit id range")
        eq(table.concat(gos, ","), "10," .. wide .. ",20", "the list is left as it was")
    end
    local edges = { 2147483647, -2147483648, 20 }
    MathUtil.SortByDistance(Vector3.zero, edges, target)
    eq(table.concat(edges, ","), "20,2147483647,-2147483648", "the extremes are ids")
end)

Host.Quit(H.finish() and 0 or 1)
