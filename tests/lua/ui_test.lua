-- The UI toolkit from a script: a canvas with images built by type name, their meshes, and what
-- the canvas draws into a target.
local H = require("harness")
local test, eq, near, truthy, raises = H.test, H.eq, H.near, H.truthy, H.raises

local uiObject = H.uiObject

test("a script builds a canvas with an image and sees its mesh", function()
    local root = uiObject("canvas")
    local canvas = root:AddComponent("Canvas")
    truthy(canvas ~= nil, "the canvas")
    local child = uiObject("image", root)
    local image = child:AddComponent("Image")
    truthy(image ~= nil, "the image")
    eq(child:GetComponent("Graphic"), image, "the type lookup by base name")
    eq(child:GetComponent("Image"), image)
    eq(canvas.graphicCount, 1)

    local rt = child.transform
    rt.sizeDelta = Vector2(20, 10)
    rt.anchoredPosition = Vector2(0, 0)
    image.color = Color(1, 0, 0, 1)
    eq(image.type, ImageType.Simple)
    truthy(image.raycastTarget and image.maskable)
    canvas:RebuildGraphics()
    eq(image.isDirty, false)
    eq(image.vertexCount, 4)
    eq(image.indexCount, 6)
    eq(image:GetVertexPosition(0), Vector2(-10, -5), "bottom left, pivot at the centre")
    eq(image:GetVertexPosition(2), Vector2(10, 5), "top right")
    eq(image:GetVertexColor(1), Color(1, 0, 0, 1))
    raises(function() image:GetVertexPosition(4) end, "not in the mesh")

    image.type = ImageType.Sliced
    truthy(image.isDirty, "a new type rebuilds")
    raises(function() image.type = 7 end, "not an ImageType")
    image.fillCenter = false
    eq(image.fillCenter, false)
    image:SetAllDirty()
    truthy(image.isDirty)
    SceneObject.DestroyImmediate(root)
end)

test("offsets and world corners follow the rect", function()
    local root = uiObject("canvas")
    root:AddComponent("Canvas")
    local child = uiObject("box", root)
    local rt = child.transform
    rt.anchorMin = Vector2(0, 0)
    rt.anchorMax = Vector2(0, 0)
    rt.pivot = Vector2(0, 0)
    rt.sizeDelta = Vector2(8, 4)
    rt.anchoredPosition = Vector2(2, 3)
    eq(rt.offsetMin, Vector2(2, 3))
    eq(rt.offsetMax, Vector2(10, 7))
    rt.offsetMax = Vector2(12, 7)
    eq(rt.sizeDelta, Vector2(10, 4), "offsetMax keeps the lower corner")
    eq(rt.offsetMin, Vector2(2, 3))
    root:GetComponent("Canvas"):RebuildGraphics()
    local corners = rt:GetWorldCorners()
    eq(corners.Count, 4)
    near(corners[0].x - corners[2].x, -10)
    near(corners[2].y - corners[0].y, 4)
    SceneObject.DestroyImmediate(root)
end)

test("a canvas draws its images into a target", function()
    local root = uiObject("canvas")
    local canvas = root:AddComponent("Canvas")
    local child = uiObject("pixel", root)
    local raw = child:AddComponent("RawImage")
    local rt = child.transform
    rt.anchorMin = Vector2(0, 0)
    rt.anchorMax = Vector2(0, 0)
    rt.pivot = Vector2(0, 0)
    rt.sizeDelta = Vector2(4, 4)
    rt.anchoredPosition = Vector2(2, 2)
    raw.color = Color(0, 1, 0, 1)
    canvas:RebuildGraphics()
    local target = RenderTexture(Screen.width, Screen.height)
    truthy(target:Create())
    canvas:Draw(target)
    local h = Screen.height
    -- GetPixel counts rows from the top.
    eq(target:GetPixel(3, h - 1 - 3), 0x00ff00ff, "inside the image")
    eq(target:GetPixel(0, h - 1), 0, "outside stays clear")
    raises(function() canvas:Draw(nil) end, "target is nil")

    local group = child:AddComponent("CanvasGroup")
    group.alpha = 0
    eq(group.alpha, 0)
    local faded = RenderTexture(Screen.width, Screen.height)
    canvas:Draw(faded)
    eq(faded:GetPixel(3, h - 1 - 3), 0, "a group at alpha 0 hides the image")
    SceneObject.DestroyImmediate(root)
end)

test("filled images from a script", function()
    local root = uiObject("canvas")
    local canvas = root:AddComponent("Canvas")
    local image = uiObject("fill", root):AddComponent("Image")
    image.transform.sizeDelta = Vector2(10, 10)
    image.type = ImageType.Filled
    image.fillMethod = FillMethod.Horizontal
    image.fillAmount = 0.5
    image.fillOrigin = 0
    canvas:RebuildGraphics()
    eq(image.vertexCount, 4)
    eq(image:GetVertexPosition(2), Vector2(0, 5), "half from the left")
    image.fillAmount = 3
    eq(image.fillAmount, 1, "kept in range")
    raises(function() image.fillMethod = 9 end, "not a FillMethod")
    image.preserveAspect = true
    eq(image.preserveAspect, true)
    image:SetNativeSize()
    eq(image.transform.sizeDelta, Vector2(10, 10), "no sprite leaves the size")
    SceneObject.DestroyImmediate(root)
end)

test("unknown transform types are refused", function()
    raises(function() SceneObject("x", "Banana") end, "not a transform type")
end)

Host.Quit(H.finish() and 0 or 1)
