/*
 * Carries account requests from scripts to the SDK and brings the answers back. A request stores
 * its callback in a slot and then calls QSAccount; the SDK later calls one of the delegate
 * methods, which hands that slot to CallOnce with a success flag and JSON text, or with the
 * bind-info text. Start must have registered this object as delegate for answers to arrive.
 * User-info and game-server reports go to QSSdk instead and use no callback.
 */
#include "sdk/SDKAccountManager.h"

#include "engine/Log.h"
#include "sdk/SdkBridge.h"

namespace rk {

namespace Log = engine::Log;
using engine::QSAccount;
using sdkbridge::CallOnce;

void SDKAccountManager::Start() {
    QSAccount::Instance().SetDelegate(this);
}

// The delegate is released first, so no answer is routed here while the slots are being emptied,
// and it is left alone if another object has taken it over.
void SDKAccountManager::OnDestroy() {
    if (QSAccount::Instance().Delegate() == this) QSAccount::Instance().SetDelegate(nullptr);
    Dispose();
    ComponentSingleton::OnDestroy();
}

bool SDKAccountManager::IsUserLoggedIn() const {
    return QSAccount::Instance().IsUserLoggedIn();
}

bool SDKAccountManager::IsSigninAppleAvailable() const {
    return QSAccount::Instance().IsSigninAppleAvailable();
}

// The callback is stored before Login is called, so an answer that arrives during that call
// already finds it. The other requests keep the same order.
void SDKAccountManager::OnLoginWithSDKUI(script::OnCallBackBoolString callBack) {
    OnLoginCallBack = std::move(callBack);
    QSAccount::Instance().Login();
}

void SDKAccountManager::OnLogin(script::OnCallBackBoolString callBack) {
    Log::Info("xxx OnLogin no type ");
    OnLoginWithSDKUI(std::move(callBack));
}

void SDKAccountManager::OnLoginWithType(int type, script::OnCallBackBoolString callBack) {
    Log::Info("xxx OnLogin  " + engine::QSAccountTypeName(type));
    OnLoginCallBack = std::move(callBack);
    QSAccount::Instance().Login(type);
}

// Uses the login slot, not the bind slot, because its answers come through OnBindOrLoginSuccess
// and OnBindOrLoginError, which read OnLoginCallBack. Starting it while a login is pending
// replaces that login's callback.
void SDKAccountManager::OnBindOrLogin(int type, script::OnCallBackBoolString callBack) {
    OnLoginCallBack = std::move(callBack);
    QSAccount::Instance().BindOrLogin(type);
}

// Has a slot of its own, so a bind can be pending beside a login without either replacing the
// other's callback.
void SDKAccountManager::OnBindAccount(int type, script::OnCallBackBoolString callBack) {
    OnBindCallBack = std::move(callBack);
    QSAccount::Instance().BindAccount(type);
}

// This overload makes the request; the one without parameters further down is the SDK's answer to
// it.
void SDKAccountManager::OnLogout(script::OnCallBack callBack) {
    OnLogoutCallBack = std::move(callBack);
    QSAccount::Instance().Logout();
}

// The JSON is built anew on each call, so a text fetched earlier does not follow later session
// changes.
std::optional<std::string> SDKAccountManager::GetUserSession() const {
    const auto& session = QSAccount::Instance().Session();
    if (!session) return std::nullopt;
    return session->ToJsonString();
}

void SDKAccountManager::GetBindInfo(OnCallBackBindInfo callBack) {
    OnGetBindInfoCallBack = std::move(callBack);
    QSAccount::Instance().GetBindInfo();
}

void SDKAccountManager::OnCreateNewExpressAccount() {
    QSAccount::Instance().CreateNewExpressAccount();
}

void SDKAccountManager::OnUserInfoUpdate(const std::string& serverId, const std::string& userId,
                                         const std::string& userName, const std::string& userLevel,
                                         const std::string& userVipLevel, bool isPaidUser) {
    engine::QSSdk::Instance().LogUserInfoUpdate(serverId, userId, userName, userLevel, userVipLevel,
                                                isPaidUser);
}

void SDKAccountManager::StartGameServer() {
    engine::QSSdk::Instance().startGameServer();
}

void SDKAccountManager::EndGameServer() {
    engine::QSSdk::Instance().endGameServer();
}

// Empties all four slots so that no script function is held any longer. The delegate registration
// stays until OnDestroy.
void SDKAccountManager::Dispose() {
    OnLoginCallBack = nullptr;
    OnBindCallBack = nullptr;
    OnGetBindInfoCallBack = nullptr;
    OnLogoutCallBack = nullptr;
}

void SDKAccountManager::OnLoginSuccess(const engine::QSSession& session) {
    Log::Info("xxx [tarnsdk] User logged in success.");
    CallOnce("SDKAccountManager.OnLoginCallBack", OnLoginCallBack, true, session.ToJsonString());
}

// Logs out before telling the script, so a retry started from within the callback comes after the
// logout request and is not undone by it. The script receives false and the error's JSON in the
// place where a success carries the session.
void SDKAccountManager::OnLoginError(const engine::QSError& error) {
    Log::Error("xxx [tarnsdk] User login failed, error: " + std::to_string(error.GetErrorCode()));
    QSAccount::Instance().Logout();
    CallOnce("SDKAccountManager.OnLoginCallBack", OnLoginCallBack, false, error.ToJsonString());
}

// isBind goes to the log and not to the callback, which gets the same two arguments as after a
// plain login.
void SDKAccountManager::OnBindOrLoginSuccess(bool isBind, const engine::QSSession& session) {
    CallOnce("SDKAccountManager.OnLoginCallBack", OnLoginCallBack, true, session.ToJsonString());
    Log::Info(std::string("[tarnsdk] User OnBindOrLoginSuccess account, isBind: ") +
              sdkbridge::BoolText(isBind) + ".");
}

void SDKAccountManager::OnBindOrLoginError(const engine::QSError& error) {
    CallOnce("SDKAccountManager.OnLoginCallBack", OnLoginCallBack, false, error.ToJsonString());
    Log::Error("[tarnsdk] User OnBindOrLoginError account failed, error: " +
               std::to_string(error.GetErrorCode()) + ".");
}

void SDKAccountManager::OnBindAccountSuccess(const engine::QSSession& session) {
    CallOnce("SDKAccountManager.OnBindCallBack", OnBindCallBack, true, session.ToJsonString());
    // The session holds the keys of the account: it never goes to the log.
    Log::Info("[tarnsdk] User bind account success.");
}

void SDKAccountManager::OnBindAccountError(const engine::QSError& error) {
    CallOnce("SDKAccountManager.OnBindCallBack", OnBindCallBack, false, error.ToJsonString());
    Log::Error(
        "[tarnsdk] User bind account failed, error: " + std::to_string(error.GetErrorCode()) + ".");
}

// Takes no success flag, as a logout has a single kind of answer here.
void SDKAccountManager::OnLogout() {
    CallOnce("SDKAccountManager.OnLogoutCallBack", OnLogoutCallBack);
    Log::Info("[tarnsdk] User logged out.");
}

void SDKAccountManager::OnGetBindInfoSuccess(
    const std::string& uid, const std::vector<engine::QSSocialAccountInfo>& socialDetail,
    const std::string& email) {
    std::string text;
    // The separator follows every entry, the last one too: accounts A and B give
    // "A<json_split>B<json_split>", so splitting the text leaves an empty final piece. No accounts
    // gives an empty text.
    for (const auto& info : socialDetail) text += ExtSDK::ToString(info) + kBindInfoSplit;
    // The text is wrapped in an optional so that an empty list stays distinct from a failure,
    // which passes an absent value. The email is not handed on.
    CallOnce("SDKAccountManager.OnGetBindInfoCallBack", OnGetBindInfoCallBack,
             std::optional<std::string>(std::move(text)));
    Log::Info("[tarnsdk] OnGetBindInfoSuccess. " + uid);
}

// The script learns of the failure just from the absent value; the error code goes to the log.
void SDKAccountManager::OnGetBindInfoError(const engine::QSError& error) {
    CallOnce("SDKAccountManager.OnGetBindInfoCallBack", OnGetBindInfoCallBack,
             std::optional<std::string>());
    Log::Info("[tarnsdk] OnGetBindInfoError. " + std::to_string(error.GetErrorCode()));
}

void SDKAccountManager::OnCloseUserCenter() {
    Log::Info("[tarnsdk] User center closed.");
}

}  // namespace rk
