-- The first package: what runs before the game. It shows the login step, which signs in through
-- the platform SDK (on a desktop the SDK answers from sdk-scenario.json), then starts the game.
GameStartMain = {}

function GameStartMain.StartGameMain()
    print("demo: login view shown, signing in")
    SDKManager.Instance:OnInstall(function(ok, config)
        if not ok then
            print("demo: the SDK refused to install, code " .. config)
            Host.Quit(3)
            return
        end
        print("demo: signed in, SDK config " .. config)
        AppLaunch.Instance:StartGame()
    end)
end

print("demo: first package loaded")
