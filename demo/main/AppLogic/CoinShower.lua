-- The coin shower of a winning spin: gold coins thrown up from behind the spin control that
-- spin as they fly and fall back, drawn inside the machine's canvas by a UIParticles graphic.
local CoinShower = {}
CoinShower.__index = CoinShower

-- A 2 x 1 sheet of one coin, face on and edge on, so a sheet cycle looks like a turn.
local function coinSheet()
    local w, h = 64, 32
    local tex = Texture(w, h)
    for py = 0, h - 1 do
        for px = 0, w - 1 do
            local tile = px // 32
            local u, v = (px % 32 + 0.5) / 32 - 0.5, 0.5 - (py + 0.5) / 32
            local rx = tile == 0 and 0.47 or 0.2
            local d = (u / rx) ^ 2 + (v / 0.47) ^ 2
            local c = 0
            if d <= 1 then
                c = d > 0.6 and 0xb0700fff or 0xffd23cff
                if tile == 0 and d < 0.25 and u < 0 and v > 0 then c = 0xfff4b4ff end
            end
            tex:SetPixel(px, py, c)
        end
    end
    tex:Apply()
    return tex
end

-- parent: a scene object under the screen's canvas; x, y: where the coins start.
function CoinShower.new(parent, x, y)
    local self = setmetatable({}, CoinShower)
    local o = SceneObject("CoinShower", "RectTransform")
    o.transform:SetParent(parent.transform, false)
    o.transform.anchorMin = Vector2(0, 0)
    o.transform.anchorMax = Vector2(0, 0)
    o.transform.anchoredPosition = Vector2(x, y)
    local ps = o:AddComponent("ParticleSystem")
    ps.playOnAwake = false
    ps.loop = false
    ps.duration = 1
    ps.randomSeed = 777
    ps.maxParticles = 200
    ps.startLifetime = MinMaxCurve(1.6, 2.2)
    ps.startSpeed = MinMaxCurve(650, 950)
    ps.startSize = MinMaxCurve(30, 46)
    ps.startRotation = MinMaxCurve(-0.4, 0.4)
    ps.gravityModifier = MinMaxCurve(110)
    ps.rateOverTime = MinMaxCurve(40)
    ps.bursts = { ParticleBurst(0, 24), ParticleBurst(0.25, 16) }
    ps.shapeType = ParticleSystemShapeType.Cone
    ps.shapeAngle = 32
    ps.shapeRadius = 30
    ps.shapeRotation = Vector3(-90, 0, 0) -- the cone opens up the screen
    ps.textureSheetEnabled = true
    ps.textureSheetTilesX = 2
    ps.textureSheetTilesY = 1
    ps.textureSheetCycleCount = 4
    local ui = o:AddComponent("UIParticles")
    ui.raycastTarget = false
    local mat = Material(Shader.Find("UI/Default"))
    mat.mainTexture = coinSheet()
    ui.material = mat
    self.system = ps
    return self
end

-- Starts the shower again from its first coins.
function CoinShower:Play()
    self.system:Stop(true, ParticleSystemStopBehavior.StopEmittingAndClear)
    self.system:Play()
end

function CoinShower:IsPlaying() return self.system:IsAlive() end

return CoinShower
