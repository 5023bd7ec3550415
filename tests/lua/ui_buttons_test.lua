-- Buttons and listeners from a script: UIButton's callback fields take script functions and its
-- press reaches an EventTriggerListener behind it (penetrable); the timeline beside this file taps
-- once and then drags. UIDragButton, NestedScrollRect and the listener's helpers on their main
-- paths; a failing script callback is logged and the next event still arrives.
local H = require("harness")
local test, eq, truthy, raises = H.test, H.eq, H.truthy, H.raises
local uiObject = H.uiObject

SceneObject("events"):AddComponent("EventSystem")
local root = uiObject("canvas")
root:AddComponent("Canvas")
root:AddComponent("GraphicRaycaster")

local function stretched(name, parent)
    local o = uiObject(name, parent)
    o:AddComponent("Image")
    o.transform.anchorMin = Vector2(0, 0)
    o.transform.anchorMax = Vector2(1, 1)
    o.transform.sizeDelta = Vector2(0, 0)
    return o
end

local back = stretched("back", root)
local front = stretched("front", root)
local button = front:AddComponent("UIButton")
local listener = EventTriggerListener.Get(back)

local seen = {}
button.penetrable = true
button.playAnim = true
button.onPointerDown = function() seen[#seen + 1] = "button down" end
button.onPointerUp = function(x, y) seen[#seen + 1] = "button up" end
button:SetClick(function(go)
    seen[#seen + 1] = "click"
    seen.clicked = go
end)
button.onClickCallbackAction = function(x, y) seen.at = Vector2(x, y) end
listener.onDown = function(go, data)
    seen[#seen + 1] = "listener down"
    seen.listenerObject = go
    seen.data = data
end
listener.onUp = function(go, data) seen[#seen + 1] = "listener up" end

test("the button's fields and constants", function()
    truthy(math.abs(button.pressedScale - 0.95) < 1e-6)
    eq(button.playPressScale, true)
    eq(button.interactable, true)
    eq(button.isClick, false)
    truthy(math.abs(button.pressedColor.r - 200 / 255) < 1e-6)
    truthy(math.abs(button.disabledColor.a - 128 / 255) < 1e-6)
    eq(front:GetComponent("UIButton"), button)
    eq(EventTriggerListener.Get(back), listener, "Get returns the listener there is")
    truthy(listener.dpi > 0)
    local child = uiObject("child", root)
    button:AddPressChild(child)
    button:AddPressChild(child)
    eq(button.pressChildren.Count, 2)
    button:RemovePressChild(child)
    eq(button.pressChildren.Count, 1)
    button:ClearPressChild()
    eq(button.pressChildren.Count, 0)
    SceneObject.Destroy(child)
end)

test("a drag button and a nested scroll view on their main paths", function()
    local holder = uiObject("dragHolder", root)
    local drag = holder:AddComponent("UIDragButton")
    eq(drag.penetrable, false)
    local clicks = 0
    drag.onClickCallback = function(go) clicks = clicks + 1 end
    local data = PointerEventData()
    data.position = Vector2(5, 5)
    drag:OnPointerDown(data)
    eq(drag.isPressing, true)
    drag:OnPointerUp(data)
    eq(clicks, 1)
    eq(drag.isClick, true)
    drag:OnBeginDrag(data)
    drag:OnDrag(data)
    drag:OnEndDrag(data)
    drag:OnClickVirtual()
    eq(clicks, 2)
    drag:Dispose()
    eq(drag.onClickCallback, nil)

    local pager = uiObject("pager", root)
    local outer = pager:AddComponent("ScrollRect")
    local list = uiObject("list", pager)
    local inner = list:AddComponent("ScrollRect")
    local nested = list:AddComponent("NestedScrollRect")
    eq(nested.thisScrollRect, inner)
    eq(nested.anotherScrollRect, outer)
    nested.thisIsUpAndDown = true
    local move = PointerEventData()
    move.delta = Vector2(10, 2)  -- sideways
    nested:OnBeginDrag(move)
    nested:OnDrag(move)
    eq(nested.isInit, true)
    eq(inner.enabled, false)
    eq(outer.enabled, true)
    nested:OnEndDrag(move)
    eq(inner.enabled, true)
    eq(nested.isInit, false)
    SceneObject.Destroy(pager)
    SceneObject.Destroy(holder)
end)

-- Waits until frame `n`, then runs fn.
local function atFrame(n, fn)
    local function poll()
        if Time.frameCount >= n then fn() else CoroutineHelper.Instance:StartWaitForNextFrame(poll) end
    end
    poll()
end

eq(#seen, 0, "nothing before the timeline")
atFrame(15, function()
    test("a tap: the button's callbacks, and the press passed to the listener behind", function()
        eq(seen[1], "button down")
        eq(seen[2], "listener down")
        eq(seen[3], "button up")
        eq(seen[4], "click")
        eq(seen[5], "listener up")
        eq(seen.clicked, front)
        eq(seen.at, Vector2(10, 10))
        eq(seen.listenerObject, back)
        eq(seen.data.position, Vector2(10, 10))
        eq(button.isClick, true)
    end)
    -- A failing callback for the drag that follows.
    button.onPointerDown = function() error("this callback fails on purpose") end
    seen.afterFailure = 0
    listener.onDown = function() seen.afterFailure = seen.afterFailure + 1 end
    atFrame(30, function()
        test("the press after a failing callback still reached the listener", function()
            eq(seen.afterFailure, 1)
            eq(button.isPressing, false)
            eq(button.isClick, false, "moved 50 px: no click")
        end)
        Host.Quit(H.finish() and 0 or 1)
    end)
end)
