-- Tweens from a script: shortcuts, generic tweens, chained settings, sequences, control by id and
-- by target, guarded callbacks and the machine tweens of TweenEX. Frames are 0.02 s apart; a
-- tween made in one step has moved one frame by the next step.
local H = require("harness")
local test, eq, near, truthy, raises = H.test, H.eq, H.near, H.truthy, H.raises

test("the enumerations are tables of integers", function()
    eq(Ease.Linear, 0)
    eq(Ease.OutQuad, 5)
    eq(Ease.InOutBounce, 30)
    eq(LoopType.Yoyo, 1)
    eq(RotateMode.LocalAxisAdd, 3)
    eq(TweenEX.MachineID, 10000)
end)

test("bad arguments are clear script errors", function()
    raises(function() Tweens.To(nil, nil, 1, 1) end, "getter and a setter")
    raises(function() Tweens.DOScale(SceneObject("e").transform, 1, 1):SetEase(99) end, "Ease 99")
    raises(function() Tweens.Kill({}) end, "Tweens.Kill")
end)

local s = {}

H.runSteps({
    function()
        s.scaled = SceneObject("scaled")
        s.completes = 0
        s.scale = Tweens.DOScale(s.scaled.transform, 0.5, 0.1):SetEase(Ease.Linear)
            :OnComplete(function() s.completes = s.completes + 1 end)

        s.value = 0
        s.float = Tweens.To(function() return s.value end, function(v) s.value = v end, 10, 0.1)
            :SetEase(Ease.Linear):SetId("f")
        eq(s.float.id, "f")

        s.failing = Tweens.Virtual(0, 1, 0.04, function() error("value callback fails on purpose") end)

        s.mover = SceneObject("mover")
        s.seqCalls = 0
        s.seq = Tweens.Sequence()
            :AppendInterval(0.04)
            :AppendCallback(function() s.seqCalls = s.seqCalls + 1 end)
            :Append(Tweens.DOLocalMoveX(s.mover.transform, 5, 0.04):SetEase(Ease.Linear))
        near(s.seq:Duration(), 0.08, 1e-6)

        s.machine = SceneObject("machine")
        s.machineTween = TweenEX.DOMachineMove(s.machine.transform, Vector3(10, 0, 0), 0.2)
            :SetEase(Ease.Linear)
        eq(s.machineTween.id, 10000)
        TweenEX.TweenMachinePause()

        s.killed = SceneObject("killed")
        Tweens.DOScale(s.killed.transform, Vector3(2, 3, 4), 1)

        s.doomed = SceneObject("doomed")
        s.doomedKills = 0
        s.doomedTween = Tweens.DOLocalMoveY(s.doomed.transform, 9, 1)
            :OnKill(function() s.doomedKills = s.doomedKills + 1 end)

        -- Ids compare by value: 7.0 finds the tween tagged 7.
        Tweens.Virtual(0, 1, 1, function() end):SetId(7)

        -- UI shortcuts in a sequence: a move joined by a resize, a fade inserted half way.
        s.panel = H.uiObject("panel")
        s.image = s.panel:AddComponent("Image")
        s.group = s.panel:AddComponent("CanvasGroup")
        s.uiCalls = 0
        s.uiSeq = Tweens.Sequence()
            :Append(Tweens.DOAnchorPosX(s.panel.transform, 10, 0.04):SetEase(Ease.Linear))
            :Join(Tweens.DOSizeDelta(s.panel.transform, Vector2(50, 50), 0.04):SetEase(Ease.Linear))
            :Insert(0.02, Tweens.DOFade(s.image, 0, 0.02):SetEase(Ease.Linear))
            :InsertCallback(0.02, function() s.uiCalls = s.uiCalls + 1 end)
        Tweens.DOFade(s.group, 0.5, 0.04):SetEase(Ease.Linear)
        Tweens.DOLocalRotate(s.panel.transform, Vector3(0, 0, 90), 0.04, RotateMode.FastBeyond360)
            :SetEase(Ease.Linear)

        s.material = Material(Shader.Find("UI/Default"))
        Tweens.DOFloat(s.material, 4, "_Glow", 0.04):SetEase(Ease.Linear)
        Tweens.DOColor(s.material, Color(0, 0, 0, 1), 0.04):SetEase(Ease.Linear)

        s.point = Vector3(0, 0, 0)
        Tweens.To(function() return s.point end, function(v) s.point = v end, Vector3(2, 4, 6), 0.04)
            :SetEase(Ease.Linear):SetLoops(2, LoopType.Yoyo)
    end,
    function()
        near(s.scaled.transform.localScale.x, 0.9, 1e-5, "one frame of the scale")
        near(s.value, 2, 1e-4, "one frame of the float")
        eq(s.machine.transform.position.x, 0, "paused machine tween")
        eq(Tweens.Pause("f"), 1)
        eq(Tweens.Kill(s.killed.transform, true), 1, "kill by target")
        eq(s.killed.transform.localScale, Vector3(2, 3, 4), "completed on kill")
        eq(Tweens.Kill(7.0), 1, "7.0 equals 7")
        SceneObject.Destroy(s.doomed)
    end,
    function()
        near(s.value, 2, 1e-4, "paused by id")
        near(s.point.z, 6, 1e-4, "a Vector3 through a getter and a setter, at its turn")
        eq(Tweens.Play("f"), 1)
        TweenEX.TweenMachineResume()
        eq(s.doomedTween:IsActive(), false, "a destroyed target ends its tween")
        eq(s.doomedKills, 1)
    end,
    function()
        near(s.value, 4, 1e-4, "playing again")
        eq(s.uiCalls, 1, "the inserted callback ran once")
        near(s.panel.transform.anchoredPosition.x, 10, 1e-4)
        near(s.panel.transform.sizeDelta.y, 50, 1e-4)
        near(s.image.color.a, 0, 1e-4, "faded by the inserted tween")
        near(s.group.alpha, 0.5, 1e-4)
        near(s.panel.transform.localEulerAngles.z, 90, 1e-2)
        near(s.material:GetFloat("_Glow"), 4, 1e-4)
        near(s.material.color.r, 0, 1e-4)
        eq(s.failing:IsActive(), false, "a failing callback does not stop the tween")
    end,
    function()
        eq(s.seqCalls, 1, "the sequence callback ran at 0.04 s")
    end,
    function()
        near(s.mover.transform.localPosition.x, 5, 1e-4, "the sequence moved after its interval")
        eq(s.seq:IsActive(), false)
        eq(s.completes, 1)
        eq(s.scale:IsActive(), false)
        near(s.machine.transform.position.x, 3, 1e-4, "three frames of the machine tween")
        near(s.point.z, 0, 1e-4, "the yoyo came back")
        eq(s.float, s.float, "a handle equals itself")
        truthy(Tweens.IsTweening(s.machine.transform), "machine still moving")
    end,
})
