-- The machine's screen, built from the UI toolkit on one screen-overlay canvas: a title bar
-- (block letters drawn into a texture), a cabinet of nine-sliced frames,
-- three reel windows whose symbols come from a packing atlas, a coin gauge and the spin control.
-- Every picture is painted here, pixel by pixel, so the game ships no image for it.
local MachineScreen = {}
MachineScreen.__index = MachineScreen

-- ---- painting textures ----

local function rgba(r, g, b, a)
    local function byte(v) return math.floor(math.max(0, math.min(1, v)) * 255 + 0.5) end
    return (byte(r) << 24) | (byte(g) << 16) | (byte(b) << 8) | byte(a or 1)
end

-- A w x h texture from shade(u, v) -> r, g, b, a (or nil for clear), u and v from 0 to 1 with
-- v up; four samples a pixel smooth the edges.
local function paint(w, h, shade)
    local tex = Texture(w, h)
    local offsets = { { 0.25, 0.25 }, { 0.75, 0.25 }, { 0.25, 0.75 }, { 0.75, 0.75 } }
    for py = 0, h - 1 do
        for px = 0, w - 1 do
            local r, g, b, a = 0, 0, 0, 0
            for _, o in ipairs(offsets) do
                local sr, sg, sb, sa = shade((px + o[1]) / w, 1 - (py + o[2]) / h)
                if sr then
                    sa = sa or 1
                    r, g, b, a = r + sr * sa, g + sg * sa, b + sb * sa, a + sa
                end
            end
            if a > 0 then
                tex:SetPixel(px, py, rgba(r / a, g / a, b / a, a / 4))
            else
                tex:SetPixel(px, py, 0)
            end
        end
    end
    tex:Apply()
    return tex
end

