-- The effect components and ReplaceShaders as scripts see them: a hole over a button, a shine
-- driven frame by frame, the second UV numbering and the UV remapper.
local H = require("harness")
local test, eq, near, truthy = H.test, H.eq, H.near, H.truthy
local uiObject = H.uiObject

local W, Hgt = Screen.width, Screen.height

local function node(name, parent, x, y, w, h, pivot)
    local o = uiObject(name, parent)
    local rt = o.transform
    rt.anchorMin = Vector2(0, 0)
    rt.anchorMax = Vector2(0, 0)
    rt.pivot = pivot or Vector2(0.5, 0.5)
    rt.sizeDelta = Vector2(w, h)
    rt.anchoredPosition = Vector2(x, y)
    return o
end

local root = uiObject("canvas")
local canvas = root:AddComponent("Canvas")
-- A camera that sees world units as screen pixels, as the overlay canvas does.
local camObject = SceneObject("UICamera")
camObject.transform.position = Vector3(W / 2, Hgt / 2, -10)
local cam = camObject:AddComponent("Camera")
cam.orthographic = true
cam.orthographicSize = Hgt / 2

test("a hole over a target", function()
    local target = node("target", root, 250, 220, 200, 100, Vector2(0, 0))
    local mask = node("mask", root, 200, 200, 400, 400):AddComponent("HoleMask")
    eq(HoleMask.uiCam(), cam)
    mask:SetMaskColor(Color(0, 0, 0, 0.6))
    mask:SetHoleInfo(target.transform, 1)
    local m = mask.material
    eq(m.shader.name, "UI/HoleMask")
    eq(m:GetVector("_CenterPoint"), Vector4(150, 70, 0, 0))
    eq(m:GetFloat("_Radius"), 100)
    eq(m:GetFloat("_Width"), 200)
    eq(m:GetFloat("_Height"), 100)
    eq(m:GetColor("_Color"), Color(0, 0, 0, 0.6))
    eq(mask.target, target.transform)
    mask:CloseHole()
    eq(m:GetInt("_HoleType"), 1)
    eq(m:GetFloat("_Radius"), 0)
    mask:SetHoleInfo(2, 5, 6, 7)
    eq(m:GetInt("_HoleType"), 2)
    eq(m:GetFloat("_Height"), 7)
    SceneObject.DestroyImmediate(mask.sceneObject)
    SceneObject.DestroyImmediate(target)
end)

test("quad corners in the second UV", function()
    local img = node("numbered", root, 50, 50, 20, 20):AddComponent("Image")
    img.sceneObject:AddComponent("VertIndexAsUV1")
    canvas:RebuildGraphics()
    eq(img:GetVertexUV1(0), Vector2(0, 0))
    eq(img:GetVertexUV1(1), Vector2(0, 1))
    eq(img:GetVertexUV1(2), Vector2(1, 1))
    eq(img:GetVertexUV1(3), Vector2(1, 0))
    SceneObject.DestroyImmediate(img.sceneObject)
end)

test("the UV remapper in both modes", function()
    local o = node("remapped", root, 0, 150, 100, 100)
    local img = o:AddComponent("UIImage")
    local remap = o:AddComponent("UVRemapper")
    eq(remap.uiImage, img)
    truthy(remap:TrtGetUIImage())
    img.material = Material(Shader.Find("UI/UVRemap/Screen"))
    remap.uiCamera = cam
    remap:RemapUV(true)
    local r = img.material:GetVector("_UVRect")
    eq(r.x, 0, "clamped at the left edge")
    near(r.y, 50 / W, 1e-6)
    local page = Texture(64, 32)
    img.sprite = Sprite.Create(page, Rect(16, 8, 32, 16), Vector2(0.5, 0.5))
    remap:RemapUV(false)
    eq(img.material:GetVector("_UVRect"), Vector4(0.25, 0.25, 0.75, 0.75))
    local screenRect = UVRemapper.RectTransformToScreenSpace(o.transform, cam, true)
    eq(screenRect.x, -50)
    eq(screenRect.width, 100)
    SceneObject.DestroyImmediate(o)
end)

test("ReplaceShaders takes materials, shaders, objects and anything else", function()
    local m = Material(Shader.Find("UI/Grey"))
    CommonUtils.ReplaceShaders(m)
    eq(m.shader.name, "UI/Grey")
    CommonUtils.ReplaceShaders(Shader.Find("UI/Shine"))
    local o = node("rebound", root, 0, 0, 10, 10)
    o:AddComponent("Image").material = m
    CommonUtils.ReplaceShaders(o)
    eq(o:GetComponent("Image").material.shader.name, "UI/Grey")
    CommonUtils.ReplaceShaders(nil)
    CommonUtils.ReplaceShaders(42)
    CommonUtils.ReplaceShaders()
    SceneObject.DestroyImmediate(o)
end)

-- The shine writes its values every frame into one copy of the shared material.
local shineObject = node("shiny", root, 100, 100, 60, 60)
local shineImage = shineObject:AddComponent("Image")
local shine = shineObject:AddComponent("ImageShineCommon")
local shared = Material(Shader.Find("UI/Shine"))
shared.name = "Shine"
shine.m_ShareMaterial = shared
local firstCopy
H.runSteps({
    function()
        truthy(shineObject:GetComponent("VertIndexAsUV1") ~= nil, "the numbering comes along")
        firstCopy = shineImage.material
        truthy(firstCopy ~= nil and firstCopy ~= shared, "the image has its own copy")
        eq(firstCopy.name, "Shine")
        shine.Percent = 0.5
        shine.Angel = 20
    end,
    function()
        eq(shineImage.material, firstCopy, "still the same copy")
        near(firstCopy:GetFloat("_percent"), 0.5, 1e-6)
        near(firstCopy:GetFloat("_angle"), 20, 1e-6)
        eq(shared:GetFloat("_percent"), 0)
        H.passed = H.passed + 1
    end,
})
