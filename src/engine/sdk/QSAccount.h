/*
 * Splits account work into two singletons, each paired with a delegate interface that the caller
 * implements. A call such as Login returns no result; the outcome comes as one of the delegate's
 * methods. QSAccount holds the current session, which its sign-in, bind and logout answers update,
 * while QSRemoveAccount keeps no session of its own. Register a delegate first, because an answer
 * that finds none is not kept for later.
 */
#pragma once
// The SDK's account services: sign-in, binding, logout and bind info (QSAccount), and the
// account-deletion flow (QSRemoveAccount). Answers reach the registered delegate on the main
// thread; the delegate is looked up when the answer arrives.
#include <optional>
#include <string>
#include <vector>

#include "engine/sdk/QSSdk.h"
#include "engine/sdk/QSTypes.h"
#include "engine/sdk/SdkBackend.h"

namespace rk::engine {

// The bodies are empty, so a delegate overrides just the outcomes it cares about. Mark those
// override, since a slightly different signature would otherwise leave the empty body in use.
class QSAccountDelegate {
public:
    virtual ~QSAccountDelegate() = default;
    virtual void OnLoginSuccess(const QSSession& session) {}
    virtual void OnLoginError(const QSError& error) {}
    virtual void OnBindOrLoginSuccess(bool isBind, const QSSession& session) {}
    virtual void OnBindOrLoginError(const QSError& error) {}
    virtual void OnBindAccountSuccess(const QSSession& session) {}
    virtual void OnBindAccountError(const QSError& error) {}
    virtual void OnLogout() {}
    virtual void OnGetBindInfoSuccess(const std::string& uid,
                                      const std::vector<QSSocialAccountInfo>& socialDetail,
                                      const std::string& email) {}
    virtual void OnGetBindInfoError(const QSError& error) {}
    virtual void OnCloseUserCenter() {}
};

class QSAccount {
public:
    static QSAccount& Instance();
    void SetDelegate(QSAccountDelegate* d);
    QSAccountDelegate* Delegate() const { return m_delegate; }

    // Each answered by one OnLoginSuccess or OnLoginError.
    void Login();
    void Login(int accountType);
    void CreateNewExpressAccount();
    // Reports through the OnBindOrLogin pair, where isBind tells a bind from a plain sign-in.
    void BindOrLogin(int accountType);
    void BindAccount(int accountType);
    // Ends the session when the answer arrives, not at the call; an error answer ends it too.
    void Logout();
    void GetBindInfo();

    bool IsUserLoggedIn() const { return m_session.has_value(); }
    bool IsSigninAppleAvailable() const;
    // The current session; absent before sign-in and after logout.
    const std::optional<QSSession>& Session() const { return m_session; }
    // Drops delegate and session on the spot, with no logout request and no OnLogout.
    void Reset();

private:
    void SendLogin(const std::string& request, const nlohmann::json& args, int accountType);

    QSAccountDelegate* m_delegate = nullptr;
    std::optional<QSSession> m_session;
};

// When QSRemoveAccount reports a failure, error is set and twid, typeList or info is absent; on
// success error is null. The pointers it passes are valid just for the length of the callback.
class QSRemoveAccountDelegate {
public:
    virtual ~QSRemoveAccountDelegate() = default;
    // twid absent and error absent are the SDK's null values.
    virtual void OnRequestAccountRemovalStatusCallback(const std::optional<std::string>& twid,
                                                       QSAccountRemoveGeneralStatus general,
                                                       int status, const QSError* error) {}
    virtual void OnRevokeAccountRemovalCallback(const std::optional<std::string>& twid,
                                                QSAccountRemoveGeneralStatus general, int status,
                                                const QSError* error) {}
    virtual void OnRequestValidSocialListCallback(const std::optional<std::vector<int>>& typeList,
                                                  const QSError* error) {}
    virtual void OnVerifyUserIdentityCallback(const QSRemovalAccountInfo* info,
                                              const QSError* error) {}
    virtual void OnRemoveAccountCallback(const std::optional<std::string>& twid,
                                         QSAccountRemoveGeneralStatus general, int status,
                                         const QSError* error) {}
    virtual void OnRequestDeleteAccountEmailVerificationCodeCallback(
        const QSRemovalAccountInfo* info, const QSError* error) {}
};

// A removal goes step by step: VerifyUserIdentity yields a QSRemovalAccountInfo, which the caller
// passes on to RemoveAccount.
class QSRemoveAccount {
public:
    static QSRemoveAccount& Instance();
    void SetRemoveAccountDelegate(QSRemoveAccountDelegate* d);
    QSRemoveAccountDelegate* Delegate() const { return m_delegate; }

    void RequestAccountRemovalStatus();
    void RevokeAccountRemoval();
    void RequestValidSocialList(const std::vector<int>& accountTypes);
    void VerifyUserIdentity(const QSVerificationData& data);
    // `info` may be absent (the flow was not verified): the SDK then fails the removal.
    void RemoveAccount(const QSRemovalAccountInfo* info);
    void Reset() { m_delegate = nullptr; }

private:
    using StatusCall = void (QSRemoveAccountDelegate::*)(const std::optional<std::string>&,
                                                         QSAccountRemoveGeneralStatus, int,
                                                         const QSError*);
    // call picks which of the status callbacks gets the answer; they share one signature, so a
    // single path serves them.
    void SendStatus(const std::string& request, const nlohmann::json& args, StatusCall call,
                    QSAccountRemoveGeneralStatus byDefault);
    // Static, since it fetches the delegate from Instance() on arrival; an answer without a
    // delegate is dropped before it is parsed.
    static void DeliverStatus(const SdkAnswer& a, StatusCall call,
                              QSAccountRemoveGeneralStatus byDefault);

    QSRemoveAccountDelegate* m_delegate = nullptr;
};

}  // namespace rk::engine
