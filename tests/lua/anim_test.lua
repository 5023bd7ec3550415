-- Curves, clips, the clip player, frame animations, AnimationUtils and AnimCurves as scripts
-- see them. The runner's clock moves 0.02 s a frame.
local H = require("harness")
local test, eq, near, truthy, raises = H.test, H.eq, H.near, H.truthy, H.raises

test("curves evaluate, keep their keys sorted and wrap", function()
    local c = AnimationCurve({Keyframe(0, 0), Keyframe(1, 1)})
    near(c:Evaluate(0.25), 0.15625, 1e-6, "flat tangents ease")
    eq(c:AddKey(0.5, 2), 1)
    eq(c:AddKey(0.5, 3), -1, "a key already sits there")
    eq(c.length, 3)
    eq(c.keys[1].value, 2)
    local line = AnimationCurve.Linear(0, 0, 2, 4)
    line.postWrapMode = WrapMode.PingPong
    near(line:Evaluate(3), 2, 1e-6)
    eq(line.postWrapMode, WrapMode.PingPong)
    local k = Keyframe(1, 2, 0.5, 0.5)
    k.weightedMode = WeightedMode.Both
    eq(k.weightedMode, 3)
    raises(function() line.preWrapMode = 3 end, "is not a WrapMode")
    eq(AnimationCurve():Evaluate(5), 0, "no keys")
end)

test("clip misuse is a clear error", function()
    local clip = AnimationClip()
    raises(function() clip:SetCurve("", "position.w", AnimationCurve.Linear(0, 0, 1, 1)) end,
        "unknown property 'position.w'")
    raises(function() clip:AddEvent(AnimationEvent(0.1, "")) end, "function name")
    local o = SceneObject("p")
    local anim = o:AddComponent("Animation")
    raises(function() anim:AddClip(nil, "x") end, "clip")
    eq(anim:Play("none"), false)
    SceneObject.DestroyImmediate(o)
end)

-- Frame-driven parts: a clip that moves and calls back, a sprite flip-book and an atlas one.
local mover, anim, handlers, seen
local flip, flipFinishes, atlasAnim, utils, utilsSeen

local function sprites()
    local tex = H.solidTexture(48, 16, 0xff8000ff)
    local list = {}
    for i = 0, 2 do
        local s = Sprite.Create(tex, Rect(i * 16, 0, 16, 16), Vector2(0.5, 0.5))
        s.name = string.char(65 + i)
        list[#list + 1] = s
    end
    return list
end

H.runSteps({
    function()
        mover = SceneObject("mover")
        seen = {}
        handlers = {}
        function handlers:OnHalf(e) seen[#seen + 1] = e.stringParameter end
        mover:AddComponent("ScriptBehaviour").table = handlers
        utils = mover:AddComponent("AnimationUtils")
        utilsSeen = {}
        utils:AddEventCallback(function(s) utilsSeen[#utilsSeen + 1] = s end)
        local clip = AnimationClip()
        clip.wrapMode = WrapMode.Loop
        clip:SetCurve("", "localPosition.x", AnimationCurve.Linear(0, 0, 0.4, 40))
        clip:AddEvent(AnimationEvent(0.2, "OnHalf", "half"))
        clip:AddEvent(AnimationEvent(0.3, "EventFunc", "late"))
        anim = mover:AddComponent("Animation")
        anim:AddClip(clip, "slide")
        truthy(anim:Play("slide"))
        truthy(anim:IsPlaying("slide"))
        local s = anim:GetState("slide")
        eq(s.name, "slide")
        near(s.length, 0.4, 1e-6)

        local list = sprites()
        local o = H.uiObject("flip")
        o:AddComponent("Image")
        flip = o:AddComponent("UIFrameSpriteAnimation")
        flip.Frames = list
        flip.Framerate = 20
        flip.Loop = false
        flipFinishes = 0
        flip:FinishEvent("+", function() flipFinishes = flipFinishes + 1 end)
        raises(function() flip:FinishEvent("*", function() end) end, "neither")

        local holder = H.uiObject("atlas"):AddComponent("UGUIAtlas")
        holder.AllSprites = list
        local a = H.uiObject("sparkle")
        a:AddComponent("Image")
        atlasAnim = a:AddComponent("UIFrameAtlasAnimation")
        atlasAnim.UIAtlas = holder
        atlasAnim.Frames = {"A", "B", "C"}
        atlasAnim.curve = AnimationCurve.Constant(0, 1, 2)
        eq(atlasAnim.Framerate, 20)
        eq(atlasAnim.Loop, true)
        eq(atlasAnim.IgnoreTimeScale, true)
    end,
    function()
        -- 0.3 s in: the one-shot flip-book showed B, C, then ended on C and disabled itself;
        -- the sparkle at double speed kept looping.
        eq(flip.CurrentFrameIndex, 2)
        eq(flip.sceneObject:GetComponent("Image").sprite.name, "C")
        eq(flip.enabled, false, "a one-shot run disables itself")
        eq(flipFinishes, 1)
        truthy(atlasAnim.enabled)
        flip:Play()
        eq(flip.CurrentFrameIndex, 1, "a finished run starts again")
    end,
}, {
    gap = 15,  -- 0.3 s between steps
    finish = function()
        -- 0.32 s in: the clip passed 0.2 and 0.3 once.
        near(mover.transform.localPosition.x, 32, 1.0)
        eq(table.concat(seen, ","), "half")
        eq(table.concat(utilsSeen, ","), "late")
        anim:Stop()
        eq(anim.isPlaying, false)
        local curves = SceneObject("curves"):AddComponent("AnimCurves")
        curves.animCurveTwo = AnimationCurve.Linear(0, 1, 1, 3)
        eq(curves.animCurveTwo:Evaluate(0.5), 2)
        Host.Quit(H.finish() and 0 or 1)
    end,
    finishDelay = 1,
})
