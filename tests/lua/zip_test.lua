-- Zip archives as scripts see them: pack a folder, unpack it synchronously and on the worker.
local H = require("harness")
local test, eq, truthy, raises = H.test, H.eq, H.truthy, H.raises

local ch = CoroutineHelper.Instance or SceneObject("Managers"):AddComponent("CoroutineHelper")
local dir = Host.writableDataPath .. "/zip"
local pw = "update #{} pass"
FileManager.WriteAllText(dir .. "/src/a.txt", string.rep("alpha ", 500))
FileManager.WriteAllText(dir .. "/src/sub/b.txt", "beta")

test("pack and unpack synchronously", function()
    eq(FileUtils.CompressZip(dir .. "/src", dir .. "/plain.zip", 6, ""), true)
    eq(FileUtils.CompressZip(dir .. "/src", dir .. "/locked.zip", 9, pw), true)
    eq(FileUtils.CompressZip("", dir .. "/x.zip", 6, nil), false)
    raises(function() FileUtils.CompressZip(dir .. "/src", dir .. "/x.zip", 12, "") end, "0 to 9")
    eq(FileUtils.DecompressZip(dir .. "/plain.zip", dir .. "/out1", ""), true)
    eq(FileManager.ReadAllText(dir .. "/out1/sub/b.txt").data, "beta")
    eq(FileUtils.DecompressZip(dir .. "/locked.zip", dir .. "/out2", pw), true)
    eq(FileManager.ReadAllText(dir .. "/out2/a.txt").data, string.rep("alpha ", 500))
    eq(FileUtils.DecompressZip(dir .. "/locked.zip", dir .. "/out3", "wrong"), false)
    eq(FileUtils.DecompressZip(dir .. "/PLAIN.zip", dir .. "/plain.ZIP", ""), false)
    FileUtils.UnZipAbort()
end)

local events = {}
local function ev(s) events[#events + 1] = s end

test("refused arguments call back at once", function()
    FileUtils.UnZip("", dir .. "/o", nil, nil, function(ok, text) ev("refused " .. tostring(ok) .. "[" .. text .. "]") end, nil)
    eq(events[1], "refused false[ params is error ]")
end)

local progress = {}
FileUtils.UnZip(dir .. "/locked.zip", dir .. "/async",
    function(a, b) progress[#progress + 1] = a .. "/" .. b end,
    function(m) ev("error " .. m) end,
    function(ok, text) ev("done " .. tostring(ok) .. "[" .. text .. "]") end, pw)
FileUtils.UnZip(dir .. "/missing.zip", dir .. "/none", nil,
    function(m) ev("missing error") end,
    function(ok) ev("missing done " .. tostring(ok)) end, "")

local function finish()
    test("the worker unpack reports on the main thread", function()
        local seen = {}
        for i, e in ipairs(events) do seen[e] = i end
        truthy(seen["missing error"] and seen["missing done false"], "missing archive reported")
        truthy(seen["missing error"] < seen["missing done false"], "error before the end")
        truthy(seen["done true[]"], "unpacked")
        eq(#events, 4, "each reported once")
        truthy(#progress >= 1, "progress reported")
        for _, p in ipairs(progress) do
            local a, b = p:match("^(%d+)/(%d+)$")
            truthy(b == "0" or b == "2", "total is 0 before the archive is open, then 2: " .. p)
            truthy(tonumber(a) <= tonumber(b), "count within total: " .. p)
        end
        eq(FileManager.ReadAllText(dir .. "/async/sub/b.txt").data, "beta")
    end)
    Host.Quit(H.finish() and 0 or 1)
end
local polls = 0
local function poll()
    polls = polls + 1
    if #events >= 4 or polls > 15000 then
        ch:StartWaitForFrame(finish, 3)
        return
    end
    local t0 = os.clock()
    while os.clock() - t0 < 0.001 do end
    ch:StartWaitForNextFrame(poll)
end
ch:StartWaitForNextFrame(poll)
