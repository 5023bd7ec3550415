/*
 * Runs the account removal flow between the scripts and the SDK, with this object as the delegate.
 * The usual path is RequestValidSocialList, which settles the account type, then
 * VerifyUserIdentity, which uses that type and yields the removal info, then optionally SetEmail,
 * and finally RemoveAccount with that info. Each request stores its own callback before calling
 * the SDK, and the matching answer calls it with a success flag and a text. These callbacks are
 * kept after an answer, until a new request replaces them or OnDestroy clears them.
 */
#include "sdk/SDKRemoveAccountManager.h"

#include "engine/Log.h"
#include "sdk/SdkBridge.h"

namespace rk {

namespace Log = engine::Log;
using engine::QSAccountType;
using engine::QSRemoveAccount;
using sdkbridge::CallKept;

namespace {

// Lets the log lines print an answer without an error as "null" instead of following a null
// pointer.
std::string ErrorText(const engine::QSError* error) {
    return error ? error->ToJsonString() : std::string("null");
}

}  // namespace

void SDKRemoveAccountManager::Start() {
    QSRemoveAccount::Instance().SetRemoveAccountDelegate(this);
}

void SDKRemoveAccountManager::OnDestroy() {
    if (QSRemoveAccount::Instance().Delegate() == this)
        QSRemoveAccount::Instance().SetRemoveAccountDelegate(nullptr);
    // An answer does not release a kept callback, so each one is dropped here before the base
    // class finishes the teardown.
    RequestAccountRemovalStatusCallback = nullptr;
    RevokeAccountRemovalCallback = nullptr;
    RequestValidSocialListCallback = nullptr;
    VerifyUserIdentityCallback = nullptr;
    RemoveAccountCallback = nullptr;
    ComponentSingleton::OnDestroy();
}

std::string SDKRemoveAccountManager::GetDelAccountPolicy() const {
    return engine::QSSdk::Instance().GetStringResource(
        engine::QSDataConfigParams::QS__ACCOUNT_DELETION_POLICY);
}

// Only these two types have a short name; every other value, the Express fallback included, gives
// the empty text.
std::string SDKRemoveAccountManager::GetAccountTypeToString(int accountType) {
    if (accountType == static_cast<int>(QSAccountType::TWAccountTypeFacebook)) return "fb";
    if (accountType == static_cast<int>(QSAccountType::TWAccountTypeApple)) return "apple";
    return "";
}

void SDKRemoveAccountManager::SetEmail(const std::string& email) {
    // Takes effect only after a successful verification. Before that, or once a new verification
    // has begun, there is no info to write to and the address is dropped.
    if (_qsBaseRemovalAccountInfo) _qsBaseRemovalAccountInfo->email = email;
}

void SDKRemoveAccountManager::RequestAccountRemovalStatus(script::OnCallBackBoolString callBack) {
    RequestAccountRemovalStatusCallback = std::move(callBack);
    QSRemoveAccount::Instance().RequestAccountRemovalStatus();
}

void SDKRemoveAccountManager::RevokeAccountRemoval(script::OnCallBackBoolString callBack) {
    RevokeAccountRemovalCallback = std::move(callBack);
    QSRemoveAccount::Instance().RevokeAccountRemoval();
}

void SDKRemoveAccountManager::RequestValidSocialList(script::OnCallBackBoolString callBack) {
    RequestValidSocialListCallback = std::move(callBack);
    // Asks about Facebook alone, so the answer decides between that type and the Express fallback.
    QSRemoveAccount::Instance().RequestValidSocialList(
        {static_cast<int>(QSAccountType::TWAccountTypeFacebook)});
}

void SDKRemoveAccountManager::VerifyUserIdentity(script::OnCallBackBoolString callBack) {
    VerifyUserIdentityCallback = std::move(callBack);
    // Drops the result of an earlier verification first, so that if this one fails, RemoveAccount
    // cannot go on with old info.
    _qsBaseRemovalAccountInfo.reset();
    engine::QSVerificationData data;
    data.region = engine::QSAccountRegion::QSAccountRegionGlobal;
    // This type was chosen by the last successful social list answer, so that request belongs
    // before this one.
    data.accountType = _accountType;
    QSRemoveAccount::Instance().VerifyUserIdentity(data);
}

void SDKRemoveAccountManager::RemoveAccount(script::OnCallBackBoolString callBack) {
    RemoveAccountCallback = std::move(callBack);
    // Passes null when no verification has succeeded. Otherwise the pointer leads into this
    // object's own copy, which the next VerifyUserIdentity destroys.
    QSRemoveAccount::Instance().RemoveAccount(
        _qsBaseRemovalAccountInfo ? &*_qsBaseRemovalAccountInfo : nullptr);
}

// Shared ending of the status, revoke and remove answers: it logs, then calls the given callback
// once. An error takes priority over the status and is passed on as JSON; success passes the name
// of the general status. The numeric status and the twid appear only in the log.
void SDKRemoveAccountManager::StatusResult(const char* what, script::OnCallBackBoolString& callBack,
                                           const std::optional<std::string>& twid,
                                           engine::QSAccountRemoveGeneralStatus general, int status,
                                           const engine::QSError* error) {
    std::string generalName = engine::QSAccountRemoveGeneralStatusName(static_cast<int>(general));
    Log::Info(std::string("[tarnsdk] ") + what + ", twid: " + sdkbridge::OrNull(twid) +
              ", accountRemoveGeneralStatus: " + generalName + ", accountRemoveStatus: " +
              std::to_string(status) + ", error: " + ErrorText(error) + ".");
    const std::string label = std::string("SDKRemoveAccountManager.") + what;
    if (error) {
        CallKept(label, callBack, false, error->ToJsonString());
        return;
    }
    // Updated on success only, so a failed request leaves the last known status in place, and set
    // before the script callback runs.
    _accountRemoveGeneralStatus = general;
    CallKept(label, callBack, true, generalName);
}

void SDKRemoveAccountManager::OnRequestAccountRemovalStatusCallback(
    const std::optional<std::string>& twid, engine::QSAccountRemoveGeneralStatus general,
    int status, const engine::QSError* error) {
    StatusResult("OnRequestAccountRemovalStatusCallback", RequestAccountRemovalStatusCallback, twid,
                 general, status, error);
}

void SDKRemoveAccountManager::OnRevokeAccountRemovalCallback(
    const std::optional<std::string>& twid, engine::QSAccountRemoveGeneralStatus general,
    int status, const engine::QSError* error) {
    StatusResult("OnRevokeAccountRemovalCallback", RevokeAccountRemovalCallback, twid, general,
                 status, error);
}

void SDKRemoveAccountManager::OnRemoveAccountCallback(const std::optional<std::string>& twid,
                                                      engine::QSAccountRemoveGeneralStatus general,
                                                      int status, const engine::QSError* error) {
    StatusResult("OnRemoveAccountCallback", RemoveAccountCallback, twid, general, status, error);
}

void SDKRemoveAccountManager::OnRequestValidSocialListCallback(
    const std::optional<std::vector<int>>& typeList, const engine::QSError* error) {
    if (error) {
        CallKept("SDKRemoveAccountManager.RequestValidSocialListCallback",
                 RequestValidSocialListCallback, false, error->ToJsonString());
        return;
    }
    // The first listed type wins and later entries are ignored. An absent or empty list is still a
    // success and selects Express.
    _accountType = typeList && !typeList->empty()
                       ? typeList->front()
                       : static_cast<int>(QSAccountType::TWAccountTypeExpress);
    CallKept("SDKRemoveAccountManager.RequestValidSocialListCallback",
             RequestValidSocialListCallback, true, engine::QSAccountTypeName(_accountType));
}

// Checks the error before the info, so info delivered together with an error is not stored. Each
// of the three outcomes calls the callback once.
void SDKRemoveAccountManager::OnVerifyUserIdentityCallback(const engine::QSRemovalAccountInfo* info,
                                                           const engine::QSError* error) {
    if (error) {
        CallKept("SDKRemoveAccountManager.VerifyUserIdentityCallback", VerifyUserIdentityCallback,
                 false, error->ToJsonString());
        return;
    }
    if (!info) {
        // No error and no info: nothing was verified.
        CallKept("SDKRemoveAccountManager.VerifyUserIdentityCallback", VerifyUserIdentityCallback,
                 false, engine::QSError(-1, "no info").ToJsonString());
        return;
    }
    // A copy is kept because SetEmail and RemoveAccount need the info after this call returns. It
    // is stored before the callback, so a script may call either of them from inside it.
    _qsBaseRemovalAccountInfo = *info;
    CallKept("SDKRemoveAccountManager.VerifyUserIdentityCallback", VerifyUserIdentityCallback, true,
             info->ToJsonString());
}

// Ends in the log: no script callback is told about this answer, and the stored removal info stays
// unchanged.
void SDKRemoveAccountManager::OnRequestDeleteAccountEmailVerificationCodeCallback(
    const engine::QSRemovalAccountInfo* info, const engine::QSError* error) {
    // The info carries the player's e-mail address: the log gets it without.
    Log::Info(
        "[tarnsdk] OnRequestDeleteAccountEmailVerificationCodeCallback, "
        "qsBaseRemovalAccountInfo: " +
        (info ? info->ToLogString() : std::string("null")) + ", error: " + ErrorText(error) + ".");
}

}  // namespace rk
