-- A small test harness for script-side tests: test(name, fn), checks, and finish().
local H = { passed = 0, failed = 0 }

local function where(level)
    local info = debug.getinfo(level + 1, "Sl")
    return info and (info.short_src .. ":" .. info.currentline) or "?"
end

function H.test(name, fn)
    local ok, err = xpcall(fn, debug.traceback)
    if ok then
        H.passed = H.passed + 1
    else
        H.failed = H.failed + 1
        print("FAIL " .. name .. ": " .. tostring(err))
    end
end

function H.eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s (%s)", what or "value", tostring(expected),
            tostring(actual), where(2)), 2)
    end
end

function H.near(actual, expected, eps, what)
    if math.abs(actual - expected) > (eps or 1e-4) then
        error(string.format("%s: expected %s, got %s (%s)", what or "value", tostring(expected),
            tostring(actual), where(2)), 2)
    end
end

function H.truthy(v, what)
    if not v then error((what or "condition") .. " is false (" .. where(2) .. ")", 2) end
end

-- fn must raise an error whose text contains every given fragment (plain search).
function H.raises(fn, ...)
    local ok, err = pcall(fn)
    if ok then error("expected an error (" .. where(2) .. ")", 2) end
    local text = tostring(err)
    for _, fragment in ipairs({ ... }) do
        if not string.find(text, fragment, 1, true) then
            error(string.format("error %q lacks %q (%s)", text, fragment, where(2)), 2)
        end
    end
    return text
end

-- Checks `done()` once a frame through CoroutineHelper `ch`, giving worker threads up to a
-- millisecond each frame; once it holds (or after 15000 frames) runs `finish` three frames later,
-- so anything that would arrive twice has the chance to.
function H.pollFrames(ch, done, finish)
    local polls = 0
    local function poll()
        polls = polls + 1
        if done() or polls > 15000 then
            ch:StartWaitForFrame(finish, 3)
            return
        end
        local t0 = os.clock()
        while os.clock() - t0 < 0.001 do end
        ch:StartWaitForNextFrame(poll)
    end
    ch:StartWaitForNextFrame(poll)
end

-- A w x h texture with every pixel set to rgba.
function H.solidTexture(w, h, rgba)
    local t = Texture(w, h)
    for y = 0, h - 1 do
        for x = 0, w - 1 do t:SetPixel(x, y, rgba) end
    end
    return t
end

-- A scene object with a RectTransform, under `parent`'s (a scene object) when given.
function H.uiObject(name, parent)
    local o = SceneObject(name, "RectTransform")
    if parent then o.transform:SetParent(parent.transform, false) end
    return o
end

-- Runs steps[1], steps[2], ... one after another through CoroutineHelper, `gap` frames apart
-- (default 1: the next frame), the first on the next frame. Each step is guarded: a failure is
-- counted and printed, and the next step still runs. opts.onStep(i, result) sees what step i
-- returned; after the last step opts.finish runs `finishDelay` frames later (default: at once),
-- and without a finish the script quits with the verdict.
function H.runSteps(steps, opts)
    opts = opts or {}
    local ch = CoroutineHelper.Instance
    local gap = opts.gap or 1
    local finish = opts.finish or function() Host.Quit(H.finish() and 0 or 1) end
    local function later(fn, frames)
        if frames <= 1 then ch:StartWaitForNextFrame(fn) else ch:StartWaitForFrame(fn, frames) end
    end
    local step = 0
    local function runStep()
        step = step + 1
        local ok, result = xpcall(steps[step], debug.traceback)
        if not ok then
            H.failed = H.failed + 1
            print("FAIL step " .. step .. ": " .. tostring(result))
        elseif opts.onStep then
            opts.onStep(step, result)
        end
        if step < #steps then
            later(runStep, gap)
        elseif opts.finishDelay then
            later(finish, opts.finishDelay)
        else
            finish()
        end
    end
    ch:StartWaitForNextFrame(runStep)
end

-- Prints the closing line and gives true when nothing failed.
function H.finish()
    print(string.format("%d passed, %d failed", H.passed, H.failed))
    return H.failed == 0
end

return H
