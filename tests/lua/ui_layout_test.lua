-- Auto layout, rect masks and the cull-transparent flag from a script: components by type name,
-- the TextAnchor and FitMode enums, RectOffset, LayoutRebuilder and LayoutUtility.
local H = require("harness")
local test, eq, near, truthy, raises = H.test, H.eq, H.near, H.truthy, H.raises

local uiObject = H.uiObject

-- Pivot and anchors at the parent's bottom left, `x`, `y` from there.
local function place(o, x, y, w, h)
    local rt = o.transform
    rt.anchorMin = Vector2(0, 0)
    rt.anchorMax = Vector2(0, 0)
    rt.pivot = Vector2(0, 0)
    rt.sizeDelta = Vector2(w, h)
    rt.anchoredPosition = Vector2(x, y)
    return rt
end

test("a vertical layout group stacks its children from a script", function()
    local root = uiObject("canvas")
    local canvas = root:AddComponent("Canvas")
    local panel = uiObject("panel", root)
    place(panel, 0, 0, 100, 100)
    local group = panel:AddComponent("VerticalLayoutGroup")
    truthy(group ~= nil, "made by type name")
    eq(panel:GetComponent("HorizontalOrVerticalLayoutGroup"), group, "found by its base")
    eq(group.childAlignment, TextAnchor.UpperLeft)
    truthy(group.childControlWidth and group.childForceExpandWidth, "the defaults")
    group.padding = RectOffset(2, 3, 4, 5)
    eq(group.padding.horizontal, 5)
    eq(group.padding.top, 4)
    group.spacing = 6
    group.childForceExpandHeight = false
    group.childAlignment = TextAnchor.MiddleCenter
    raises(function() group.childAlignment = 9 end, "not a TextAnchor")

    local a = uiObject("a", panel)
    local ea = a:AddComponent("LayoutElement")
    ea.preferredHeight = 20
    ea.minWidth = 10
    eq(ea.preferredWidth, -1, "unset")
    local b = uiObject("b", panel)
    b:AddComponent("LayoutElement").preferredHeight = 30
    local ignored = uiObject("ignored", panel)
    ignored:AddComponent("LayoutElement").ignoreLayout = true
    local hidden = uiObject("hidden", panel)
    hidden:SetActive(false)

    canvas:RebuildGraphics()
    -- 100 high: padding 4 + 5, 20 + 6 + 30 = 56, centred: the stack starts 4 + (100 - 65) / 2.
    local ra, rb = a.transform, b.transform
    eq(ra.sizeDelta, Vector2(95, 20), "the full inner width")
    near(ra.anchoredPosition.y, -(4 + 17.5) - 10, 1e-4, "centred, from the top")
    near(rb.anchoredPosition.y, -(4 + 17.5 + 26) - 15, 1e-4)
    eq(ignored.transform.sizeDelta, Vector2(100, 100), "left alone")
    near(group.preferredHeight, 65, 1e-4)
    near(LayoutUtility.GetPreferredSize(panel.transform, 1), 65, 1e-4)
    near(LayoutUtility.GetMinSize(panel.transform, 0), 15, 1e-4, "the widest min plus padding")
    raises(function() LayoutUtility.GetMinSize(panel.transform, 2) end, "neither 0")

    group.reverseArrangement = true
    LayoutRebuilder.ForceRebuildLayoutImmediate(panel.transform)
    truthy(rb.anchoredPosition.y > ra.anchoredPosition.y, "b is now above a")
    SceneObject.DestroyImmediate(root)
end)

test("a content-size fitter applies the preferred size at once", function()
    local root = uiObject("canvas")
    root:AddComponent("Canvas")
    local list = uiObject("list", root)
    place(list, 0, 0, 1, 1)
    local group = list:AddComponent("HorizontalLayoutGroup")
    group.spacing = 2
    local fitter = list:AddComponent("ContentSizeFitter")
    eq(fitter.horizontalFit, FitMode.Unconstrained)
    fitter.horizontalFit = FitMode.PreferredSize
    fitter.verticalFit = FitMode.MinSize
    raises(function() fitter.verticalFit = 5 end, "not a FitMode")
    local tex = H.solidTexture(12, 8, 0xffffffff)
    for _ = 1, 3 do
        local image = uiObject("icon", list):AddComponent("Image")
        image.sprite = Sprite.Create(tex, Rect(0, 0, 12, 8), Vector2(0.5, 0.5))
    end
    fitter:SetLayoutHorizontal()
    fitter:SetLayoutVertical()
    eq(list.transform.sizeDelta, Vector2(3 * 12 + 2 * 2, 0), "images: preferred native, min 0")
    eq(LayoutUtility.GetPreferredHeight(list.transform), 8)
    SceneObject.DestroyImmediate(root)
end)

test("a rect mask clips and the cull flag hides clear graphics", function()
    local root = uiObject("canvas")
    local canvas = root:AddComponent("Canvas")
    local maskObject = uiObject("mask", root)
    place(maskObject, 4, 4, 6, 6)
    local mask = maskObject:AddComponent("RectMask2D")
    local child = uiObject("image", maskObject)
    place(child, -4, -4, 20, 20)
    local image = child:AddComponent("Image")
    image.color = Color(1, 0, 0, 1)
    canvas:RebuildGraphics()
    eq(mask.screenRect, Rect(4, 4, 6, 6))
    truthy(RectMaskUtility.IsPointVisibleThroughMasks(image, Vector2(5, 5)))
    eq(RectMaskUtility.IsPointVisibleThroughMasks(image, Vector2(12, 5)), false)

    local h = Screen.height
    local target = RenderTexture(Screen.width, Screen.height)
    truthy(target:Create())
    canvas:Draw(target)
    eq(target:GetPixel(5, h - 1 - 5), 0xff0000ff, "inside the mask")
    eq(target:GetPixel(12, h - 1 - 5), 0, "clipped")

    image.maskable = false
    local unmasked = RenderTexture(Screen.width, Screen.height)
    canvas:Draw(unmasked)
    eq(unmasked:GetPixel(12, h - 1 - 5), 0xff0000ff, "not maskable: not clipped")

    eq(image.cullTransparentMesh, false)
    image.cullTransparentMesh = true
    image.color = Color(1, 0, 0, 0)
    canvas:RebuildGraphics()
    truthy(image.vertexCount > 0, "the mesh is there; only the draw is skipped")
    SceneObject.DestroyImmediate(root)
end)

Host.Quit(H.finish() and 0 or 1)