local function inCircle(u, v, cx, cy, r) return (u - cx) ^ 2 + (v - cy) ^ 2 <= r * r end
local function inEllipse(u, v, cx, cy, rx, ry) return ((u - cx) / rx) ^ 2 + ((v - cy) / ry) ^ 2 <= 1 end
local function inBox(u, v, x0, y0, x1, y1) return u >= x0 and u <= x1 and v >= y0 and v <= y1 end
-- Within `half` of the segment from (ax, ay) to (bx, by).
local function nearSegment(u, v, ax, ay, bx, by, half)
    local dx, dy = bx - ax, by - ay
    local t = math.max(0, math.min(1, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
    return (u - ax - t * dx) ^ 2 + (v - ay - t * dy) ^ 2 <= half * half
end

-- The five symbols, one shading function each.
local symbolShades = {
    Cherry = function(u, v)
        if inCircle(u, v, 0.30, 0.36, 0.05) or inCircle(u, v, 0.61, 0.31, 0.05) then
            return 1, 0.75, 0.75
        end
        if inCircle(u, v, 0.34, 0.32, 0.18) or inCircle(u, v, 0.66, 0.27, 0.18) then
            return 0.85, 0.05, 0.12
        end
        if inEllipse(u, v, 0.68, 0.84, 0.16, 0.07) then return 0.2, 0.65, 0.15 end
        if nearSegment(u, v, 0.36, 0.48, 0.56, 0.86, 0.025)
            or nearSegment(u, v, 0.66, 0.44, 0.56, 0.86, 0.025) then
            return 0.3, 0.45, 0.1
        end
    end,
    Bell = function(u, v)
        if inCircle(u, v, 0.5, 0.15, 0.08) then return 0.55, 0.35, 0.05 end
        if inEllipse(u, v, 0.5, 0.26, 0.40, 0.07) then return 0.85, 0.6, 0.05 end
        if v >= 0.26 and v <= 0.80 then
            local half = 0.13 + 0.24 * ((0.80 - v) / 0.54) ^ 0.7
            if math.abs(u - 0.5) <= half then
                if u < 0.5 - half * 0.45 and u > 0.5 - half * 0.75 and v > 0.35 then
                    return 1, 0.95, 0.6
                end
                return 0.98, 0.78, 0.1
            end
        end
        if inCircle(u, v, 0.5, 0.84, 0.06) then return 0.85, 0.6, 0.05 end
    end,
    Bar = function(u, v)
        local inner = inBox(u, v, 0.16, 0.40, 0.84, 0.60)
        if inner then return 0.95, 0.95, 0.95 end
        if inBox(u, v, 0.08, 0.30, 0.92, 0.70) then return 0.08, 0.08, 0.1 end
    end,
    Seven = function(u, v)
        local function seven(grow)
            return inBox(u, v, 0.18 - grow, 0.70 - grow, 0.82 + grow, 0.86 + grow)
                or nearSegment(u, v, 0.78, 0.80, 0.42, 0.16, 0.09 + grow)
        end
        if seven(0) then return 0.9, 0.08, 0.1 end
        if seven(0.04) then return 0.45, 0.02, 0.05 end
    end,
    Lemon = function(u, v)
        if inEllipse(u, v, 0.42, 0.58, 0.12, 0.06) then return 1, 1, 0.7 end
        if inEllipse(u, v, 0.5, 0.5, 0.36, 0.27)
            or inCircle(u, v, 0.14, 0.5, 0.05) or inCircle(u, v, 0.86, 0.5, 0.05) then
            return 0.98, 0.88, 0.15
        end
    end,
}

-- Block letters, five columns by seven rows.
local glyphs = {
    R = { "11110", "10001", "10001", "11110", "10100", "10010", "10001" },
    E = { "11111", "10000", "10000", "11110", "10000", "10000", "11111" },
    L = { "10000", "10000", "10000", "10000", "10000", "10000", "11111" },
    K = { "10001", "10010", "10100", "11000", "10100", "10010", "10001" },
    I = { "01110", "00100", "00100", "00100", "00100", "00100", "01110" },
    T = { "11111", "00100", "00100", "00100", "00100", "00100", "00100" },
}

-- The title in gold letters with a dark shadow one pixel down and right.
local function titleTexture(word)
    local w, h = #word * 6 + 1, 9
    local tex = Texture(w, h)
    local function lit(x, y)  -- x, y in letter pixels from the top left, margin excluded
        local letter = math.floor(x / 6) + 1
        local col = x % 6
        if letter > #word or col > 4 or y < 0 or y > 6 or x < 0 then return false end
        return glyphs[word:sub(letter, letter)][y + 1]:sub(col + 1, col + 1) == "1"
    end
    for y = 0, h - 1 do
        for x = 0, w - 1 do
            local c = 0
            if lit(x - 1, y - 1) then
                c = y <= 3 and rgba(1, 0.9, 0.35) or rgba(0.98, 0.7, 0.1)
            elseif lit(x - 2, y - 2) then
                c = rgba(0.25, 0.02, 0.05)
            end
            tex:SetPixel(x, y, c)
        end
    end
    tex.filterMode = FilterMode.Point
    tex:Apply()
    return tex
end

-- A square frame for nine-slicing: `rim` outer pixels of the edge colour, then `bevel` pixels
-- in two steps from light to the edge colour, then the centre colour.
local function frameSprite(size, rim, bevel, edge, light, centre)
    local tex = paint(size, size, function(u, v)
        local d = math.min(u, v, 1 - u, 1 - v) * size
        if d < 1 then return 0.1, 0.05, 0.02 end
        if d < rim then return edge[1], edge[2], edge[3] end
        -- Two flat steps instead of a ramp: flat colours keep the frame's picture small.
        if d < rim + bevel / 2 then return light[1], light[2], light[3] end
        if d < rim + bevel then
            return (light[1] + edge[1]) / 2, (light[2] + edge[2]) / 2, (light[3] + edge[3]) / 2
        end
        return centre[1], centre[2], centre[3], centre[4]
    end)
    local border = rim + bevel + 1
    return Sprite.Create(tex, Rect(0, 0, size, size), Vector2(0.5, 0.5), 100,
        Vector4(border, border, border, border))
end

-- ---- building the screen ----

local function node(name, parent, x, y, w, h)
    local o = SceneObject(name, "RectTransform")
    if parent then o.transform:SetParent(parent.transform, false) end
    local rt = o.transform
    rt.anchorMin = Vector2(0, 0)
    rt.anchorMax = Vector2(0, 0)
    rt.sizeDelta = Vector2(w, h)
    rt.anchoredPosition = Vector2(x, y)
    return o
end

local function image(name, parent, x, y, w, h, color, sprite, kind)
    local o = node(name, parent, x, y, w, h)
    local img = o:AddComponent("Image")
    img.color = color
    if sprite then
        img.sprite = sprite
        img.type = kind or ImageType.Simple
    end
    return img
end

local function raw(name, parent, x, y, w, h, texture, color)
    local o = node(name, parent, x, y, w, h)
    local img = o:AddComponent("RawImage")
    img.texture = texture
    if color then img.color = color end
    return img
end

local W, H = 1280, 720
local reelX = { 380, 640, 900 }
local reelY, rowStep = 360, 98

-- symbols: the names in reel order. The canvas covers the screen (laid out for 1280 x 720).
function MachineScreen.new(symbols)
    local self = setmetatable({ symbols = symbols, cells = {}, uv = {} }, MachineScreen)
    self.root = node("MachineScreen", nil, 0, 0, W, H)
    self.root:AddComponent("Canvas")
    -- Pointer events reach the screen's elements through the event system and this raycaster.
    self.root:AddComponent("GraphicRaycaster")
    if not EventSystem.current then SceneObject("EventSystem"):AddComponent("EventSystem") end
    local root = self.root

    -- The symbols go into a packing atlas: they stay for the whole game.
    local atlas = DynamicAtlasManager.Instance:GetPackingAtlas(DynamicAtlasGroup.Size_512)
    for _, name in ipairs(symbols) do
        atlas:SetTexture("symbols/" .. name, paint(96, 96, symbolShades[name]), function(mat, rect)
            self.page = mat.mainTexture
            self.uv[name] = rect
        end)
    end

    local disc = paint(48, 48, function(u, v)
        if inCircle(u, v, 0.5, 0.5, 0.48) then return 1, 1, 1 end
    end)
    local gold = frameSprite(48, 6, 10, { 0.75, 0.5, 0.08 }, { 1, 0.92, 0.5 }, { 0.32, 0.03, 0.1, 1 })
    local window = frameSprite(32, 3, 5, { 0.2, 0.12, 0.05 }, { 0.55, 0.4, 0.2 },
        { 0.99, 0.96, 0.88, 1 })
    local panel = frameSprite(32, 3, 4, { 0.6, 0.4, 0.08 }, { 0.95, 0.85, 0.45 },
        { 0.1, 0.06, 0.2, 1 })

    image("Background", root, W / 2, H / 2, W, H, Color(0.08, 0.05, 0.2, 1))
    image("Floor", root, W / 2, 70, W, 140, Color(0.12, 0.07, 0.26, 1))

    -- Title bar.
    image("TitleBar", root, W / 2, 668, W, 104, Color(0.55, 0.04, 0.12, 1))
    image("TitleTrim", root, W / 2, 614, W, 6, Color(0.98, 0.75, 0.15, 1))
    image("TitleTrimTop", root, W / 2, 717, W, 6, Color(0.98, 0.75, 0.15, 1))
    raw("Title", root, W / 2, 668, 43 * 8, 9 * 8, titleTexture("REELKIT"))
    local star = paint(40, 40, function(u, v)
        if math.abs(u - 0.5) + math.abs(v - 0.5) <= 0.48 then return 1, 0.85, 0.3 end
    end)
    raw("StarLeft", root, 400, 668, 40, 40, star)
    raw("StarRight", root, 880, 668, 40, 40, star)

    -- The cabinet, its bulbs, and the three reel windows.
    image("Cabinet", root, W / 2, reelY, 900, 410, Color(1, 1, 1, 1), gold, ImageType.Sliced)
    for i = 0, 16 do
        local on = i % 2 == 0 and Color(1, 0.95, 0.6, 1) or Color(1, 0.45, 0.1, 1)
        raw("BulbTop" .. i, root, 210 + i * 53.75, reelY + 196, 12, 12, disc, on)
        raw("BulbBottom" .. i, root, 210 + i * 53.75, reelY - 196, 12, 12, disc, on)
    end
    for r = 1, 3 do
        image("ReelWindow" .. r, root, reelX[r], reelY, 236, 312, Color(1, 1, 1, 1), window,
            ImageType.Sliced)
        self.cells[r] = {}
        for row = -1, 1 do
            local cell = raw("Reel" .. r .. "Symbol" .. (row + 2), root, reelX[r],
                reelY - row * rowStep, 94, 94, self.page)
            self.cells[r][row + 2] = cell
        end
    end
    -- The pay line across the middle row, with a marker at each end.
    image("PayLine", root, W / 2, reelY, 780, 4, Color(0.9, 0.1, 0.15, 0.55))
    image("PayLineLeft", root, 222, reelY, 24, 24, Color(0.9, 0.1, 0.15, 1))
    image("PayLineRight", root, W - 222, reelY, 24, 24, Color(0.9, 0.1, 0.15, 1))

    -- Bet (five coins) and purse (a gauge) panels either side of the spin control.
    image("BetPanel", root, 330, 72, 280, 76, Color(1, 1, 1, 1), panel, ImageType.Sliced)
    for i = 0, 4 do
        raw("BetCoin" .. i, root, 234 + i * 48, 72, 36, 36, disc, Color(0.98, 0.78, 0.15, 1))
    end
    image("PursePanel", root, 950, 72, 280, 76, Color(1, 1, 1, 1), panel, ImageType.Sliced)
    image("PurseTrack", root, 950, 72, 236, 28, Color(0.22, 0.16, 0.35, 1))
    local white = paint(4, 4, function() return 1, 1, 1 end)
    self.purse = image("PurseGauge", root, 950, 72, 236, 28, Color(0.2, 0.8, 0.3, 1),
        Sprite.Create(white, Rect(0, 0, 4, 4), Vector2(0.5, 0.5)), ImageType.Filled)
    self.purse.fillMethod = FillMethod.Horizontal
    self.purse.fillOrigin = 0

    -- The spin control: a ring, its face and a play mark. The ring is a UIButton: it shrinks a
    -- little while held (its face and icon with it), and a short, still tap is the click.
    local ring = image("SpinButton", root, W / 2, 72, 124, 124, Color(0.05, 0.35, 0.1, 1))
    ring.sprite = Sprite.Create(disc, Rect(0, 0, 48, 48), Vector2(0.5, 0.5))
    self.spinButton = ring.sceneObject
    self.spinFace = raw("Face", self.spinButton, 62, 62, 104, 104, disc, Color(0.15, 0.75, 0.25, 1))
    local play = paint(48, 48, function(u, v)
        if u >= 0.28 and u <= 0.82 and math.abs(v - 0.5) <= (0.82 - u) * 0.85 then return 1, 1, 1 end
    end)
    raw("Icon", self.spinButton, 66, 62, 48, 48, play)
    self.spin = self.spinButton:AddComponent("UIButton")
    self.spin.playAnim = true
    self.spin.playPressColor = false

    self:ShowLine({ symbols[1], symbols[2], symbols[3] })
    return self
end

-- Calls onSpin when the spin control is clicked.
function MachineScreen:OnSpin(onSpin)
    self.spin.onClickCallback = function() onSpin() end
end

-- Shows line[r] in the middle row of reel r, with its neighbours on the strip above and below.
function MachineScreen:ShowLine(line)
    local index = {}
    for i, name in ipairs(self.symbols) do index[name] = i end
    local n = #self.symbols
    for r = 1, 3 do
        local at = index[line[r]]
        local strip = { (at - 2) % n + 1, at, at % n + 1 }
        for row = 1, 3 do
            local cell = self.cells[r][row]
            cell.texture = self.page
            cell.uvRect = self.uv[self.symbols[strip[row]]]
        end
    end
end

-- The purse gauge shows coins out of `full`.
function MachineScreen:SetCoins(coins, full)
    self.purse.fillAmount = math.max(0, math.min(1, coins / full))
end

return MachineScreen
