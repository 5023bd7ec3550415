-- The UI event system from a script: an event trigger's click listener is a script function,
-- reached by the pointer timeline beside this file (a press and a release in one frame); a
-- listener that raises an error is logged and the next one still runs. Also the raycast list,
-- the canvas's sorting fields and the component types by name.
local H = require("harness")
local test, eq, truthy, raises = H.test, H.eq, H.truthy, H.raises

local uiObject = H.uiObject

local system = SceneObject("events"):AddComponent("EventSystem")
local root = uiObject("canvas")
local canvas = root:AddComponent("Canvas")
local raycaster = root:AddComponent("GraphicRaycaster")
local button = uiObject("button", root)
button:AddComponent("Image")
-- Stretched over the whole canvas, so the timeline's point hits it whatever the screen size.
button.transform.anchorMin = Vector2(0, 0)
button.transform.anchorMax = Vector2(1, 1)
button.transform.sizeDelta = Vector2(0, 0)
local trigger = button:AddComponent("EventTrigger")

local seen = {}
trigger:AddListener(EventTriggerType.PointerDown, function(data)
    seen[#seen + 1] = "down"
end)
trigger:AddListener(EventTriggerType.PointerClick, function(data)
    error("this listener fails on purpose")
end)
trigger:AddListener(EventTriggerType.PointerClick, function(data)
    seen[#seen + 1] = "click"
    seen.position = data.position
    seen.pressPosition = data.pressPosition
    seen.dragging = data.dragging
    seen.press = data.pointerPress
    seen.hit = data.pointerCurrentRaycast.sceneObject
    seen.data = data
end)

test("the component types are made by name and the current system is the one made", function()
    truthy(system ~= nil and raycaster ~= nil and trigger ~= nil)
    eq(EventSystem.current, system)
    eq(system.pixelDragThreshold, 10)
    eq(button:GetComponent("EventTrigger"), trigger)
    eq(trigger:ListenerCount(EventTriggerType.PointerClick), 2)
    eq(trigger.entryCount, 2)
    raises(function() trigger:AddListener(99, function() end) end, "not an EventTriggerType")
    raises(function() trigger:AddListener(EventTriggerType.Drag, nil) end, "nil")
    local token = trigger:AddListener(EventTriggerType.Drag, function() end)
    trigger:RemoveListener(EventTriggerType.Drag, token)
    eq(trigger:ListenerCount(EventTriggerType.Drag), 0)
end)

test("canvas sorting fields and render mode", function()
    eq(canvas.renderMode, RenderMode.ScreenSpaceOverlay)
    eq(canvas.sortOrder, 0)
    eq(canvas.overrideSorting, false)
    eq(canvas.worldCamera, nil)
    canvas.sortOrder = 3
    eq(canvas.sortOrder, 3)
    canvas.planeDistance = 50
    eq(canvas.planeDistance, 50)
    raises(function() canvas.renderMode = 5 end, "not a RenderMode")
    local eye = SceneObject("eye"):AddComponent("Camera")
    canvas.worldCamera = eye
    canvas.renderMode = RenderMode.ScreenSpaceCamera
    eq(raycaster.eventCamera, eye)
    canvas.renderMode = RenderMode.ScreenSpaceOverlay
    canvas.worldCamera = nil
    eq(raycaster.eventCamera, nil)
    SceneObject.Destroy(eye.sceneObject)
end)

test("RaycastAll lists the graphics under a point, front to back", function()
    local hits = system:RaycastAll(Vector2(10, 10))
    eq(hits.Count, 1)
    eq(hits[0].sceneObject, button)
    eq(hits[0].index, 0)
    eq(hits[0].sortingOrder, 3)
    truthy(hits[0].isValid)
    eq(system:RaycastAll(Vector2(-5, -5)).Count, 0, "off the screen")
end)

-- The timeline presses and releases in frame 10; look a few frames later.
H.runSteps({
    function()
        eq(#seen, 0, "nothing before the timeline")
    end,
    function()
        local frames = 0
        local function check()
            frames = frames + 1
            if #seen < 2 and frames < 30 then
                CoroutineHelper.Instance:StartWaitForNextFrame(check)
                return
            end
            test("a click reaches the script listener after the failing one", function()
                eq(seen[1], "down")
                eq(seen[2], "click")
                eq(seen.position, Vector2(10, 10))
                eq(seen.pressPosition, Vector2(10, 10))
                eq(seen.dragging, false)
                eq(seen.press, button)
                eq(seen.hit, button)
                eq(seen.data.pointerId, 0)
                eq(seen.data.pointerPress, nil, "the system's own state, cleared after the click")
            end)
            Host.Quit(H.finish() and 0 or 1)
        end
        check()
    end,
}, { finish = function() end })
