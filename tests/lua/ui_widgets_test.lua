-- The toolkit's widgets from a script: Slider, UISlider, ScrollRect, Dropdown and OptionData,
-- their events as listener lists, and the UI rows of CommonUtils.
local H = require("harness")
local test, eq, near, truthy, raises = H.test, H.eq, H.near, H.truthy, H.raises

local uiObject = H.uiObject

local function stretched(name, parent)
    local o = uiObject(name, parent)
    o.transform.anchorMin = Vector2(0, 0)
    o.transform.anchorMax = Vector2(1, 1)
    o.transform.sizeDelta = Vector2(0, 0)
    return o
end

test("a slider keeps its value in range and reports changes", function()
    local root = uiObject("slider")
    local slider = root:AddComponent("Slider")
    eq(root:GetComponent("Selectable"), slider, "found by its base name")
    local fill = stretched("Fill", stretched("Fill Area", root))
    slider.fillRect = fill.transform
    eq(slider.fillRect, fill.transform)
    slider.minValue = 0
    slider.maxValue = 10
    slider.wholeNumbers = true
    local seen = {}
    local function listener(v) seen[#seen + 1] = v end
    slider.onValueChanged:AddListener(listener)
    eq(slider.onValueChanged.listenerCount, 1)
    slider.value = 3.6
    eq(slider.value, 4)
    near(slider.normalizedValue, 0.4)
    near(fill.transform.anchorMax.x, 0.4, 1e-5, "the fill follows")
    slider.value = 99
    eq(slider.value, 10)
    slider:SetValueWithoutNotify(2)
    eq(slider.value, 2)
    eq(#seen, 2)
    eq(seen[1], 4)
    eq(seen[2], 10)

    slider.direction = SliderDirection.RightToLeft
    eq(slider.direction, SliderDirection.RightToLeft)
    near(fill.transform.anchorMin.x, 0.8, 1e-5)
    raises(function() slider.direction = 9 end, "out of range")

    slider.interactable = false
    eq(slider.interactable, false)
    eq(slider:IsInteractable(), false)
    SceneObject.DestroyImmediate(root)
end)

test("event listener lists: add, remove, invoke, guarded", function()
    local slider = uiObject("s"):AddComponent("Slider")
    local evt = slider.onValueChanged
    local calls = {}
    local a = function(v) calls[#calls + 1] = ("a%g"):format(v) end
    local b = function(v) calls[#calls + 1] = ("b%g"):format(v) end
    evt:AddListener(a)
    evt:AddListener(function() error("boom") end)
    evt:AddListener(b)
    evt:Invoke(1)
    eq(table.concat(calls, " "), "a1 b1", "the failing listener does not stop the next")
    evt:RemoveListener(a)
    eq(evt.listenerCount, 2)
    evt:Invoke(2)
    eq(table.concat(calls, " "), "a1 b1 b2")
    evt:RemoveListener(function() end) -- never added: nothing
    eq(evt.listenerCount, 2)
    evt:RemoveAllListeners()
    eq(evt.listenerCount, 0)
    raises(function() evt:AddListener(nil) end, "a function is needed")

    evt:AddListener(a)
    CommonUtils.EngineEvent_RemoveAllListeners(evt)
    eq(slider.onValueChanged.listenerCount, 0, "the same list through another handle")

    SceneObject.DestroyImmediate(slider.sceneObject)
    raises(function() evt:AddListener(a) end, "has been destroyed")
    CommonUtils.EngineEvent_RemoveAllListeners(evt) -- a gone component: nothing
end)

test("UISlider holds the press and release callbacks until Clear", function()
    local o = uiObject("u")
    local s = o:AddComponent("UISlider")
    truthy(o:GetComponent("Slider") == s, "a slider")
    local f = function() end
    s:SetOnPointerDownCallBack(f)
    s:SetOnPointerUpCallBack(f)
    eq(s.OnPointerDownCallBack, f)
    eq(s.OnPointerUpCallBack, f)
    s:Clear()
    eq(s.OnPointerDownCallBack, nil)
    eq(s.OnPointerUpCallBack, nil)
    s.OnPointerUpCallBack = f
    eq(s.OnPointerUpCallBack, f)
    s.value = 0.5
    near(s.value, 0.5)
    SceneObject.DestroyImmediate(o)
end)

-- A 100 x 100 view with a 300 x 400 content hung from its top left.
local function scrollView()
    local root = uiObject("view")
    root.transform.sizeDelta = Vector2(100, 100)
    local scroll = root:AddComponent("ScrollRect")
    local rt = uiObject("content", root).transform
    rt.anchorMin = Vector2(0, 1)
    rt.anchorMax = Vector2(0, 1)
    rt.pivot = Vector2(0, 1)
    rt.sizeDelta = Vector2(300, 400)
    return root, scroll, rt
end

test("a scroll rect places its content by normalized position", function()
    local root, scroll, rt = scrollView()
    rt.anchoredPosition = Vector2(0, 0)
    scroll.content = rt
    eq(scroll.content, rt)
    eq(scroll.viewRect, root.transform, "no viewport: its own rect")
    eq(scroll.movementType, ScrollRectMovementType.Elastic)
    scroll.movementType = ScrollRectMovementType.Clamped
    raises(function() scroll.movementType = 5 end, "out of range")
    near(scroll.normalizedPosition.x, 0)
    near(scroll.normalizedPosition.y, 1)
    scroll.normalizedPosition = Vector2(1, 0)
    near(rt.anchoredPosition.x, -200)
    near(rt.anchoredPosition.y, 300)
    scroll.verticalNormalizedPosition = 1
    near(rt.anchoredPosition.y, 0)
    scroll.velocity = Vector2(5, 6)
    eq(scroll.velocity, Vector2(5, 6))
    scroll:StopMovement()
    eq(scroll.velocity, Vector2(0, 0))
    scroll.inertia = false
    scroll.elasticity = 0.2
    near(scroll.elasticity, 0.2)
    eq(scroll.isDragging, false)
    eq(scroll.onValueChanged.listenerCount, 0)
    SceneObject.DestroyImmediate(root)
end)

test("a script drives a scroll rect's drag handlers with its own event data", function()
    local root, scroll, rt = scrollView()
    scroll.content = rt
    scroll.movementType = ScrollRectMovementType.Clamped
    scroll.inertia = false
    local data = PointerEventData()
    data.position = Vector2(10, 10)
    data.pressPosition = Vector2(10, 10)
    scroll:OnInitializePotentialDrag(data)
    scroll:OnBeginDrag(data)
    eq(scroll.isDragging, true)
    data.position = Vector2(-10, 10)
    data.delta = Vector2(-20, 0)
    scroll:OnDrag(data)
    near(rt.anchoredPosition.x, -20, 1e-4, "the content follows the pointer")
    data.position = Vector2(-500, 10)
    scroll:OnDrag(data)
    near(rt.anchoredPosition.x, -200, 1e-4, "clamped at the far edge")
    scroll:OnEndDrag(data)
    eq(scroll.isDragging, false)
    raises(function() scroll:OnDrag(nil) end, "eventData")
    SceneObject.DestroyImmediate(root)
end)

test("a dropdown's options, value, caption and open list", function()
    local root = uiObject("dd")
    local dpd = root:AddComponent("Dropdown")
    local tpl = uiObject("Template", root)
    local item = uiObject("Item", tpl)
    item:AddComponent("DropdownItem")
    dpd.template = tpl.transform
    eq(tpl.activeSelf, false, "the template is hidden")

    dpd:AddOptions({ "a", "b" })
    dpd:AddOptions({ OptionData("c"), "d" })
    eq(dpd.options.Count, 4)
    eq(dpd.options[2].text, "c")
    dpd.options[0].text = "A"
    dpd:RefreshShownValue()
    eq(dpd.caption, "A", "options are shared records")
    raises(function() dpd:AddOptions({ 5 }) end, "neither a string nor an OptionData")

    local seen = {}
    dpd.onValueChanged:AddListener(function(v) seen[#seen + 1] = v end)
    dpd.value = 3
    eq(dpd.caption, "d")
    dpd:SetValueWithoutNotify(1)
    eq(dpd.caption, "b")
    eq(#seen, 1)
    eq(seen[1], 3)

    dpd:Show()
    eq(dpd.IsExpanded, true)
    eq(dpd.list.name, "Dropdown List")
    eq(dpd.items.Count, 4)
    eq(dpd.items[1].isOn, true)
    eq(dpd.items[3].caption, "d")
    dpd:OnSelectItem(2)
    eq(dpd.value, 2)
    eq(dpd.IsExpanded, false)
    eq(seen[2], 2)

    dpd:ClearOptions()
    eq(dpd.options.Count, 0)
    eq(dpd.value, 0)
    eq(dpd.caption, "")
    SceneObject.DestroyImmediate(root)
end)

test("a dropdown writes its caption and rows into Text labels", function()
    local root = uiObject("dd")
    local dpd = root:AddComponent("Dropdown")
    local label = uiObject("Label", root):AddComponent("Text")
    local tpl = uiObject("Template", root)
    local item = uiObject("Item", tpl)
    item:AddComponent("DropdownItem")
    local rowLabel = uiObject("Item Label", item):AddComponent("Text")
    dpd.template = tpl.transform
    dpd.captionText = label
    dpd.itemText = rowLabel
    eq(dpd.captionText, label)
    eq(dpd.itemText, rowLabel)
    dpd:AddOptions({ "seven", "bar" })
    eq(dpd.captionText.text, "seven")
    dpd:Show()
    eq(dpd.items[1].text.text, "bar", "each row's own label")
    truthy(dpd.items[1].text ~= rowLabel)
    eq(dpd.items[1].caption, "bar")
    SceneObject.DestroyImmediate(root)
end)

test("CommonUtils.AddOptions splits at every comma", function()
    local dpd = uiObject("dd"):AddComponent("Dropdown")
    CommonUtils.AddOptions(dpd, "a,,b")
    eq(dpd.options.Count, 3, "the middle one empty")
    eq(dpd.options[1].text, "")
    CommonUtils.AddOptions(dpd, "")
    CommonUtils.AddOptions(dpd, nil)
    CommonUtils.AddOptions(nil, "x,y")
    eq(dpd.options.Count, 3, "nothing for an empty text or no dropdown")
    CommonUtils.AddOptions(dpd, "c,d")
    eq(dpd.options.Count, 5)
    eq(dpd.options[4].text, "d")
    SceneObject.DestroyImmediate(dpd.sceneObject)
end)

Host.Quit(H.finish() and 0 or 1)
