-- The package data folder reads the same whether it is a folder or a zip archive.
local H = require("harness")
local test, eq = H.test, H.eq

local root = Host.packageDataPath

test("a shipped file", function()
    local r = FileManager.ReadStreamingAssets(root .. "/version.json")
    eq(r.state, true, "state")
    eq(r.data, '{"GameVersion":"1.0.3"}')
end)

test("a file in a subfolder, copied to the writable folder", function()
    local target = Host.writableDataPath .. "/sample.lua"
    FileUtils.CopyFromSaToPD(root .. "/lua/sample.lua", target)
    eq(FileManager.ReadAllText(target).data, "-- shipped with the package\nreturn 42\n")
end)

test("a missing file falls back to the plain read", function()
    local r = FileManager.ReadStreamingAssets(root .. "/missing.txt")
    eq(r.state, false)
    eq(r.data, nil)
end)

local ok = H.finish()
print(string.format("package read: %d passed, %d failed", H.passed, H.failed))
Host.Quit(ok and 0 or 1)
