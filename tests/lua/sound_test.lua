-- Sound as scripts see it: the manager's instance and ids, clips decoded from Lua strings, end
-- callbacks, muting, mixer groups and a player of the script's own. Checks that need frames run
-- as steps, driven by the stepped-routine host (frames of 0.02 s).
local H = require("harness")
local test, eq, near, truthy, raises = H.test, H.eq, H.near, H.truthy, H.raises

local sm = SoundManager.Instance
local clip = AudioClip.Create("beep", 1600, 1, 16000) -- 0.1 s

-- A 16-bit mono WAV of `frames` frames at 8 kHz, built in the script.
local function wav(frames)
    local data = string.rep("\0\0", frames)
    local fmt = string.pack("<I2I2I4I4I2I2", 1, 1, 8000, 16000, 2, 16)
    local body = "WAVE" .. "fmt " .. string.pack("<I4", #fmt) .. fmt
        .. "data" .. string.pack("<I4", #data) .. data
    return "RIFF" .. string.pack("<I4", #body) .. body
end

test("the instance lives on SoundRoot and ids are shared by music and effects", function()
    truthy(sm ~= nil)
    eq(SoundManager.Instance, sm, "one instance")
    local root = SceneObject.Find("SoundRoot")
    truthy(root ~= nil, "SoundRoot exists")
    eq(sm.sceneObject, root)
    truthy(root:GetComponent("AudioListener") ~= nil, "with a listener")
    eq(sm._bgm.sceneObject.name, "SoundPlayer")
    eq(sm:PlaySound(clip, 1, false, 0, nil, -1), 1)
    eq(sm:PlaySound(clip, 1, false, 0, nil, -1), 2)
    eq(sm:PlayBGM(clip, 1, true, 0, nil, -1), 3)
    local reserved = sm:PreGetSoundID()
    eq(sm:PlayBGM2(clip, 1, true, 0, nil, reserved), reserved)
    sm:StopAllSound()
    eq(sm:IsBGMPlaying(-1), false)
end)

test("clips decode from Lua strings and bad bytes are script errors", function()
    local c = AudioClip.Decode("tone", wav(2000))
    near(c.length, 0.25)
    eq(c.samples, 2000)
    eq(c.frequency, 8000)
    eq(c.channels, 1)
    eq(c.name, "tone")
    raises(function() AudioClip.Decode("bad", "not audio at all") end, "not a WAV or Ogg Vorbis file")
    raises(function() AudioClip.Create("bad", 10, 0, 8000) end, "channels")
end)

test("wrong arguments name the member", function()
    raises(function() sm:PlaySound(clip, 1, false) end, "PlaySound")
    raises(function() sm:PlaySound("clip", 1, false, 0, nil, -1) end, "PlaySound")
end)

local ended = {}
local looped = 0
local mutedId, fxId, loopId
local own
local steps = {
    function()
        fxId = sm:PlaySound(clip, 0.5, false, 0, function() ended[#ended + 1] = "fx" end, -1)
        eq(sm:IsPlaying(fxId), true)
        near(sm:GetSoundVolume(fxId), 0.5)
        loopId = sm:PlaySoundByMixer(clip, 1, true, 0, function() looped = looped + 1 end, -1,
            AudioMixerGroup("Sfx"))
        sm:MuteAll(true, false)
        eq(sm.isMuteSound, true)
        mutedId = sm:PlaySound(clip, 1, false, 0, function() ended[#ended + 1] = "muted" end, -1)
        eq(sm:IsPlaying(mutedId), false, "a muted effect is not started")
        sm:MuteAll(false, false)
        -- No clip: the callback still runs, once, after the delay.
        sm:PlaySound(nil, 1, true, 0.1, function() ended[#ended + 1] = "noclip" end, -1)

        own = SceneObject("MyPlayer"):AddComponent("AudioPlayer")
        own.clip = clip
        own.loop = true
        own.volume = 0.25
        own:Play()
        eq(own.isPlaying, true)
    end,
    function()
        -- 20 frames later: 0.4 s of real time.
        table.sort(ended)
        eq(table.concat(ended, ","), "fx,muted,noclip", "every effect ended and called back once")
        eq(sm:IsPlaying(fxId), false)
        truthy(looped >= 3, "the looping effect called back every turn")
        eq(sm:IsPlaying(loopId), true)
        sm:StopSound(loopId)
        eq(sm:IsPlaying(loopId), false)
        eq(own.isPlaying, true, "a looping player keeps playing")
        near(own.volume, 0.25)
        own:Pause()
        eq(own.isPlaying, false)
        own:UnPause()
        own:Stop()
        eq(own.time, 0)
        sm:TweenVolumeBGM(0, 1, 0.1, function() ended[#ended + 1] = "faded" end)
    end,
    function()
        eq(ended[#ended], "faded")
        truthy(sm:GetCurrentBGMVolume() >= 1 - 1e-6)
    end,
}

H.runSteps(steps, { gap = 20 })
