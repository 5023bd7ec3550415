-- What scripts see of start-up, the package manager and the encrypted-file readers.
local H = require("harness")
local t = { case = H.test, eq = H.eq, truthy = H.truthy, fails = H.raises }

t.case("the start-up component and its managers are reachable", function()
    local app = AppLaunch.Instance
    t.truthy(app)
    t.eq(app.AdapterPortrait, false)
    app.isLuaProfiler = true
    t.eq(AppLaunch.Instance.isLuaProfiler, true)
    t.truthy(MessageCenter.Instance)
    t.truthy(SDKManager.Instance)
    t.eq(KVPackageManagerEX.bundleOffSize, 17)
end)

t.case("the back-key callback takes a function or nil", function()
    AppLaunch.Instance:SetOnClickESCCallback(function() end)
    AppLaunch.Instance:SetOnClickESCCallback(nil)
    t.fails(function() AppLaunch.Instance:SetOnClickESCCallback(12) end, "SetOnClickESCCallback")
end)

t.case("key texts can be read and replaced", function()
    local old = KVPackageManagerEX.KEY
    KVPackageManagerEX.KEY = "script key for this test"
    t.eq(KVPackageManagerEX.KEY, "script key for this test")
    KVPackageManagerEX.KEY = old
end)

t.case("encrypted files round trip through the readers", function()
    local path = Host.writableDataPath .. "/secret.bin"
    local plain = "reels: Cherry Bell Bar"
    FileManager.WriteAllBytes(path, AESManager.Encrypt("k1", plain))
    t.eq(FileUtils.GetPdAesString("k1", path), plain)
    t.eq(FileUtils.GetPdAesBytes("k1", path), plain)
    t.eq(FileUtils.GetSaAesString("k1", path), plain)
    t.eq(FileUtils.GetPdAesString("", path), nil)
    t.eq(FileUtils.GetPdAesString("k1", Host.writableDataPath .. "/missing.bin"), nil)
    t.fails(function() FileUtils.GetPdAesString("wrong key", path) end, "")
end)

t.case("packed data files unpack from scripts", function()
    t.eq(KVPackageManagerEX.Instance:UnPackByteData(Host.writableDataPath .. "/none.bin",
        "PictureBook", Host.writableDataPath .. "/out", "", ""), false)
end)

t.case("the SDK's main object is offered and installs through the SDK manager", function()
    t.truthy(QSSdk.Instance)
    t.eq(QSSdk.Instance:IsSdkInstalled(), false)
    QSSdk.Instance:setGameLanguage(QSLanguage.English)
    t.fails(function() QSSdk.Instance:SetDelegate(nil) end, "SetDelegate")
end)

local installed = {}
SDKManager.Instance:OnInstall(function(ok, config) installed = { ok, config } end)

-- Log messages reach the script handler on a later frame, on the main thread.
local seen = {}
function OnLogForTest(message, trace, kind)
    seen[#seen + 1] = { message, kind }
end
MessageCenter.Instance:SetStackTraceMethonName("OnLogForTest")
print("hello handler")
t.case("no message is handed over inside the logging call", function() t.eq(#seen, 0) end)
CoroutineHelper.Instance:StartWaitForFrame(function()
    t.case("the message arrives with its log type", function()
        local found = false
        for _, m in ipairs(seen) do
            if m[1] == "hello handler" and m[2] == 3 then found = true end
        end
        t.truthy(found)
    end)
    t.case("an install answers the script callback once, a frame later", function()
        t.eq(installed[1], true)
        t.eq(installed[2], "{}")
        t.eq(QSSdk.Instance:IsSdkInstalled(), true)
        t.eq(SDKManager.Instance.OnInstallCallBack, nil)
    end)
    MessageCenter.Instance:SetStackTraceMethonName("NoSuchFunction")
    Host.Quit(H.finish() and 0 or 1)
end, 2)
