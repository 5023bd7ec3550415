-- The main package: the game. Shows the machine's screen, loads its paytable and logo from the
-- bundle that reelpack built, plays a few spins half a second apart on stepped routines (the reels
-- show each line; a click on the spin control spins at once), keeps the coins in stored settings
-- and quits.
local Machine = require("AppLogic.Machine")
local MachineScreen = require("AppLogic.MachineScreen")
local WinShine = require("AppLogic.WinShine")
local CoinShower = require("AppLogic.CoinShower")

AppMain = {}

local spins = 5
local bet = 5
local fullPurse = 200
local screen
local shower

-- "Seven 50" lines: symbol and payout per bet unit.
local function parsePaytable(text)
    local payouts = {}
    for symbol, pay in text:gmatch("(%a+)%s+(%d+)") do payouts[symbol] = tonumber(pay) end
    return payouts
end

local function play(payouts)
    local machine = Machine.new(20261223, payouts)
    local coins = Prefs.GetInt("demo.coins", 100)
    if coins < bet * spins then
        -- A fresh purse, so a player who ran out can always watch a full round.
        coins = 100
        print("demo: the purse was nearly empty: it starts again at 100 coins")
    end
    local spin, turn = 0, 0
    screen:SetCoins(coins, fullPurse)
    local spinOnce
    -- The next spin half a second after the last one, whatever started that one.
    local function spinLater()
        local mine = turn
        CoroutineHelper.Instance:StartWaitForSecond(function()
            if turn == mine then spinOnce() end
        end, 0.5)
    end
    spinOnce = function()
        if spin >= spins then return end
        turn = turn + 1
        spin = spin + 1
        coins = coins - bet
        local line, win = machine:spin(bet)
        coins = coins + win
        screen:ShowLine(line)
        screen:SetCoins(coins, fullPurse)
        if win > 0 then
            shower:Play()
            WinShine.Play(screen)
        end
        print(string.format("demo: spin %d: %-7s %-7s %-7s  win %3d  coins %d", spin, line[1],
            line[2], line[3], win, coins))
        if spin < spins then
            spinLater()
            return
        end
        Prefs.SetInt("demo.coins", coins)
        Prefs.Save()
        print("demo: coins kept in " .. Host.writableDataPath .. "/prefs.json for the next run")
        -- A shower still in the air is seen to its peak before the last frame.
        if shower:IsPlaying() then
            CoroutineHelper.Instance:StartWaitForSecond(function() Host.Quit(0) end, 0.6)
        else
            Host.Quit(0)
        end
    end
    screen:OnSpin(spinOnce)
    spinLater()
end

function AppMain.Start()
    print(string.format("demo: game started on %dx%d", Screen.width, Screen.height))
    screen = MachineScreen.new(Machine.symbols)
    shower = CoinShower.new(screen.root, 640, 110)
    local loader = AssetLoadController.Instance
    local path = Host.packageDataPath .. "/bundles/game.bundle"
    loader:OnABAssetCallBackAction(function(assetPath, asset)
        if assetPath == "ui/logo" then
            print(string.format("demo: logo %s is %dx%d", asset.name, asset.width, asset.height))
            return
        end
        print("demo: paytable from the bundle: " .. asset.text:gsub("\n", ", "))
        play(parsePaytable(asset.text))
    end)
    loader:LoadAssetBundleAsyncWithCallBack(path, function(bundlePath, bundle)
        if not bundle then
            print("demo: no bundle at " .. bundlePath .. ", playing with the built-in paytable")
            play(nil)
            return
        end
        print(string.format("demo: bundle %s opened with %d assets", bundle.name,
            bundle:GetAllAssetNames().Count))
        loader:LoadAssetAsync(bundle, "ui/logo.png", "ui/logo")
        loader:LoadAssetAsync(bundle, "paytable", "texts/paytable")
    end)
end

function AppMain.OnApplicationQuit()
    print("demo: quitting")
end
