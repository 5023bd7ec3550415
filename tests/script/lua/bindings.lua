-- Binding conventions as scripts see them, against the fixture classes of binding_test.cpp.
local H = require("harness")
local test, eq, raises, truthy = H.test, H.eq, H.raises, H.truthy

test("every class is a global table of its name; enums are tables of integers", function()
    eq(type(Counter), "table")
    eq(Mode.Queue, 1)
    eq(Mode.Now, 2)
end)

test("constructors, overloaded by argument count", function()
    eq(Counter().value, 0)
    eq(Counter(5).value, 5)
    local v = Vec2(1, 2)
    eq(v.x, 1); eq(v.y, 2)
    raises(function() Counter("x") end, "bad argument #1 to 'Counter'", "number expected, got string")
end)

test("instance methods take self with ':'; a '.' call is a clear error", function()
    local c = Counter(1)
    eq(c:Add(2, 3), 6)
    raises(function() c.Add(2, 3) end, "Counter.Add", "expected 2, got 1")
    raises(function() Counter.Twice(2, 3) end, "wrong number of arguments to 'Counter.Twice'",
        "expected 1, got 2 (integer, integer)")
end)

test("wrong argument types name the member, the argument and what was given", function()
    local c = Counter()
    raises(function() c:Add(1, "two") end,
        "bad argument #2 to 'Counter.Add' (number expected, got string)")
    raises(function() c:Add({}, 1) end, "bad argument #1 to 'Counter.Add' (number expected, got table)")
    local add = c.Add
    raises(function() add(Vec2(), 1, 2) end, "bad self to 'Counter.Add' (Counter expected, got Vec2")
end)

test("overloads are chosen by count, then by Lua type", function()
    local c = Counter()
    eq(c:Describe(3), "int 3")
    eq(c:Describe("x"), "text x")
    eq(c:Describe(1, 2), "pair 3")
    raises(function() c:Describe(true) end, "no overload of 'Counter.Describe' takes (boolean)")
end)

test("properties and fields read and write; read-only ones refuse", function()
    local c = Counter()
    c.value = 4.5
    eq(c.value, 4.5)
    eq(c.readOnly, 4.5)
    c.label = "tagged"
    eq(c.label, "tagged")
    raises(function() c.readOnly = 1 end, "'Counter.readOnly' is read-only")
    raises(function() c.nosuch = 1 end, "'Counter' has no member 'nosuch'")
    raises(function() c.value = "high" end, "bad value for 'Counter.value' (number expected, got string)")
    eq(c.nosuch, nil)
end)

test("plain objects made by scripts belong to Lua's collector", function()
    collectgarbage()
    local before = Counter.alive
    local c = Counter(1)
    eq(Counter.alive, before + 1)
    c = nil
    collectgarbage()
    eq(Counter.alive, before, "the collector ran the destructor")
    -- An object a C++ holder shares outlives the script's reference to it.
    local shared = Counter.Shared()
    shared.label = "kept"
    shared = nil
    collectgarbage()
    eq(Counter.Shared().label, "kept")
end)

test("static fields and constants", function()
    local saved = Counter.alive
    Counter.alive = 3
    eq(Counter.alive, 3)
    Counter.alive = saved
    eq(Counter.Version, "1.2")
    raises(function() Counter.Version = "2" end, "read-only")
    -- Scripts may add their own helpers to class tables.
    function Counter.Helper() return "mine" end
    eq(Counter.Helper(), "mine")
end)

