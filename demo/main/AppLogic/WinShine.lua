-- The win sweep: a band of light runs across the middle row of the reels when a spin wins. A
-- pale strip over the three winning symbols carries the shine; ImageShineCommon writes the band's
-- place into the strip's own copy of the shine material every frame.
local WinShine = {}

local duration = 0.45  -- seconds for the band to cross the row

-- The strip, made on the first win and kept (hidden between wins) on the screen's root.
local function strip(screen)
    if screen.winShine then return screen.winShine end
    local o = SceneObject("WinShine", "RectTransform")
    o.transform:SetParent(screen.root.transform, false)
    local rt = o.transform
    rt.anchorMin = Vector2(0, 0)
    rt.anchorMax = Vector2(0, 0)
    rt.sizeDelta = Vector2(756, 100)
    rt.anchoredPosition = Vector2(640, 360)
    local img = o:AddComponent("Image")
    img.color = Color(1, 0.85, 0.35, 0.3)
    img.raycastTarget = false
    local shared = Material(Shader.Find("UI/Shine"))
    shared.name = "WinShine"
    local shine = o:AddComponent("ImageShineCommon")
    shine.m_ShareMaterial = shared
    -- Nearly upright on the wide strip: the band leans about 30 degrees.
    shine.Angel = 4
    shine.Width = 1.2
    shine.ShineColor = Color(1, 1, 0.9, 1)
    screen.winShine = shine
    return shine
end

-- Where the band is `t` seconds into the sweep (0 before, 1 once it has crossed).
function WinShine.Progress(t)
    return math.max(0, math.min(1, t / duration))
end

-- Starts a sweep; one already running starts again from the left.
function WinShine.Play(screen)
    local shine = strip(screen)
    local o = shine.sceneObject
    o:SetActive(true)
    shine.Percent = 0
    local start = Time.time
    screen.winShineRun = (screen.winShineRun or 0) + 1
    local run = screen.winShineRun
    local function step()
        if screen.winShineRun ~= run then return end
        local p = WinShine.Progress(Time.time - start)
        shine.Percent = p
        if p >= 1 then
            o:SetActive(false)
            return
        end
        CoroutineHelper.Instance:StartWaitForNextFrame(step)
    end
    CoroutineHelper.Instance:StartWaitForNextFrame(step)
end

return WinShine
