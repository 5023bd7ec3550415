-- Run by window_test.py in `reelhost --window`: a still screen with one button; the button's
-- click handler (through the event system) reports the first click and where it was in the
-- marker file; a per-frame handler logs the keys it saw go down, and the back key (Escape) quits.
local dir = Host.writableDataPath

local function writeMarker(name, text)
    -- Written beside, then renamed, so the test never reads half a file.
    local f = assert(io.open(dir .. "/" .. name .. ".tmp", "w"))
    f:write(text)
    f:close()
    assert(os.rename(dir .. "/" .. name .. ".tmp", dir .. "/" .. name))
end

local function uiObject(name, parent)
    local o = SceneObject(name, "RectTransform")
    if parent then o.transform:SetParent(parent.transform, false) end
    return o
end

local function box(name, parent, x, y, w, h, color)
    local o = uiObject(name, parent)
    local rt = o.transform
    rt.anchorMin = Vector2(0, 0)
    rt.anchorMax = Vector2(0, 0)
    rt.pivot = Vector2(0, 0)
    rt.sizeDelta = Vector2(w, h)
    rt.anchoredPosition = Vector2(x, y)
    local image = o:AddComponent("Image")
    image.color = color
    return image
end

SceneObject("EventSystem"):AddComponent("EventSystem")
local root = uiObject("Screen")
root:AddComponent("Canvas")
root:AddComponent("GraphicRaycaster")
box("Background", root, 0, 0, Screen.width, Screen.height, Color(0.1, 0.15, 0.3, 1))
box("Stripe", root, 0, Screen.height - 20, Screen.width, 20, Color(0.9, 0.7, 0.1, 1))
-- The button's lower left corner at (20, 20), 80 x 60 pixels.
local button = box("Button", root, 20, 20, 80, 60, Color(0.8, 0.1, 0.1, 1))

local frames, clickedAt, keys = 0, nil, {}
button.sceneObject:AddComponent("EventTrigger"):AddListener(EventTriggerType.PointerClick,
    function(data)
        if clickedAt ~= nil then return end
        local p = data.position
        local hit = data.pointerCurrentRaycast.sceneObject == button.sceneObject
        button.color = Color(0.1, 0.8, 0.2, 1)
        clickedAt = string.format("click %.1f %.1f %s", p.x, p.y, hit and "hit" or "miss")
        print("window test: " .. clickedAt)
    end)

local ch = CoroutineHelper.Instance
local function perFrame()
    frames = frames + 1
    -- Two frames in, the screen above has been shown.
    if frames == 2 then
        -- Not saved here: only the quit's flush writes it.
        Prefs.SetInt("window.test.shown", 1)
        writeMarker("ready", "ready")
    end
    if clickedAt then
        -- One frame after the reaction, so the window already shows it.
        writeMarker("clicked", clickedAt)
        clickedAt = false
    end
    for _, name in ipairs({ "Space", "UpArrow", "A", "Alpha7", "Return" }) do
        if Input.GetKeyDown(KeyCode[name]) then keys[#keys + 1] = name end
    end
    if Input.GetKeyDown(KeyCode.Escape) then
        print("window test: keys " .. table.concat(keys, " "))
        print("window test: back key, quitting")
        Host.Quit(0)
        return
    end
    ch:StartWaitForNextFrame(perFrame)
end
ch:StartWaitForNextFrame(perFrame)
