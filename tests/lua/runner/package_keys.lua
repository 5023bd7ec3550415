-- The key texts come from the settings the first time a script touches them, and a text a script
-- replaces stays replaced when the package manager's instance is made afterwards.
local H = require("harness")
local test, eq, truthy = H.test, H.eq, H.truthy

test("the first read gives the setting", function()
    eq(KVPackageManagerEX.ZipPassword, "test zip password")
    eq(KVPackageManagerEX.KEY2, "test spine key")
end)

test("a replacement survives the instance's first use", function()
    KVPackageManagerEX.KEY = "replaced by the script"
    truthy(KVPackageManagerEX.Instance)
    eq(KVPackageManagerEX.KEY, "replaced by the script")
end)

local ok = H.finish()
print(string.format("package keys: %d passed, %d failed", H.passed, H.failed))
Host.Quit(ok and 0 or 1)
