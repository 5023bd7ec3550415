-- Colliders, bodies, the ray cast, the collider listener and MousePhysicsHit as scripts see them.
local H = require("harness")
local test, eq, near, raises, truthy = H.test, H.eq, H.near, H.raises, H.truthy

test("colliders and bodies are components with their fields", function()
    local o = SceneObject("box")
    local box = o:AddComponent("BoxCollider2D")
    eq(box.isTrigger, false)
    box.isTrigger = true
    box.size = Vector2(2, 3)
    box.offset = Vector2(0.5, 0)
    eq(box.size.y, 3)
    eq(box.offset.x, 0.5)
    eq(box.attachedRigidbody, nil)
    local body = o:AddComponent("Rigidbody2D")
    body.isKinematic = true
    eq(box.attachedRigidbody, body)
    eq(o:GetComponent("BoxCollider2D"), box)
    local sphere = SceneObject("ball"):AddComponent("SphereCollider")
    sphere.radius = 2
    sphere.center = Vector3(0, 1, 0)
    eq(sphere.radius, 2)
    eq(sphere.center.y, 1)
    truthy(sphere.enabled)
    SceneObject.DestroyImmediate(o)
    SceneObject.DestroyImmediate(sphere.sceneObject)
end)

test("the ray cast returns the nearest hit, or nil", function()
    local near_ = SceneObject("near")
    near_.transform.position = Vector3(0, 0, 5)
    near_:AddComponent("BoxCollider")
    local far = SceneObject("far")
    far.transform.position = Vector3(0, 0, 9)
    far:AddComponent("SphereCollider")
    local hit = Physics.Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1))
    eq(hit.sceneObject, near_)
    eq(hit.transform, near_.transform)
    near(hit.distance, 4.5)
    near(hit.point.z, 4.5)
    near(hit.normal.z, -1)
    eq(hit.collider, near_:GetComponent("BoxCollider"))
    eq(Physics.Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 4), nil, "beyond max distance")
    near_.layer = 9
    eq(Physics.Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 100, 1 << 9).sceneObject, near_)
    eq(Physics.Raycast(Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)), 100, 1).sceneObject, far)
    eq(Physics.DefaultRaycastLayers & (1 << 2), 0)
    SceneObject.DestroyImmediate(near_)
    SceneObject.DestroyImmediate(far)
end)

test("layer matrices", function()
    Physics2D.IgnoreLayerCollision(8, 9)
    eq(Physics2D.GetIgnoreLayerCollision(9, 8), true)
    eq(Physics.GetIgnoreLayerCollision(9, 8), false)
    Physics2D.IgnoreLayerCollision(8, 9, false)
    eq(Physics2D.GetIgnoreLayerCollision(9, 8), false)
    raises(function() Physics.IgnoreLayerCollision(8, 40) end, "layer 40")
end)

test("MousePhysicsHit casts through the pointer", function()
    local cam = SceneObject("cam"):AddComponent("Camera")
    local hit = CommonUtils.MousePhysicsHit(cam)
    eq(hit.collider, nil, "an empty scene")
    raises(function() CommonUtils.MousePhysicsHit(nil) end, "camera")
    SceneObject.DestroyImmediate(cam.sceneObject)
end)

-- Contacts over fixed steps: the listener hears enter, stay and exit with the other object.
local heard = {}
local self_ = SceneObject("self")
local trigger = self_:AddComponent("CircleCollider2D")
trigger.isTrigger = true
self_:AddComponent("Rigidbody2D").isKinematic = true
local listener = self_:AddComponent("UIColliderTriggerListener")
local function note(kind) return function(other) heard[#heard + 1] = kind .. ":" .. other.name end end
listener.onTriggerEnter = note("enter")
listener.onTriggerStay = function(other) heard.stays = (heard.stays or 0) + 1 end
listener.onTriggerExit = note("exit")
listener.onCollisionEnter = function() error("no collision here") end
local coin = SceneObject("coin")
coin:AddComponent("BoxCollider2D")

H.runSteps({
    function()
        eq(heard[1], "enter:coin")
        truthy(heard.stays == nil or heard.stays >= 0)
    end,
    function()
        truthy((heard.stays or 0) >= 1, "stays every fixed step")
        coin.transform.position = Vector3(10, 0, 0)
    end,
    function()
        eq(heard[2], "exit:coin")
        eq(#heard, 2)
        -- A failing callback is logged and does not stop the next one.
        listener.onTriggerEnter = function() error("broken callback") end
        coin.transform.position = Vector3(0, 0, 0)
    end,
    function()
        listener.onTriggerEnter = note("enter")
        SceneObject.Destroy(coin)
    end,
    function()
        eq(heard[3], "exit:coin", "destroying the other side ends the contact")
        listener:Dispose()
        eq(listener.onTriggerExit, nil)
    end,
}, { gap = 4 })
