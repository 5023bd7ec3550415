-- TweenEX from a script: MachineID, the machine shortcuts, and pause / resume by that id only.
-- Frames are 0.02 s apart.
local H = require("harness")
local eq, near, truthy = H.eq, H.near, H.truthy

local s = {}

H.runSteps({
    function()
        eq(TweenEX.MachineID, 10000)
        s.reel = H.uiObject("reel")
        s.tagged = TweenEX.DOMachineAnchorPosY(s.reel.transform, -100, 0.1):SetEase(Ease.Linear)
        s.free = SceneObject("free")
        Tweens.DOLocalMoveX(s.free.transform, 10, 0.1):SetEase(Ease.Linear)

        s.value = 0
        s.byGetter = TweenEX.CreateMachineTweenTo(function() return s.value end,
            function(v) s.value = v end, 1, 0.1):SetEase(Ease.Linear)
        s.seq = TweenEX.CreateMachineSequence()
        eq(s.seq.id, 10000)

        TweenEX.MachineID = "bonus"
        s.coin = H.uiObject("coin")
        s.jump = TweenEX.DOMachineJumpAnchorPos(s.coin.transform, Vector2(40, 0), 30, 1, 0.08)
        eq(s.jump.id, "bonus", "later tweens carry the new id")
        eq(s.tagged.id, 10000, "earlier ones keep theirs")
        TweenEX.MachineID = 10000
    end,
    function()
        near(s.reel.transform.anchoredPosition.y, -20, 1e-3)
        TweenEX.TweenMachinePause()
        eq(s.tagged:IsPlaying(), false)
        eq(s.jump:IsPlaying(), true, "another id is not paused")
    end,
    function()
        near(s.reel.transform.anchoredPosition.y, -20, 1e-3, "paused")
        near(s.value, 0.2, 1e-4, "paused too")
        near(s.free.transform.localPosition.x, 4, 1e-3, "untagged tweens run on")
        near(s.coin.transform.anchoredPosition.y, 30, 1e-3, "the jump's top at half time")
        TweenEX.TweenMachineResume()
    end,
    function()
        near(s.reel.transform.anchoredPosition.y, -40, 1e-3, "going on")
    end,
})
