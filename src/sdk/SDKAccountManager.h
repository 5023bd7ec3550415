#pragma once
// Sign-in, binding, logout and the queries around them, for the scripts. Each request kind keeps
// one callback (a newer request replaces it) that its answer takes and empties.
#include <optional>
#include <string>
#include <vector>

#include "core/ComponentSingleton.h"
#include "engine/sdk/QSAccount.h"
#include "script/Callback.h"

namespace rk {

// The bind-info callback: the joined texts, or nil when the SDK failed.
using OnCallBackBindInfo = script::Callback<void(std::optional<std::string>)>;

// Texts of the SDK's objects for the scripts.
struct ExtSDK {
    static std::string ToString(const engine::QSSocialAccountInfo& info) {
        return info.ToJsonString();
    }
};

class SDKAccountManager : public ComponentSingleton<SDKAccountManager>,
                          public engine::QSAccountDelegate {
public:
    RK_COMPONENT_NOCOPY(SDKAccountManager)

    static constexpr const char* kBindInfoSplit = "<json_split>";

    bool IsUserLoggedIn() const;
    bool IsSigninAppleAvailable() const;
    void OnLoginWithSDKUI(script::OnCallBackBoolString callBack);
    void OnLogin(script::OnCallBackBoolString callBack);
    void OnLoginWithType(int type, script::OnCallBackBoolString callBack);
    void OnBindOrLogin(int type, script::OnCallBackBoolString callBack);
    void OnBindAccount(int type, script::OnCallBackBoolString callBack);
    void OnLogout(script::OnCallBack callBack);
    // The current session's JSON text; absent when no one is signed in.
    std::optional<std::string> GetUserSession() const;
    void GetBindInfo(OnCallBackBindInfo callBack);
    void OnCreateNewExpressAccount();
    void OnUserInfoUpdate(const std::string& serverId, const std::string& userId,
                          const std::string& userName, const std::string& userLevel,
                          const std::string& userVipLevel, bool isPaidUser);
    void StartGameServer();
    void EndGameServer();
    void Dispose();

    // The SDK's answers.
    void OnLoginSuccess(const engine::QSSession& session) override;
    void OnLoginError(const engine::QSError& error) override;
    void OnBindOrLoginSuccess(bool isBind, const engine::QSSession& session) override;
    void OnBindOrLoginError(const engine::QSError& error) override;
    void OnBindAccountSuccess(const engine::QSSession& session) override;
    void OnBindAccountError(const engine::QSError& error) override;
    void OnLogout() override;
    void OnGetBindInfoSuccess(const std::string& uid,
                              const std::vector<engine::QSSocialAccountInfo>& socialDetail,
                              const std::string& email) override;
    void OnGetBindInfoError(const engine::QSError& error) override;
    void OnCloseUserCenter() override;

    script::OnCallBackBoolString OnLoginCallBack;  // shared by all login kinds
    script::OnCallBackBoolString OnBindCallBack;
    OnCallBackBindInfo OnGetBindInfoCallBack;
    script::OnCallBack OnLogoutCallBack;

protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace rk
