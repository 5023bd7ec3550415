-- The renderer as scripts see it: materials by shader name with property ids, render textures
-- and the atlas blit into _DrawRect, region copies, immediate quads, sprites and cameras.
local H = require("harness")
local test, eq, near, truthy, raises = H.test, H.eq, H.near, H.truthy, H.raises

local solid = H.solidTexture

test("materials find their shader by name and keep typed properties", function()
    local shader = Shader.Find("UI/Default")
    truthy(shader ~= nil)
    eq(shader.name, "UI/Default")
    eq(Shader.Find("No/Such"), nil)
    local m = Material(shader)
    local id = Shader.PropertyToID("_Amount")
    eq(Shader.PropertyToID("_Amount"), id)
    m:SetFloat(id, 0.5)
    near(m:GetFloat("_Amount"), 0.5)
    m:SetInt("_Count", 3)
    eq(m:GetInt("_Count"), 3)
    m:SetVector("_V", Vector4(1, 2, 3, 4))
    eq(m:GetVector("_V"), Vector4(1, 2, 3, 4))
    eq(m.color, Color.white, "the shader's default")
    truthy(m:HasProperty("_Color"))
    eq(m:HasProperty("_DrawRect"), false)
    m:EnableKeyword("GRAY")
    m.name = "mine"
    local copy = Material(m)
    eq(copy.name, "mine")
    truthy(copy:IsKeywordEnabled("GRAY"))
    eq(copy.shaderKeywords.Count, 1)
    raises(function() Material(nil) end, "Material")
end)

test("an atlas blit draws into _DrawRect and leaves the rest of the page", function()
    local page = RenderTexture(8, 8, 0, RenderTextureFormat.ARGB32)
    truthy(page:Create())
    local blit = Material(Shader.Find("Magic/DynamicAtlas/GraphicBlit"))
    local img = solid(2, 2, 0xff0000ff)
    blit:SetVector(Shader.PropertyToID("_DrawRect"), Vector4(2 / 8, 0, 4 / 8, 2 / 8))
    Graphics.Blit(img, page, blit)
    -- GetPixel counts stored rows from the top: bottom-up row 0 is stored row 7.
    eq(page:GetPixel(2, 7), 0xff0000ff)
    eq(page:GetPixel(3, 6), 0xff0000ff)
    eq(page:GetPixel(1, 7), 0)
    eq(page:GetPixel(2, 5), 0)
    local back = page:ReadPixels()
    eq(back:GetPixel(2, 7), 0xff0000ff)
end)

test("region copies and immediate quads land where blits do", function()
    local img = solid(2, 2, 0x00ff00ff)
    local dst = Texture(4, 4)
    Graphics.CopyTexture(img, 0, 0, 2, 2, dst, 1, 2)
    eq(dst:GetPixel(1, 0), 0x00ff00ff)
    eq(dst:GetPixel(2, 1), 0x00ff00ff)
    eq(dst:GetPixel(1, 2), 0)

    local page = RenderTexture(4, 4)
    local mat = Material(Shader.Find("DynamicAtlas/GraphicBlit"))
    mat:SetTexture("_MainTex", img)
    RenderTexture.active = page
    GL.PushMatrix()
    GL.LoadOrtho()
    truthy(mat:SetPass(0))
    GL.Begin(GL.QUADS)
    GL.TexCoord2(0, 0) GL.Vertex3(0.25, 0.5, 0.1)
    GL.TexCoord2(1, 0) GL.Vertex3(0.75, 0.5, 0.1)
    GL.TexCoord2(1, 1) GL.Vertex3(0.75, 1.0, 0.1)
    GL.TexCoord2(0, 1) GL.Vertex3(0.25, 1.0, 0.1)
    GL.End()
    GL.PopMatrix()
    RenderTexture.active = nil
    for y = 0, 3 do
        for x = 0, 3 do eq(page:GetPixel(x, y), dst:GetPixel(x, y), "pixel " .. x .. "," .. y) end
    end
end)

test("sprites cover a rectangle of their texture", function()
    local tex = Texture(64, 32)
    tex.filterMode = FilterMode.Point
    eq(tex.filterMode, FilterMode.Point)
    local s = Sprite.Create(tex, Rect(0, 0, 64, 32), Vector2(0.5, 0.5))
    eq(s.texture, tex)
    eq(s.pivot, Vector2(32, 16))
    eq(s.outerUV, Vector4(0, 0, 1, 1))
    eq(Sprite.Create(tex, Rect(40, 0, 64, 32), Vector2(0, 0)), nil)
end)

test("cameras convert between world, viewport and screen", function()
    local o = SceneObject("Cam")
    local cam = o:AddComponent("Camera")
    cam.orthographic = true
    cam.orthographicSize = 5
    cam.isMain = true
    eq(Camera.main, cam)
    truthy(Camera.allCamerasCount >= 1)
    local p = cam:WorldToScreenPoint(Vector3(0, 0, 10))
    near(p.x, Screen.width / 2)
    near(p.y, Screen.height / 2)
    near(p.z, 10)
    local w = cam:ScreenToWorldPoint(Vector3(0, Screen.height, 10))
    near(w.y, 5)
    local ray = cam:ScreenPointToRay(Vector3(Screen.width / 2, Screen.height / 2, 0))
    near(ray.direction.z, 1)
    SceneObject.Destroy(o)
end)

Host.Quit(H.finish() and 0 or 1)
