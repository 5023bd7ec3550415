-- The main package: the game. Plays a few spins half a second apart on stepped routines, keeps
-- the coins in stored settings and quits.
local Machine = require("AppLogic.Machine")

AppMain = {}

local spins = 5
local bet = 5

function AppMain.Start()
    print(string.format("demo: game started on %dx%d", Screen.width, Screen.height))
    local machine = Machine.new(20261223)
    local coins = Prefs.GetInt("demo.coins", 100)
    local spin = 0
    local function play()
        spin = spin + 1
        coins = coins - bet
        local line, win = machine:spin(bet)
        coins = coins + win
        print(string.format("demo: spin %d: %-7s %-7s %-7s  win %3d  coins %d", spin, line[1],
            line[2], line[3], win, coins))
        if spin < spins then
            CoroutineHelper.Instance:StartWaitForSecond(play, 0.5)
            return
        end
        Prefs.SetInt("demo.coins", coins)
        Prefs.Save()
        print("demo: coins kept in " .. Host.writableDataPath .. "/prefs.json for the next run")
        Host.Quit(0)
    end
    CoroutineHelper.Instance:StartWaitForSecond(play, 0.5)
end

function AppMain.OnApplicationQuit()
    print("demo: quitting")
end
