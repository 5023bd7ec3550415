/*
 * Declares the component that stands between the scripts and the SDK's account removal service,
 * acting as the SDK's removal delegate. Five requests each take a script callback, and there is
 * one public callback field for each of them. The SDK's answers come back through the overrides,
 * which also cover the email verification code. The removal status, account type and account
 * details live in private fields that the inline getters read without asking the SDK.
 */
#pragma once
// The account-deletion flow for the scripts: removal status, revoking, the valid social list,
// identity verification and removal. Its callbacks stay stored after use.
#include <optional>
#include <string>
#include <vector>

#include "core/ComponentSingleton.h"
#include "engine/sdk/QSAccount.h"
#include "script/Callback.h"

namespace rk {

class SDKRemoveAccountManager : public ComponentSingleton<SDKRemoveAccountManager>,
                                public engine::QSRemoveAccountDelegate {
public:
    RK_COMPONENT_NOCOPY(SDKRemoveAccountManager)

    std::string GetDelAccountPolicy() const;
    // "fb" for Facebook, "apple" for Apple, the empty text for any other.
    static std::string GetAccountTypeToString(int accountType);
    // Gives the text form of the stored type, so an account that is neither Facebook nor Apple
    // reads as an empty text.
    std::string GetAccountType() const { return GetAccountTypeToString(_accountType); }
    // The enum's numeric value, so scripts can compare it as a plain integer. Before any change it
    // is the value of QSAccountNormal.
    int GetRemoveUserState() const { return static_cast<int>(_accountRemoveGeneralStatus); }
    void SetEmail(const std::string& email);
    void RequestAccountRemovalStatus(script::OnCallBackBoolString callBack);
    void RevokeAccountRemoval(script::OnCallBackBoolString callBack);
    void RequestValidSocialList(script::OnCallBackBoolString callBack);
    void VerifyUserIdentity(script::OnCallBackBoolString callBack);
    void RemoveAccount(script::OnCallBackBoolString callBack);
    // The empty body leaves the five stored callbacks and the removal status as they are.
    void Dispose() {}

    // The SDK's answers.
    void OnRequestAccountRemovalStatusCallback(const std::optional<std::string>& twid,
                                               engine::QSAccountRemoveGeneralStatus general,
                                               int status, const engine::QSError* error) override;
    void OnRevokeAccountRemovalCallback(const std::optional<std::string>& twid,
                                        engine::QSAccountRemoveGeneralStatus general, int status,
                                        const engine::QSError* error) override;
    void OnRequestValidSocialListCallback(const std::optional<std::vector<int>>& typeList,
                                          const engine::QSError* error) override;
    void OnVerifyUserIdentityCallback(const engine::QSRemovalAccountInfo* info,
                                      const engine::QSError* error) override;
    void OnRemoveAccountCallback(const std::optional<std::string>& twid,
                                 engine::QSAccountRemoveGeneralStatus general, int status,
                                 const engine::QSError* error) override;
    void OnRequestDeleteAccountEmailVerificationCodeCallback(
        const engine::QSRemovalAccountInfo* info, const engine::QSError* error) override;

    // Holds no value until account details are stored, so test it before reading. The reference
    // points into this component and must not outlive it.
    const std::optional<engine::QSRemovalAccountInfo>& RemovalAccountInfo() const {
        return _qsBaseRemovalAccountInfo;
    }

    script::OnCallBackBoolString RequestAccountRemovalStatusCallback;
    script::OnCallBackBoolString RevokeAccountRemovalCallback;
    script::OnCallBackBoolString RequestValidSocialListCallback;
    script::OnCallBackBoolString VerifyUserIdentityCallback;
    script::OnCallBackBoolString RemoveAccountCallback;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // Takes the four values that the status, revoke and removal answers have in common. The
    // callback comes by reference, so the helper works on the stored field itself and not on a
    // copy.
    void StatusResult(const char* what, script::OnCallBackBoolString& callBack,
                      const std::optional<std::string>& twid,
                      engine::QSAccountRemoveGeneralStatus general, int status,
                      const engine::QSError* error);

    engine::QSAccountRemoveGeneralStatus _accountRemoveGeneralStatus =
        engine::QSAccountRemoveGeneralStatus::QSAccountNormal;
    int _accountType = 0;
    std::optional<engine::QSRemovalAccountInfo> _qsBaseRemovalAccountInfo;
};

}  // namespace rk
