-- Regression: quitting while worker jobs ran (the MD5 of a large file, a password unzip) crashed
-- the runner about half the time: the workers were never joined before the exit handlers ran.
local ch = CoroutineHelper.Instance or SceneObject("Managers"):AddComponent("CoroutineHelper")
local dir = Host.writableDataPath .. "/jobs"
local pass = "exit pass"
FileManager.WriteAllText(dir .. "/src/zeros.txt", string.rep("0", 8 * 1024 * 1024))
assert(FileUtils.CompressZip(dir .. "/src", dir .. "/locked.zip", 1, pass))
-- Sparse: it takes no disk, yet each digest reads all of it.
local big = assert(io.open(dir .. "/big.bin", "wb"))
big:seek("set", 512 * 1024 * 1024 - 1)
big:write("x")
big:close()
for _ = 1, 4 do
    CommonUtils.CheckFileMD5(dir .. "/big.bin", "0", function() end)
end
FileUtils.UnZip(dir .. "/locked.zip", dir .. "/out", nil, nil, function() end, pass)
print("jobs started")
Host.Quit(0)
