-- Particle systems, their renderer, the particle widgets and UITools' particle rows as scripts
-- see them.
local H = require("harness")
local test, eq, near, truthy, raises = H.test, H.eq, H.near, H.truthy, H.raises
local uiObject = H.uiObject

local function quietSystem(o)
    local ps = o:AddComponent("ParticleSystem")
    ps.playOnAwake = false
    ps.startLifetime = MinMaxCurve(10)
    ps.startSpeed = MinMaxCurve(0)
    ps.rateOverTime = MinMaxCurve(0)
    ps.shapeEnabled = false
    return ps
end

test("a system's settings, playback and live particles", function()
    local o = SceneObject("fx")
    local ps = quietSystem(o)
    eq(ps.duration, 5)
    truthy(ps.loop)
    ps.duration = 2
    ps.startSize = MinMaxCurve(1, 3)
    eq(ps.startSize.mode, ParticleSystemCurveMode.TwoConstants)
    ps.startColor = MinMaxGradient(Color(1, 0, 0, 1))
    ps.bursts = { ParticleBurst(0, 5), ParticleBurst(0.5, 2, 4, 1, 0.1) }
    eq(ps.bursts.Count, 2)
    eq(ps.bursts[1].minCount, 2)
    ps.randomSeed = 7
    ps:Simulate(1)
    truthy(ps.isPaused, "simulate leaves it paused")
    local n = ps.particleCount
    truthy(n >= 7 and n <= 9, "bursts of 5 and 2..4: " .. n)
    local live = ps:GetParticles()
    eq(live.Count, n)
    local p = live[0]
    truthy(p.startSize >= 1 and p.startSize <= 3)
    eq(p.color, Color(1, 0, 0, 1))
    near(p.remainingLifetime, 9, 0.05)
    ps:Play()
    truthy(ps.isPlaying)
    ps:Stop(true, ParticleSystemStopBehavior.StopEmittingAndClear)
    truthy(ps.isStopped)
    eq(ps.particleCount, 0)
    truthy(not ps:IsAlive())
    SceneObject.DestroyImmediate(o)
end)

test("the same seed gives the same particles", function()
    local function run(seed)
        local o = SceneObject("fx")
        local ps = quietSystem(o)
        ps.shapeEnabled = true
        ps.shapeType = ParticleSystemShapeType.Sphere
        ps.startSpeed = MinMaxCurve(1, 4)
        ps.rateOverTime = MinMaxCurve(30)
        ps.randomSeed = seed
        ps:Simulate(1)
        local out = {}
        local live = ps:GetParticles()
        for i = 0, live.Count - 1 do out[#out + 1] = live[i].position end
        SceneObject.DestroyImmediate(o)
        return out
    end
    local a, b, c = run(3), run(3), run(4)
    eq(#a, 30)
    for i = 1, #a do eq(a[i], b[i], "particle " .. i) end
    truthy(a[1] ~= c[1], "another seed, other particles")
end)

test("curves, gradients and their misuse", function()
    local c = MinMaxCurve.FromCurve(2, { 0, 0, 1, 1 })
    eq(c.mode, ParticleSystemCurveMode.Curve)
    near(c:Evaluate(0.25), 0.5)
    near(MinMaxCurve(1, 3):Evaluate(0, 0.5), 2)
    raises(function() MinMaxCurve.FromCurve(1, { 0, 1, 2 }) end, "FromCurve", "pairs")
    local g = MinMaxGradient.FromGradient({ 0, 1 }, { Color(0, 0, 0, 1), Color(1, 1, 1, 1) })
    near(g:Evaluate(0.5).r, 0.5)
    raises(function() MinMaxGradient.FromGradient({ 0 }, {}) end, "FromGradient")
end)

test("renderer, layers and the proxy", function()
    local root = uiObject("canvas")
    local canvas = root:AddComponent("Canvas")
    canvas.overrideSorting = true
    canvas.sortOrder = 10
    local fx = uiObject("fx", root)
    local r = fx:AddComponent("ParticleSystemRenderer")
    eq(r.renderMode, ParticleSystemRenderMode.Billboard)
    local a = uiObject("a", fx)
    quietSystem(a)
    local ar = a:AddComponent("ParticleSystemRenderer")
    local layer = fx:AddComponent("UIParticlesLayer")
    layer.layer = 2
    layer:UpdateParticleLayer(0)
    eq(r.sortingOrder, 12)
    eq(ar.sortingOrder, 12)
    layer:UpdateParticleLayer(7)
    eq(ar.sortingOrder, 9)

    local proxy = fx:AddComponent("ParticleSystemProxy")
    truthy(not proxy.IsPlaying)
    proxy.Loop = false
    eq(proxy.Loop, false)
    proxy:Play()
    truthy(proxy.IsPlaying)
    proxy:Pause()
    truthy(proxy.IsPaused)
    proxy:Resume()
    proxy:Restart()
    proxy:Stop()
    truthy(proxy.IsStopped)
    SceneObject.DestroyImmediate(root)
end)

test("the UI graphic draws one quad per particle", function()
    local root = uiObject("canvas")
    local canvas = root:AddComponent("Canvas")
    local o = uiObject("coins", root)
    local ps = quietSystem(o)
    ps.bursts = { ParticleBurst(0, 3) }
    ps.startSize = MinMaxCurve(10)
    local ui = o:AddComponent("UIParticles")
    eq(ui.ParticleSystem, ps)
    eq(ui.RenderMode, UiParticleRenderMode.Billboard)
    ui.RenderMode = UiParticleRenderMode.StreachedBillboard
    ui.m_StretchedLenghScale = 2
    ps:Simulate(0.1)
    canvas:RebuildGraphics()
    eq(ui.vertexCount, 12)
    eq(ui.indexCount, 18)
    local lo, hi = ui:GetVertexPosition(0), ui:GetVertexPosition(1)
    near(hi.y - lo.y, 20, 1e-3, "twice the height, no speed")
    SceneObject.DestroyImmediate(root)
end)

test("UITools' particle rows", function()
    local o = SceneObject("fx")
    local ps = quietSystem(o)
    UITools.SetRotationOverTime(ps, 180)
    near(ps.rotationOverLifetimeZ.constant, math.pi, 1e-5)
    UITools.SetEmissionEnabled(ps, false)
    eq(ps.emissionEnabled, false)
    UITools.SetEmissionRateOverTime(ps, 12)
    eq(ps.rateOverTime.constant, 12)
    UITools.SetStartDelay(ps, 0.5)
    eq(ps.startDelay.constant, 0.5)
    UITools.SetShapeScale(ps, Vector3(2, 3, 4))
    eq(ps.shapeScale, Vector3(2, 3, 4))
    UITools.SetEmissionEnabled(ps, true)
    UITools.SetEmissionRateOverTime(ps, 0)
    ps.bursts = { ParticleBurst(0, 4) }
    UITools.SimulateWithParams(ps, 1, true, true, true)
    eq(ps.particleCount, 4, "bursts still fire after the delay")
    UITools.SetEmissionEnabled(nil, true)  -- a nil system is ignored
    SceneObject.DestroyImmediate(o)
end)

test("a system plays on awake at its first frame", function()
    local o = SceneObject("auto")
    local ps = o:AddComponent("ParticleSystem")
    truthy(ps.playOnAwake)
    truthy(ps.isStopped, "not before its start call")
    SceneObject.DestroyImmediate(o)
end)

Host.Quit(H.finish() and 0 or 1)
