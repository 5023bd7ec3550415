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

-- A stored archive with the given entries, written byte by byte (so names can be hostile).
local function crc32(s)
    local crc = 0xFFFFFFFF
    for i = 1, #s do
        crc = crc ~ s:byte(i)
        for _ = 1, 8 do crc = (crc >> 1) ~ (0xEDB88320 & -(crc & 1)) end
    end
    return crc ~ 0xFFFFFFFF
end
local function storedZip(entries)
    local body, central = {}, {}
    local offset = 0
    for _, e in ipairs(entries) do
        local name, data = e[1], e[2]
        local fields = string.pack("<I2I2I2I2I2I4I4I4I2", 10, 0, 0, 0, 0, crc32(data), #data, #data, #name)
        local localHeader = "PK\3\4" .. fields .. string.pack("<I2", 0) .. name
        body[#body + 1] = localHeader .. data
        central[#central + 1] = "PK\1\2" .. string.pack("<I2", 20) .. fields ..
            string.pack("<I2I2I2I2I4I4", 0, 0, 0, 0, 0, offset) .. name
        offset = offset + #localHeader + #data
    end
    local cd = table.concat(central)
    return table.concat(body) .. cd ..
        string.pack("<c4I2I2I2I2I4I4I2", "PK\5\6", 0, 0, #entries, #entries, #cd, offset, 0)
end

test("ZipUtil readers", function()
    local one = storedZip({ { "first.txt", "h\xc3\xa9llo" }, { "second.txt", "no" } })
    eq(ZipUtil.Unzip(one), "h\xc3\xa9llo", "first entry as text")
    eq(ZipUtil.Unzip(storedZip({})), "", "no entries")
    raises(function() ZipUtil.Unzip("not an archive") end, "Not a zip archive")

    FileManager.WriteAllBytes(dir .. "/two.zip", storedZip({ { "d/", "" }, { "d/x.txt", "x" } }))
    ZipUtil.Unzip(dir .. "/two.zip", dir .. "/seq/")
    eq(FileManager.ReadAllText(dir .. "/seq/d/x.txt").data, "x")
    FileManager.WriteAllBytes(dir .. "/evil.zip", storedZip({ { "../escaped.txt", "evil" } }))
    raises(function() ZipUtil.Unzip(dir .. "/evil.zip", dir .. "/seq/") end,
        "entry name leaves the target folder")
    eq(FileManager.FileExist(dir .. "/escaped.txt"), false, "nothing written outside")
    raises(function() ZipUtil.Unzip(dir .. "/locked.zip", dir .. "/seq/") end, "No password provided")
    ZipUtil.Abort()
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
local latest = ZipUtil.unzip
FileUtils.UnZip(dir .. "/missing.zip", dir .. "/none", nil,
    function(m) ev("missing error") end,
    function(ok) ev("missing done " .. tostring(ok)) end, "")

-- A job made directly: its entry names are checked too.
local job = ThreadUnZip(dir .. "/evil.zip", dir .. "/job", "")

local function finish()
    test("a job reports its end and its error", function()
        eq(job.ExecExit, true)
        truthy(job.UnZipException:find("entry name leaves the target folder", 1, true), job.UnZipException)
        eq(job.UnZipCount, 0)
        eq(job.AllZipCount, 1)
        job:Abort()
        eq(FileManager.FileExist(dir .. "/escaped.txt"), false, "nothing written outside")
        truthy(latest, "the latest unpack's job")
        eq(latest.ExecExit, true)
        eq(latest.UnZipException, nil)
        eq(latest.UnZipCount, 2)
    end)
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
H.pollFrames(ch, function() return #events >= 4 and job.ExecExit end, finish)
