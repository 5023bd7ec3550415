-- The asset loader as scripts see it. The bundle is written here byte by byte (see
-- docs/bundle-format.md), so this also checks the documented layout.
local H = require("harness")
local test, eq, truthy = H.test, H.eq, H.truthy

local function crc32(s)
    local crc = 0xffffffff
    for i = 1, #s do
        crc = crc ~ s:byte(i)
        for _ = 1, 8 do
            crc = (crc & 1) == 1 and ((crc >> 1) ~ 0xedb88320) or (crc >> 1)
        end
    end
    return crc ~ 0xffffffff
end

-- assets: list of {name, type, bytes}; type 1 text, 2 bytes, 3 image, 4 manifest.
local function bundle(prefix, assets)
    local index, data, offset = {}, {}, 0
    for _, a in ipairs(assets) do
        index[#index + 1] = string.pack("<BBI2I8I8I4", a[2], 0, #a[1], offset, #a[3], crc32(a[3]))
            .. a[1]
        data[#data + 1] = a[3]
        offset = offset + #a[3]
    end
    local idx = table.concat(index)
    return prefix .. "RKBN" .. string.pack("<I4I4I4I4I8", 1, #assets, #idx, crc32(idx), offset)
        .. idx .. table.concat(data)
end

local dir = Host.writableDataPath
KVPackageManagerEX.KEY = "script key for this test"
local secret = AESManager.Encrypt(KVPackageManagerEX.KEY, "the secret paytable")
local file = dir .. "/lua.bundle"
FileManager.WriteAllBytes(file, bundle(string.rep("x", KVPackageManagerEX.bundleOffSize), {
    { "texts/pay.txt", 1, "3 bells pay 20" },
    { "secret.bytes", 2, secret },
    { "bad.png", 3, "not a png" },
    { "deps.manifest", 4, '{"bundles":{"ui":["common","fonts"],"fonts":["common"]}}' },
}))
FileManager.WriteAllBytes(dir .. "/shifted.bundle", bundle("", { { "a.txt", 1, "a" } }))

local loader = AssetLoadController.Instance
local seen = {}
local function record(tag) return function(path, obj) seen[#seen + 1] = { tag, path, obj } end end

test("the synchronous surface", function()
    eq(AssetLoadController.BasePath, "Assets/WorkAssets/")
    eq(loader:LoadResSync("ui/x"), nil)
    eq(loader:LoadResSync("ui/x", Texture), nil, "a type argument is accepted")
    local b = loader:LoadAssetBundleSync(file)
    truthy(b, "bundle opens")
    eq(b.name, "lua.bundle")
    eq(b:GetAllAssetNames().Count, 4)
    local pay = loader:OnLoadAssetSync(b, "pay")
    eq(pay.text, "3 bells pay 20")
    eq(pay.name, "texts/pay.txt")
    eq(loader:OnLoadAssetSync(b, "bad.png"), nil, "an undecodable image loads as nil")
    local deps = loader:OnLoadAssetSync(b, "deps")
    eq(deps:GetAllDependencies("ui").Count, 2)
    eq(FileUtils.GetAesStringByTextAsset(loader:OnLoadAssetSync(b, "secret")), "the secret paytable")
    eq(FileUtils.GetAesStringByTextAsset(nil), nil)
    eq(loader:LoadAssetBundleSync(dir .. "/shifted.bundle"), nil, "data not at byte 17")
end)

local first = loader:LoadAssetBundleAsync(file)
loader:OnABCallBackAction(record("ab"))
loader:OnABAssetCallBackAction(record("asset"))
loader:OnResCallBackAction(record("res"))
local second = loader:LoadAssetBundleAsyncWithCallBack(dir .. "/none.bundle", record("given"))
local b = loader:LoadAssetBundleSync(file)
loader:LoadAssetAsync(b, "texts/pay.txt", "game/pay")
loader:LoadAssetAsync(nil, "x", "game/x")
loader:LoadResourceAsync("r")
local made = Texture(2, 3)
made:SetPixel(1, 2, 0x11223344)
made:SaveAsPng(dir .. "/made.png")
local readBack
loader:ReadPersistentDataPathTexture("file://" .. dir .. "/made.png", function(path, tex)
    readBack = { path, tex }
end)
local cancelled = loader:LoadAssetBundleAsync(file)
loader:StopCoroutineByIndex(cancelled)

CoroutineHelper.Instance:StartWaitForFrame(function()
    test("asynchronous reports", function()
        eq(second, first + 1)
        local byTag = {}
        for _, s in ipairs(seen) do byTag[s[1]] = s end
        eq(#seen, 4, "cancelled and missing-bundle requests do not report")
        eq(byTag.ab[2], file)
        eq(byTag.ab[3]:Contains("pay"), true, "a bundle arrives as a Bundle")
        eq(byTag.given[2], dir .. "/none.bundle")
        eq(byTag.given[3], nil)
        eq(byTag.asset[2], "game/pay")
        eq(byTag.asset[3].text, "3 bells pay 20", "a text asset arrives as a TextAsset")
        eq(byTag.res[2], "r")
        eq(byTag.res[3], nil)
    end)
    test("a texture saved by a script reads back through the image reader", function()
        eq(made.width, 2)
        eq(made:GetPixel(1, 2), 0x11223344)
        truthy(readBack, "the image reader reported")
        eq(readBack[1], "file://" .. dir .. "/made.png")
        eq(readBack[2].height, 3)
        eq(readBack[2]:GetPixel(1, 2), 0x11223344)
    end)
    loader:Clear()
    eq(loader.onABCallBack, nil)
    Host.Quit(H.finish() and 0 or 1)
end, 3)
