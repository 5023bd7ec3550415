-- Downloads as scripts see them: the record and its defaults, the enumerations, the manager's
-- answers and its one report list, and one download end to end from a file location with its
-- callbacks in order.
local H = require("harness")
local test, eq, truthy = H.test, H.eq, H.truthy

local root = SceneObject("Managers")
local ch = root:AddComponent("CoroutineHelper")
root:AddComponent("TimerManager")

local dir = Host.writableDataPath
FileManager.WriteAllText(dir .. "/src/pack.bin", "zip bytes here")

test("enumerations and record defaults", function()
    eq(DownLoadState.Single, 0)
    eq(DownLoadState.Queue, 1)
    eq(DownLoadState.MultipleTasks, 2)
    eq(DownLoadErrorState.MD5CheckFail, 3)
    eq(DownLoadErrorState.Aborted, 4)
    local d = DownloadData("http://h/x", dir .. "/x")
    eq(d.readBufferSize, 8)
    eq(d.m_timeOut, 10)
    eq(d.m_ConnectTimeout, 20)
    eq(d.maxRetryTimes, 2)
    eq(d.disableCache, true)
    eq(d.fileLength, 0)
    eq(d.downLoadState, DownLoadState.Single)
    eq(d.savaFilePath, dir .. "/x")
    d.fileLength = 5000000000
    eq(d.fileLength, 5000000000, "64-bit")
    d.onOneSuccess = function() end
    d.onSpeed = function() end
    d:Dispose()
    eq(d.onOneSuccess, nil)
    truthy(d.onSpeed ~= nil, "Dispose keeps onSpeed")
end)

test("the manager refuses records without a url and accepts unknown modes", function()
    eq(DownloadManager.AddDownloadQueue(DownloadData("", dir .. "/y")), false)
    local odd = DownloadData("file://" .. dir .. "/src/pack.bin", dir .. "/odd.bin")
    odd.downLoadState = 7
    eq(DownloadManager.AddDownloadQueue(odd), true)
    eq(DownloadManager.GetDownLoadingTaskInfo().Count, 0)
end)

test("the task report is the same list object every time", function()
    local a = DownloadManager.GetDownLoadingTaskInfo()
    local b = DownloadManager.GetDownLoadingTaskInfo()
    truthy(a == b, "==")
    truthy(rawequal(a, b), "one object")
end)

local events = {}
local d = DownloadData("file://" .. dir .. "/src/pack.bin", dir .. "/got/pack.bin")
d.fileMd5 = FileUtils.GetMD5HashFromFile(dir .. "/src/pack.bin")
d.onProgressFileSize = function(a, b) events.size = a .. "/" .. b end
d.onOneSuccess = function(data)
    events[#events + 1] = "success"
    eq(data, d, "the same record")
end
d.onOneFailure = function(msg) events[#events + 1] = "failure " .. msg end
DownloadManager.AddDownloadQueue(d)
local infos = DownloadManager.GetDownLoadingTaskInfo()
test("a running task is reported", function()
    eq(infos.Count, 1)
    eq(infos[0].DownLoadState, DownLoadState.Single)
    eq(infos[0].Url, d.url)
end)

local frames = 0
local function poll()
    frames = frames + 1
    if #events == 0 and frames < 15000 then
        ch:StartWaitForFrame(poll, 1)
        return
    end
    test("the download ends with its file and one success", function()
        eq(table.concat(events, ","), "success")
        eq(events.size, "14/14")
        eq(FileManager.ReadAllText(dir .. "/got/pack.bin").data, "zip bytes here")
        local now = DownloadManager.GetDownLoadingTaskInfo()
        truthy(rawequal(now, infos), "the list kept earlier")
        eq(infos.Count, 0, "refilled")
    end)
    Host.Quit(H.finish() and 0 or 1)
end
ch:StartWaitForFrame(poll, 1)
