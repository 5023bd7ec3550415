-- Path table, path helpers and build switches as scripts see them.
local H = require("harness")
local test, eq, truthy = H.test, H.eq, H.truthy

test("path helpers", function()
    local cases = {
        { "RemoveResourcePath", "Assets/Resources/ui/a.png", "ui/a.png" },
        { "RemoveResourcePath", "Assets\\Resources\\ui\\a.png", "ui/a.png" },
        { "RemoveResourcePath", "ui/a.png", "Resources" },
        { "RemoveWorkAssetsPath", "ui/a.png", "ui/a.png" },
        { "GetFileExtension", "A/B.PNG", ".png" },
        { "RemoveFileExtension", "a.b/c", "a" },
        { "GetFolderName", "a\\b\\c", "c" },
        { "GetFileName", "x/y/z.txt", "z.txt" },
        { "GetFileNameWithoutExtension", "x/y/z.txt", "z" },
    }
    for _, c in ipairs(cases) do
        eq(PathUtil[c[1]](c[2]), c[3], c[1] .. "(" .. c[2] .. ")")
    end
    eq(PathUtil.Replace(nil), nil, "absent stays absent")
    eq(PathUtil.Replace(""), nil, "empty gives absent")
    eq(PathUtil.GetPathBySubstring("a/sub/b", "sub"), "b")
end)

test("the path table is built from the host paths", function()
    eq(PathManager.StreamingAssetsVersionPath, Host.packageDataPath .. "/version.json")
    eq(PathManager.PersistentDataLuaPatchPath, Host.writableDataPath .. "/LuaPatch")
    eq(PathManager.GetPersistentDataUnpackLuaPath(), "")
    PathManager.UpdatePersistentDataUnpackLuaPath("12")
    eq(PathManager.GetPersistentDataUnpackLuaPath(), Host.writableDataPath .. "/AB_12/unpack_lua.txt")
    eq(PathManager.StreamingAssetsDownloadSpineABPath, Host.packageDataPath .. "/downloadspine/")
    eq(PathManager.zipCacheSub, ".17temp")
    eq(PathManager.PACKAGE_FILE_SIGN, "PictureBook")
    PathManager.PACKAGE_FILE_SIGN = "Other"
    eq(PathManager.PACKAGE_FILE_SIGN, "Other", "fields are writable")
    eq(PathManager.GetRootDataPath, Host.writableDataPath)
end)

test("build switches", function()
    eq(MacroDefinition.ENGINE_ANDROID(), true)
    eq(MacroDefinition.ENGINE_IOS(), false)
    eq(MacroDefinition.ENGINE_EDITOR(), false)
    eq(MacroDefinition.LUA_FROM_AB(), true)
    eq(MacroDefinition.UseSDK(), true)
end)

Host.Quit(H.finish() and 0 or 1)
