-- Delayed calls, async tasks and the main-thread queue as scripts see them.
local H = require("harness")
local test, eq, truthy = H.test, H.eq, H.truthy

local root = SceneObject("Managers")
local ch = root:AddComponent("CoroutineHelper")
root:AddComponent("ThreadNotification")

test("delayed-call keys", function()
    eq(CoroutineHelper.Instance, ch)
    local ran = false
    local k = ch:StartWaitForFrame(function() ran = true end, 0)
    eq(k, 1, "first key")
    eq(ran, true, "a count of 0 calls back during the start call")
    ch:StopCoroutine(k)
    local never = ch:StartWaitForSecond(function() error("cancelled call ran") end, 0.01)
    ch:StopCoroutine(never)
end)

test("async task surface", function()
    eq(AsyncTaskStates.Complete, 3)
    local r = AsyncTaskResult(5, "bad", false)
    eq(r.Result, 5)
    eq(r.Error, "bad")
    eq(r.Cancel, false)
    eq(AsyncTaskResult(1).Error, nil)
end)

local events = {}
local function ev(s) events[#events + 1] = s end

-- A task with main-thread callbacks only: pre, then the completion with the arguments.
local plain = AsyncTask()
plain._OnStartInMainThread = function(task, args) ev("pre " .. args.name) end
plain._OnCallBackInMainThread = function(task, result, args)
    ev("post " .. args.name .. " " .. tostring(result.Result) .. " " .. tostring(result.Error))
    ev("busy inside own completion: " .. tostring(task:execute({ name = "again" })))
end
plain:SetResult(9)
eq(plain:execute({ name = "one" }), true)
eq(plain:execute({ name = "two" }), false)

-- A script function cannot run off the main thread: that run ends with an error result.
local offMain = AsyncTask()
offMain._OnRunInThread = function() ev("ran on a worker") end
offMain._OnCallBackInMainThread = function(task, result)
    ev("offMain error: " .. tostring(result.Error ~= nil))
end
offMain:execute()

AsyncTask.runInUIThread(function() ev("ui job") end)

ThreadNotification.Instance:WaitForMainFrame(function()
    ev("queued")
    ThreadNotification.Instance:WaitForMainFrame(function() ev("queued child") end)
end)

-- Background work runs on real workers while frames run on a virtual clock: wait frame by frame
-- (giving the workers up to a millisecond of each) until both tasks have completed.
local function completed()
    local n = 0
    for _, e in ipairs(events) do
        if e:find("^post ") or e:find("^offMain ") then n = n + 1 end
    end
    return n == 2
end
local function finish()
    test("callbacks arrived on the main thread, each once", function()
        local seen = {}
        for _, e in ipairs(events) do seen[e] = (seen[e] or 0) + 1 end
        eq(seen["pre one"], 1)
        eq(seen["post one 9 nil"], 1)
        eq(seen["busy inside own completion: false"], 1)
        eq(seen["offMain error: true"], 1)
        eq(seen["ran on a worker"], nil)
        eq(seen["ui job"], 1)
        eq(seen["queued"], 1)
        eq(seen["queued child"], 1)
    end)
    Host.Quit(H.finish() and 0 or 1)
end
H.pollFrames(ch, completed, finish)