test("64-bit integers and byte strings pass unchanged", function()
    eq(Counter.Twice(4611686018427387903), 9223372036854775806)
    eq(math.type(Counter.Twice(2)), "integer")
    local bytes = "\0\1\2\255abc\0"
    eq(Counter.Echo(bytes), bytes)
    eq(#Counter.Echo(bytes), 8)
    eq(Counter.Twice(3.0), 6)
    raises(function() Counter.Twice(2.5) end, "integer expected", "no integer representation")
end)

test("absent is nil; trailing optional arguments may be left out", function()
    eq(Counter.Maybe(nil), nil)
    eq(Counter.Maybe(7), "7")
    eq(Counter.Maybe(), nil)
    eq(Counter.Opt(1), 101)
    eq(Counter.Opt(1, 2), 3)
end)

test("enumeration arguments take any integer", function()
    eq(Counter.ModeOf(Mode.Now), 2)
    eq(Counter.ModeOf(7), 7)
end)

test("lists come in as sequences and go out as bound lists", function()
    eq(Counter.Sum({ 1, 2, 3 }), 6)
    local list = Counter.Range(3)
    eq(list.Count, 3)
    eq(#list, 3)
    eq(list[0], 0); eq(list[2], 20); eq(list[3], nil)
    local seen = {}
    for i, v in ipairs(list) do seen[#seen + 1] = i .. "=" .. v end
    eq(table.concat(seen, ","), "0=0,1=10,2=20")
    seen = {}
    for i, v in pairs(list) do seen[#seen + 1] = v end
    eq(#seen, 3)
    eq(Counter.Sum(list), 30) -- a bound list goes back in
    raises(function() Counter.Sum({ 1, "x" }) end, "element 2 is not integer")
    for i, v in ipairs({ "plain", "tables" }) do eq(type(i), "number") end
end)

test("maps come in as tables of key to value and go out as tables", function()
    eq(Counter.Weigh({ [2] = Vec2(1, 2), [-3] = Vec2(0.5, 0.5), [7.0] = Vec2() }), 3)
    eq(Counter.Weigh({ Vec2(1, 0), Vec2(0, 1) }), 3, "a sequence is a map from 1..n")
    eq(Counter.Weigh({}), 0)
    raises(function() Counter.Weigh({ x = Vec2() }) end, "bad argument #1 to 'Counter.Weigh'",
        "an entry is not integer")
    raises(function() Counter.Weigh({ [1] = 5 }) end, "an entry is not Vec2")
    raises(function() Counter.Weigh({ [1.5] = Vec2() }) end, "an entry is not integer")
    local squares = Counter.Squares(3)
    eq(type(squares), "table")
    eq(squares[10], 1); eq(squares[20], 4); eq(squares[30], 9); eq(squares[40], nil)
end)

test("callbacks accept a function or nil and are called back", function()
    local c = Counter()
    local got
    c.onFire = function(n) got = n end
    c:Fire(9)
    eq(got, 9)
    c.onFire = nil
    c:Fire(10) -- an empty callback does nothing
    eq(got, 9)
    raises(function() c.onFire = 5 end, "function or nil expected, got integer")
    eq(Counter.Call(function(a, b, c2) return a .. b .. c2 end), "abc")
    raises(function() Counter.Call(function() return {} end) end, "callback returned table")
end)

test("C++ exceptions become Lua errors with their message", function()
    raises(function() Counter.Throw() end, "disk on fire")
end)

test("a Lua error raised while converting an argument passes through intact", function()
    local hostile = setmetatable({}, { __len = function() error("len refused") end })
    raises(function() Counter.Sum(hostile) end, "len refused")
    local c = Counter()
    raises(function() c:Describe(setmetatable({}, { __index = function() error("no") end })) end,
        "no overload of 'Counter.Describe' takes (table)")
    eq(c:Add(1, 1), 2, "the object still works afterwards")
end)

test("bound calls and callbacks work inside coroutines", function()
    local c = Counter()
    local got
    c.onFire = function(n) got = n; coroutine.yield("inner") end
    local co = coroutine.wrap(function()
        eq(Counter.Range(2).Count, 2)
        c:Fire(3) -- the callback runs on the main state and may not yield across the call
        return "done"
    end)
    local ok, err = pcall(co)
    eq(got, 3)
    truthy(not ok and tostring(err):find("yield"), "a yield across the C++ boundary is an error")
end)

test("one userdata per object: identity and == hold", function()
    local a = Counter.Shared()
    local b = Counter.Shared()
    truthy(rawequal(a, b), "same userdata")
    local t = Thing("x")
    truthy(rawequal(t, t), "handle identity")
    truthy(Thing.Same(t, t))
end)

test("value types are copies with their own operators", function()
    local a = Vec2(1, 2)
    local b = a + Vec2(3, 4)
    eq(b.x, 4); eq(b.y, 6)
    truthy(Vec2(1, 1) == Vec2(1, 1), "value equality")
    b.x = 100
    eq(a.x, 1)
end)

test("base members are reached through a derived object", function()
    local d = Dog()
    eq(d:Sound(), "woof") -- virtual dispatch reaches the override
    eq(d.name, "animal")  -- base property
    eq(d:Legs(), 4)
    raises(function() Animal():Legs() end)
end)

test("engine-owned handles go dead on destruction: clear errors, never a crash", function()
    local t = Thing("door")
    eq(t.name, "door")
    Thing.Kill(t)
    raises(function() return t.name end, "attempt to use a destroyed Thing", "reading 'Thing.name'")
    raises(function() Thing.Same(t, t) end, "attempt to use a destroyed Thing")
    truthy(tostring(t):find("destroyed"), "tostring tells")
    -- A new object may take the dead one's slot; the old handle stays dead.
    local fresh = Thing("window")
    truthy(not rawequal(fresh, t), "a new handle")
    eq(fresh.name, "window")
    raises(function() return t.name end, "destroyed Thing")
end)

assert(H.finish(), "binding tests failed")
