-- The first package: what runs before the game. It shows the login step: the platform SDK is
-- installed, then the player signs in through the account bridge (on a desktop the SDK answers
-- from sdk-scenario.json), then the game starts.
GameStartMain = {}

local function SignIn()
    SDKAccountManager.Instance:OnLogin(function(ok, session)
        if not ok then
            -- The error's JSON text: code and message, nothing secret.
            print("demo: sign-in failed " .. session)
            Host.Quit(4)
            return
        end
        -- The session text holds the keys of the account: only its id is shown.
        print("demo: signed in as " .. (session:match('"Twid":"([^"]*)"') or "?"))
        AppLaunch.Instance:StartGame()
    end)
end

function GameStartMain.StartGameMain()
    print("demo: login view shown, installing the SDK")
    SDKManager.Instance:OnInstall(function(ok, config)
        if not ok then
            print("demo: the SDK refused to install, code " .. config)
            Host.Quit(3)
            return
        end
        print("demo: SDK installed, config " .. config)
        SignIn()
    end)
end

print("demo: first package loaded")
