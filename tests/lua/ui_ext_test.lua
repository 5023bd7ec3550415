-- The image variants, the cut-out shapes, UITools and the dynamic raw image as scripts see them.
local H = require("harness")
local test, eq, near, truthy, raises = H.test, H.eq, H.near, H.truthy, H.raises

local uiObject = H.uiObject

local function canvasRoot()
    local root = uiObject("canvas")
    return root, root:AddComponent("Canvas")
end

test("cut-out shapes of a raw image", function()
    eq(CutOutType.None, 0)
    eq(CutOutType.RoundCorner, 1)
    eq(CutOutType.Customize, 4)
    local root, canvas = canvasRoot()
    local raw = uiObject("raw", root):AddComponent("UIRawImage")
    raw.transform.sizeDelta = Vector2(100, 50)
    eq(raw.cutOutType, CutOutType.None)
    eq(raw.cornerSegments, 9)
    eq(raw.allCornerRadius, Vector4(10, 10, 10, 10))
    eq(raw.width, 100)
    eq(raw.height, 50)
    raw.cutOutType = CutOutType.RoundCorner
    truthy(raw.isDirty, "a shape field marks the mesh")
    canvas:RebuildGraphics()
    eq(raw.vertexCount, 44)
    eq(raw.indexCount, 46 * 3)
    raw.cornerSegments = 0
    canvas:RebuildGraphics()
    eq(raw.vertexCount, 16, "below 2 segments the corners use 2")
    raw.cutOutType = CutOutType.Polygon
    raw.sidesNumber = 6
    canvas:RebuildGraphics()
    eq(raw:GetVertexPosition(0), Vector2(50, 0), "a hexagon starts at the middle right")
    raw.cutOutType = CutOutType.Customize
    raw:SetOffset(20, 0, 20, 0)
    canvas:RebuildGraphics()
    eq(raw:GetVertexPosition(1), Vector2(-30, 25))
    raw.cutOutType = CutOutType.RoundShape
    canvas:RebuildGraphics()
    eq(raw.vertexCount, 0)
    raw.Radius = 3
    eq(raw.Radius, 3)
    SceneObject.DestroyImmediate(root)
end)

test("sprites by name from an atlas holder", function()
    local root = canvasRoot()
    local holder = uiObject("atlas"):AddComponent("UGUIAtlas")
    local tex = H.solidTexture(32, 32, 0xff0000ff)
    local coin = Sprite.Create(tex, Rect(0, 0, 16, 16), Vector2(0.5, 0.5))
    coin.name = "coin"
    holder.Atlas = tex
    holder.AllSprites = {coin}
    eq(holder:GetSprite("coin"), coin)
    eq(holder:GetSprite("none"), nil)
    local img = uiObject("img", root):AddComponent("UIImage")
    img.SpriteName = "coin"
    eq(img.sprite, nil, "no atlas: no sprite")
    eq(img.SpriteName, "")
    img.UIAtlas = holder
    img.SpriteName = "coin"
    eq(img.sprite, coin)
    img.Alpha = 0.5
    eq(img.color.a, 0.5)
    SceneObject.DestroyImmediate(root)
end)

test("material and font lists answer nil outside their range", function()
    local o = uiObject("lists")
    local mats = o:AddComponent("UIMaterialCollection")
    local fonts = o:AddComponent("UIFontCollection")
    fonts.m_Fonts = {Font("Arial")}
    eq(fonts:GetFontAt(0).name, "Arial")
    eq(fonts:GetFontAt(1), nil)
    eq(mats:GetMaterialAt(0), nil)
    SceneObject.DestroyImmediate(o)
end)

test("a flippable mirrors the mesh", function()
    local root, canvas = canvasRoot()
    local o = uiObject("flip", root)
    o.transform.sizeDelta = Vector2(40, 20)
    local raw = o:AddComponent("RawImage")
    local flip = o:AddComponent("UIFlippable")
    eq(flip.horizontal, false)
    flip.horizontal = true
    canvas:RebuildGraphics()
    eq(raw:GetVertexPosition(0), Vector2(20, -10), "bottom left became bottom right")
    SceneObject.DestroyImmediate(root)
end)

test("UITools from a script", function()
    eq(UITools.SecondsToHMS(3725), "01:02:05")
    eq(UITools.SecondsToHMS(90000), "01:00:00")
    eq(UITools.SecondsToHMS(-1), "00:00:00")
    eq(UITools.roundVec2(Vector2(2.5, -3.5)), Vector2(2, -4))
    eq(UITools.RandomRange(3, 3), 3)
    local r = UITools.RandomRange(5, 1)
    truthy(r >= 1 and r <= 5)
    local a = SceneObject("A")
    local b = SceneObject("B")
    b.transform:SetParent(a.transform, false)
    local c = SceneObject("C")
    eq(UITools.AddChild(b.transform, c, false), c)
    eq(UITools.GetHierarchy(c), "A\\B\\C")
    UITools.SetActiveVirtual(c, false)
    eq(c.activeSelf, false)
    UITools.SetActiveVirtual(c.transform, true)
    eq(c.activeSelf, true)
    eq(UITools.GetAllChild(b.transform).Count, 1)
    SceneObject.DestroyImmediate(a)
end)

test("a dynamic raw image asks its atlas and gives the reference back", function()
    local root = canvasRoot()
    local img = uiObject("dyn", root):AddComponent("UIDynamicRawImage")
    eq(img.mGroup, DynamicAtlasGroup.Size_2048)
    local calls = 0
    img:OnSetTexture("lua/early", H.solidTexture(8, 8, 0x00ff00ff), function() calls = calls + 1 end)
    eq(calls, 1, "before SetGroup: refused, the callback still runs")
    eq(img.uvRect, Rect(0, 0, 0, 0))
    img:SetGroup(DynamicAtlasGroup.Size_256)
    img:SetGroup(DynamicAtlasGroup.Size_1024)
    eq(img:GetGroup(), DynamicAtlasGroup.Size_256)
    img:OnSetTexture("lua/pic", H.solidTexture(8, 8, 0x00ff00ff), function() calls = calls + 1 end)
    eq(calls, 2)
    eq(img.texture, nil)
    truthy(img.material ~= nil, "the page material")
    truthy(img.uvRect.width > 0)
    img.cutOutType = CutOutType.RoundCorner
    img.allCornerRadius = Vector4(2, 2, 2, 2)
    eq(img.cornerSegments, 9)
    img.currentPath = "x"
    eq(img.currentPath, "x")
    eq(img.width, 100)
    img:OnDispose()
    local atlas = DynamicAtlasManager.Instance:GetDynamicAtlas(DynamicAtlasGroup.Size_256)
    eq(atlas:GetFreeAreas()[0][0].width, 256, "the area went back")
    local fresh = uiObject("fresh", root):AddComponent("UIDynamicRawImage")
    raises(function() fresh:SetGroup(7) end, "7")
    eq(fresh:GetGroup(), DynamicAtlasGroup.Size_2048, "a refused group binds nothing")
    SceneObject.DestroyImmediate(root)
end)

test("every new type is known by name", function()
    local o = uiObject("types")
    for _, name in ipairs({"UIImage", "UIAtlasImage", "UIETCImage", "UIDynamicImage",
                           "UIPackingRawImage", "UIPackingImage"}) do
        local child = uiObject(name, o)
        truthy(child:AddComponent(name) ~= nil, name)
    end
    SceneObject.DestroyImmediate(o)
end)

Host.Quit(H.finish() and 0 or 1)
