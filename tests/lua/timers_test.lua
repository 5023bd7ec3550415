-- Timers as scripts see them: handles, firing order, stop during a pass, tags, failing callbacks.
-- Checks that need frames run as steps, one frame apart, driven by the stepped-routine host.
local H = require("harness")
local test, eq, truthy = H.test, H.eq, H.truthy

local root = SceneObject("Managers")
root:AddComponent("CoroutineHelper")
local tm = root:AddComponent("TimerManager")

test("the manager is reachable and handles start at 1", function()
    eq(TimerManager.Instance, tm)
    local h = tm:GetUpdateTimer(1, function() end, true, false, true)
    eq(h, 1)
    eq(tm:IsTimerRunning(h), false, "made, not started")
    tm:OnStartTimer(h)
    eq(tm:IsTimerRunning(h), true)
    tm:OnStopTimer(h)
    eq(tm:IsTimerRunning(h), false)
    eq(tm:IsTimerRunning(12345), false, "unknown handle")
end)

local fired = {}
local function note(tag) return function() fired[#fired + 1] = tag end end
local function take()
    local s = table.concat(fired)
    fired = {}
    return s
end

-- Three repeating timers that fire on every pass; b is stopped by a's callback in the second
-- pass, and d then takes b's place in the order.
local b
local stopB = false
local a = tm:GetUpdateTimer(0, function()
    fired[#fired + 1] = "a"
    if stopB then tm:OnStopTimer(b); stopB = false end
end, false, false, true)
b = tm:GetUpdateTimer(0, note("b"), false, false, true)
local c = tm:GetUpdateTimer(0, note("c"), false, false, true)
for _, h in ipairs({ a, b, c }) do tm:OnStartTimer(h) end

-- A repeating timer whose callback raises: logged, and it keeps its schedule.
local errors = 0
local bad = tm:GetUpdateTimer(0, function()
    errors = errors + 1
    error("script failure in a timer")
end, false, false, true)
tm:OnStartTimer(bad)

-- Tagged frame-mode timers.
local tagged = 0
local t1 = tm:GetLateUpdateTimer(1, function() tagged = tagged + 1 end, false, true, true)
tm:SetTimerID(t1, 42)
tm:OnStartTimer(t1)

local steps = {
    function()
        eq(take(), "abc", "insertion order")
        stopB = true
    end,
    function()
        eq(take(), "ac", "stopped during the pass, before its turn")
        tm:OnStartTimer(tm:GetUpdateTimer(0, note("d"), false, false, true))
        tm:PauseAllTimer(42)
    end,
    function()
        -- Made between passes, d joins the next pass, in the slot of the most recently swept
        -- timer: the one stopped in the first test.
        eq(take(), "dac", "the new timer took the free slot")
    end,
    function()
        eq(take(), "dac", "b was swept")
        truthy(errors >= 3, "the failing timer kept firing")
        local frozen = tagged
        tm:ResumeAllTimer(42)
        tm:StopAllTimmer(-1)
        eq(tm:IsTimerRunning(a), false)
        return frozen
    end,
}

local frozenAt
H.runSteps(steps, {
    onStep = function(step) if step == 2 then frozenAt = tagged end end,
    finishDelay = 3,
    finish = function()
        test("paused tags stay still and stopped timers stay quiet", function()
            eq(take(), "", "nothing fires after StopAllTimmer(-1)")
            truthy(frozenAt ~= nil and tagged == frozenAt, "the tagged timer did not run while paused")
        end)
        Host.Quit(H.finish() and 0 or 1)
    end,
})
