-- Packs a few images into a dynamic and a packing atlas, then quits: the runner writes the pages.
local function solid(w, h, rgba)
    local t = Texture(w, h)
    for y = 0, h - 1 do
        for x = 0, w - 1 do t:SetPixel(x, y, rgba) end
    end
    return t
end
local dynamic = DynamicAtlasManager.Instance:GetDynamicAtlas(DynamicAtlasGroup.Size_256)
local packing = DynamicAtlasManager.Instance:GetPackingAtlas(DynamicAtlasGroup.Size_512)
for i = 1, 6 do
    dynamic:SetTexture("d" .. i, solid(10 * i, 12, 0xff2040ff), nil)
    packing:SetTexture("p" .. i, solid(12, 10 * i, 0x20ff40ff), nil)
end
Host.Quit(0)
