-- The run-time atlases and the texture helpers of CommonUtils as scripts see them.
local H = require("harness")
local test, eq, near, raises, truthy = H.test, H.eq, H.near, H.raises, H.truthy

local solid = H.solidTexture

test("page sizes and the mode switch", function()
    eq(DynamicAtlasGroup.Size_256, 256)
    eq(DynamicAtlasGroup.Size_2048, 2048)
    eq(AtlasConfig.kUsingCopyTexture, false)
    eq(math.type(AtlasConfig.kTextureFormat), "integer")
end)

test("a dynamic atlas answers with the page material and the inset rectangle", function()
    local atlas = DynamicAtlasManager.Instance:GetDynamicAtlas(DynamicAtlasGroup.Size_256)
    eq(DynamicAtlasManager.Instance:GetDynamicAtlas(DynamicAtlasGroup.Size_256, false), atlas)
    eq(atlas.atlasWidth, 256)
    eq(atlas.padding, 3)
    local got = {}
    atlas:SetTexture("icons/a", solid(50, 40, 0xff0000ff), function(mat, rect, path)
        got = {mat = mat, rect = rect, path = path}
    end)
    eq(got.path, "icons/a")
    eq(got.mat.name, "UI/Default")
    eq(got.mat.mainTexture, atlas.renderTexList[0])
    near(got.rect.x, 1 / 256, 1e-6)
    near(got.rect.width, 48 / 256, 1e-6)
    local areas = atlas:GetFreeAreas()
    eq(areas.Count, 1)
    eq(areas[0][0].x, 53)
    eq(areas[0][1].y, 43)
    atlas:RemoveImage("icons/a", true)
    eq(atlas:GetFreeAreas()[0][0].width, 256)
end)

test("a refused texture is answered with nil and an empty rectangle", function()
    local atlas = DynamicAtlasManager.Instance:GetDynamicAtlas(DynamicAtlasGroup.Size_256)
    local called = false
    atlas:SetTexture("missing", nil, function(mat, rect, path)
        called = true
        eq(mat, nil)
        eq(rect.width, 0)
        eq(path, "missing")
    end)
    truthy(called, "answered")
    raises(function() atlas:SetTexture("x") end, "SetTexture")
end)

test("a packing atlas keeps what it packed; ClearAllCache leaves it alone", function()
    local packing = DynamicAtlasManager.Instance:GetPackingAtlas(DynamicAtlasGroup.Size_512)
    eq(packing.padding, 8)
    local first, second
    packing:SetTexture("p", solid(20, 20, 0x00ff00ff), function(m, r) first = r end)
    DynamicAtlasManager.Instance:ClearAllCache()
    packing:SetTexture("p", solid(20, 20, 0x00ff00ff), function(m, r) second = r end)
    eq(second.x, first.x)
    eq(second.width, first.width)
end)

test("a group that is no page size is a script error", function()
    raises(function() DynamicAtlasManager.Instance:GetDynamicAtlas(300) end, "must be 256, 512, 1024 or 2048")
    raises(function() PackingAtlas(0) end, "got 0")
end)

test("records and pools", function()
    local m = DynamicAtlasManager.Instance
    local r = m:AllocateRectangle(1, 2, 3, 4)
    eq(r.width, 3)
    m:ReleaseRectangle(r)
    eq(m:AllocateRectangle(0, 0, 1, 1), r)
    local d = m:AllocateSaveImageData(Rect(0, 0, 0.5, 0.5))
    eq(d.texIndex, -1)
    eq(d.rect.width, 0.5)
    local g = m:AllocateGetImageData()
    g.path = "x"
    m:ReleaseGetImageData(g)
    eq(g.path, "")
end)

test("texture helpers of CommonUtils", function()
    local tex = solid(8, 4, 0x336699ff)
    local sprite = CommonUtils.CreateSprite(tex, 0.5, 0.5)
    eq(sprite.texture, tex)
    eq(sprite.rect.width, 8)
    eq(sprite.pivot.x, 4)
    local rt = CommonUtils.CreateRenderTexture(64, 32, 24, false)
    eq(rt.width, 64)
    eq(rt.depth, 24)
    local page = CommonUtils.CreateDyanmicAtlasRenderTexture(128, 128, 0, RenderTextureFormat.ARGB32)
    eq(page.height, 128)
    truthy(page:IsCreated(), "created at once")
    local scaled = CommonUtils.ScaleTexture(tex, 16, 8)
    eq(scaled.width, 16)
    eq(scaled:GetPixel(5, 5), 0x336699ff)
    eq(CommonUtils.LoadManifest(nil), nil)
end)

Host.Quit(H.finish() and 0 or 1)
