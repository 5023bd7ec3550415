-- The native bridge, device grading and the reports as scripts see them.
local H = require("harness")
local test, eq, truthy, raises = H.test, H.eq, H.truthy, H.raises

test("native figures and the clipboard", function()
    local nc = NativeCenter.Instance
    truthy(nc, "start-up made NativeCenter")
    eq(nc:GetScreenBottomMargin(), 0)
    eq(math.type(nc:GetScreenTopMargin()), "integer")
    truthy(nc:GetTotalSpace(true) > 0, "external storage has a size")
    truthy(nc:GetAvailableSpace(false) <= nc:GetTotalSpace(false), "available within total")
    truthy(nc:GetSystemAvailableMemory() > 0, "available memory")
    eq(nc:GetTotalReservedMemoryLong(), 0)
    eq(nc:GetTotalAllocatedMemoryLong(), 0)
    eq(nc:GetTotalUnusedReservedMemoryLong(), 0)
    eq(math.type(nc:GetLaunchSystemTime()), "integer")
    nc:CopyContentToClipBoard("code 42")
    eq(nc.AndroidPasteContentFormClipBoard, nil, "the clipboard read is not offered")
    raises(function() nc:GetTotalSpace("yes") end, "GetTotalSpace")
end)

test("patching through the native library", function()
    local dir = Host.writableDataPath .. "/patch"
    FileManager.CreateDirectory(dir)
    FileManager.WriteAllText(dir .. "/old.txt", string.rep("reel ", 400))
    FileManager.WriteAllText(dir .. "/new.txt", string.rep("reel ", 200) .. "wheel" .. string.rep("reel ", 200))
    local rc = os.execute(string.format("bsdiff '%s/old.txt' '%s/new.txt' '%s/p.bin'", dir, dir, dir))
    truthy(rc, "bsdiff ran")
    eq(NativeCenter.PatchFile(dir .. "/old.txt", dir .. "/p.bin", dir .. "/out/new.txt"), 0)
    eq(FileManager.ReadAllText(dir .. "/out/new.txt").data, FileManager.ReadAllText(dir .. "/new.txt").data)
    truthy(NativeCenter.PatchFile(dir .. "/old.txt", dir .. "/new.txt", dir .. "/bad.txt") ~= 0,
        "a file that is no patch is refused")
    eq(NativeCenter.StartPatch(nil), 1, "a null vector")
    eq(NativeCenter.StartPatch({ "bspatch" }), 1, "too few arguments")
end)

test("grading and reports", function()
    local dl = DeviceLevelManager.Instance
    dl:Init()
    eq(dl:GetDeviceLevel(), 3, "a desktop grades high")
    eq(dl.deviceLevel, 3)
    eq(dl.iphoneDiviceInfo["ipad6,8"], 2)
    eq(DebugHelper.GetFormatValue(1024), "1024.00B")
    eq(DebugHelper.GetFormatValue(1536), "1.500KB")
    eq(DebugHelper.GetFormatValue(1572864), "1.500MB")
    local mem = DebugHelper.GetMemory()
    truthy(mem:find("系统可用内存：", 1, true) == 1, "memory report starts with its first label")
    truthy(mem:find("Lua堆大小：0.00B", 1, true) == nil, "the script heap is counted")
    local info = DebugHelper.GetSystemInfo()
    truthy(info:find("设备分级(1-3)：3\n", 1, true) == 1, "the level leads the device report")
    truthy(info:sub(-#"Cubemap Array Textures: not supported") == "Cubemap Array Textures: not supported",
        "the last line has no line break")
    eq(ScreenAdapter.Instance, nil, "no adapter flag, no adapter")
end)

Host.Quit(H.finish() and 0 or 1)
