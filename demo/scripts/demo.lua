-- reelkit demo: builds a three-reel machine in the scene and plays a few spins.
-- Run it with `make demo`; it ends by calling Host.Quit(0).
local symbols = { "Cherry", "Bell", "Bar", "Seven", "Lemon" }
local payouts = { Cherry = 2, Bell = 5, Bar = 10, Seven = 50, Lemon = 1 }

print(string.format("reelkit demo on %dx%d, package %s", Screen.width, Screen.height,
    Host.packageDataPath))

local machine = SceneObject("SlotMachine")
local reels = {}
for i = 1, 3 do
    local reel = SceneObject("Reel" .. i)
    reel.transform:SetParent(machine.transform)
    reel.transform.localPosition = Vector3((i - 2) * 200, 0, 0)
    reels[i] = reel
end
print("machine built: " .. machine.transform.childCount .. " reels at x = " ..
    reels[1].transform.position.x .. ", " .. reels[2].transform.position.x .. ", " ..
    reels[3].transform.position.x)

-- A deterministic generator so every run shows the same spins.
local seed = 20261223
local function nextSymbol()
    seed = (seed * 1103515245 + 12345) % 2147483648
    return symbols[seed % #symbols + 1]
end

local coins = Prefs.GetInt("demo.coins", 100)
local bet = 5
for spin = 1, 5 do
    coins = coins - bet
    local line = {}
    for i, reel in ipairs(reels) do
        line[i] = nextSymbol()
        -- each reel turns to show its symbol
        reel.transform.localEulerAngles = Vector3((seed % 360), 0, 0)
    end
    local win = 0
    if line[1] == line[2] and line[2] == line[3] then
        win = bet * payouts[line[1]]
    elseif line[1] == line[2] or line[2] == line[3] then
        win = bet
    end
    coins = coins + win
    print(string.format("spin %d: %-7s %-7s %-7s  win %3d  coins %d", spin, line[1], line[2],
        line[3], win, coins))
end

Prefs.SetInt("demo.coins", coins)
Prefs.Save()
print("coins kept in " .. Host.writableDataPath .. "/prefs.json for the next run")
Host.Quit(0)
