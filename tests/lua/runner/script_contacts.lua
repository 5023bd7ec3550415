-- A ScriptBehaviour's table hears its object's contacts by function name: triggers and
-- collisions, 2-D and 3-D, over fixed steps. A failing handler is logged under
-- "ScriptBehaviour.<name>" (the runner test checks the log) and the other handlers still run.
local H = require("harness")
local eq, truthy = H.eq, H.truthy

-- Both sides of a contact hear it, in no set order: what was heard is a set.
local heard, count = {}, 0
local function note(what)
    heard[what] = (heard[what] or 0) + 1
    count = count + 1
end

-- A 2-D trigger whose table is class-style: the handlers are inherited through __index.
local Slot = {}
Slot.__index = Slot
function Slot:OnTriggerEnter2D(other) note(self.tag .. " enter " .. other.sceneObject.name) end
function Slot:OnTriggerStay2D(other) self.stays = self.stays + 1 end
function Slot:OnTriggerExit2D(other) note(self.tag .. " exit " .. other.sceneObject.name) end
local slotTable = setmetatable({ tag = "slot", stays = 0 }, Slot)

local slot = SceneObject("slot")
local trigger = slot:AddComponent("CircleCollider2D")
trigger.isTrigger = true
slot:AddComponent("Rigidbody2D").isKinematic = true
local slotBehaviour = slot:AddComponent("ScriptBehaviour")
slotBehaviour.table = slotTable
eq(slotBehaviour.table, slotTable)

-- The coin's enter handler fails; its exit handler and the slot's handlers still run.
local coin = SceneObject("coin")
local coinBox = coin:AddComponent("BoxCollider2D")
local coinTable = {}
function coinTable:OnTriggerEnter2D(other) error("coin handler broke") end
function coinTable:OnTriggerExit2D(other) note("coin exit " .. other.sceneObject.name) end
coin:AddComponent("ScriptBehaviour").table = coinTable

-- A 2-D collision, far from the trigger: a moving body against a fixed box.
local ball = SceneObject("ball")
ball.transform.position = Vector3(100, 0, 0)
ball:AddComponent("CircleCollider2D")
ball:AddComponent("Rigidbody2D")
local ballCollisions = {}
ball:AddComponent("ScriptBehaviour").table = {
    OnCollisionEnter2D = function(self, c) ballCollisions[#ballCollisions + 1] = c end,
}
local wall = SceneObject("wall")
wall.transform.position = Vector3(100.5, 0, 0)
local wallBox = wall:AddComponent("BoxCollider2D")

-- 3-D: a trigger sphere and a moving body against a fixed box.
local zone = SceneObject("zone")
zone.transform.position = Vector3(0, 0, 50)
zone:AddComponent("SphereCollider").isTrigger = true
zone:AddComponent("Rigidbody").isKinematic = true
local crate = SceneObject("crate")
crate.transform.position = Vector3(0, 0, 50.5)
crate:AddComponent("BoxCollider")
local crateBody = crate:AddComponent("Rigidbody")
local zoneHeard, crateHeard = {}, {}
zone:AddComponent("ScriptBehaviour").table = {
    OnTriggerEnter = function(self, other) zoneHeard[#zoneHeard + 1] = other end,
}
local crateBox = crate:GetComponent("BoxCollider")
crate:AddComponent("ScriptBehaviour").table = {
    OnTriggerEnter = function(self, other) crateHeard.trigger = other end,
}
local rock = SceneObject("rock")
rock.transform.position = Vector3(0, 0, 51.2)
local rockBox = rock:AddComponent("BoxCollider")
local kept
rock:AddComponent("ScriptBehaviour").table = {
    OnCollisionEnter = function(self, c) crateHeard.collision = c; kept = c end,
}

-- A trigger whose table has no contact functions: its contacts call nothing.
local quiet = SceneObject("quiet")
quiet.transform.position = Vector3(200, 0, 0)
quiet:AddComponent("BoxCollider2D").isTrigger = true
quiet:AddComponent("Rigidbody2D").isKinematic = true
quiet:AddComponent("ScriptBehaviour").table = { OnSomethingElse = function() error("not a contact") end }
local buddy = SceneObject("buddy")
buddy.transform.position = Vector3(200, 0, 0)
buddy:AddComponent("BoxCollider2D")

H.runSteps({
    function()
        eq(heard["slot enter coin"], 1, "the slot hears the coin")
        eq(count, 1, "the coin's failing enter handler noted nothing")
        truthy(ballCollisions[1], "a 2-D collision")
        local c = ballCollisions[1]
        eq(c.collider, wallBox, "the other side's collider")
        eq(c.otherCollider, ball:GetComponent("CircleCollider2D"))
        eq(c.rigidbody, nil, "the wall has no body")
        eq(c.otherRigidbody, ball:GetComponent("Rigidbody2D"))
        eq(c.sceneObject, wall)
        eq(c.transform, wall.transform)
        eq(zoneHeard[1], crateBox, "3-D trigger, the zone's side")
        eq(crateHeard.trigger, zone:GetComponent("SphereCollider"), "3-D trigger, the crate's side")
        eq(crateHeard.collision.collider, crateBox, "3-D collision")
        eq(crateHeard.collision.rigidbody, crateBody)
        eq(crateHeard.collision.otherCollider, rockBox)
        eq(crateHeard.collision.sceneObject, crate)
    end,
    function()
        truthy(slotTable.stays >= 2, "stays every fixed step: " .. slotTable.stays)
        coin.transform.position = Vector3(10, 0, 0)
    end,
    function()
        eq(heard["slot exit coin"], 1)
        eq(heard["coin exit slot"], 1, "the coin's other handler still runs after its failure")
        eq(count, 3)
        -- The next contact still comes to the table whose handler failed before.
        coinTable.OnTriggerEnter2D = function(self, other) note("coin enter " .. other.sceneObject.name) end
        coin.transform.position = Vector3(0, 0, 0)
    end,
    function()
        eq(heard["slot enter coin"], 2)
        eq(heard["coin enter slot"], 1, "the next contact still comes")
        eq(count, 5)
        -- A kept collision holds weak references: a destroyed side reads nil, never stale.
        SceneObject.DestroyImmediate(crate)
        eq(kept.collider, nil)
        eq(kept.sceneObject, nil)
        eq(kept.otherCollider, rockBox)
    end,
}, { gap = 4, onStep = function() H.passed = H.passed + 1 end })
