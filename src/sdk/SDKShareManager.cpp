/*
 * Forwards script requests to the Facebook service and turns its answers into script callbacks.
 * Each request first stores its callback in the field for its kind, then calls the service; the
 * answer arrives later at a delegate method, which hands that field to CallOnce. CallOnce empties
 * the field before running the callback, so a callback may start the same kind of request again.
 * An answer that finds its field empty, or holding a script function that is no longer alive, does
 * nothing.
 */
#include "sdk/SDKShareManager.h"

#include "sdk/SdkBridge.h"

namespace rk {

using engine::QSFacebook;
using sdkbridge::CallOnce;

namespace {

// The string callbacks have no number argument, so the error code travels as decimal text: code
// 190 becomes "190".
std::string CodeText(const engine::QSError& error) {
    return std::to_string(error.GetErrorCode());
}

using Friends = std::optional<std::vector<engine::TarnwickFBFriend>>;

}  // namespace

// Until this runs, the service does not have this component as its delegate, and answers do not
// reach the callbacks.
void SDKShareManager::Start() {
    QSFacebook::Instance().SetDelegate(this);
}

void SDKShareManager::OnDestroy() {
    // Withdraws only its own registration: a delegate set by someone else in the meantime stays in
    // place. Without this step the service would keep a pointer to a destroyed component.
    if (QSFacebook::Instance().Delegate() == this) QSFacebook::Instance().SetDelegate(nullptr);
    // Waiting callbacks are dropped without being called, so a script gets no answer for a request
    // still open at this point.
    Dispose();
    ComponentSingleton::OnDestroy();
}

void SDKShareManager::ShareImage(const std::string& imagePath,
                                 script::OnCallBackBoolString callBack) {
    // Stored before the service is called, so the callback is already in place even if the answer
    // comes before ShareImage returns.
    OnShareCallBack = std::move(callBack);
    QSFacebook::Instance().ShareImage(imagePath);
}

void SDKShareManager::ShareLink(const std::string& url, script::OnCallBackBoolString callBack) {
    // The same field as ShareImage uses. A link shared while an image share is still waiting
    // replaces that callback, and the first answer to arrive goes to the newer one.
    OnShareCallBack = std::move(callBack);
    QSFacebook::Instance().ShareLink(url);
}

void SDKShareManager::GetTwUsersByFBFriends(script::OnCallBackBoolString callBack) {
    OnGetTwUsersByFBFriendsCallBack = std::move(callBack);
    QSFacebook::Instance().GetTwUsersByFBFriends();
}

void SDKShareManager::GetUserData(script::OnCallBackBoolTarnwickSocialUser callBack) {
    OnGetUserDataCallBack = std::move(callBack);
    QSFacebook::Instance().GetUserData();
}

void SDKShareManager::GetGameFriends(script::OnCallBackBoolListTarnwickFBFriend callBack) {
    OnGetFriendCallBack = std::move(callBack);
    QSFacebook::Instance().GetGameFriends();
}

void SDKShareManager::GetGameInvitableFriends(script::OnCallBackBoolListTarnwickFBFriend callBack) {
    // Also the field of GetGameFriends, so only one of the two friend requests can be waiting at a
    // time.
    OnGetFriendCallBack = std::move(callBack);
    QSFacebook::Instance().GetGameInvitableFriends();
}

void SDKShareManager::SendGameRequestToAll(const std::string& msg,
                                           script::OnCallBackBoolString callBack) {
    // Shared with SendGameRequestWithPlatformId; both kinds of sending are answered by the same
    // pair of delegate methods.
    OnSendGameRequestCallBack = std::move(callBack);
    QSFacebook::Instance().SendGameRequest(msg);
}

void SDKShareManager::SendGameRequestWithPlatformId(const std::vector<std::string>& platformIds,
                                                    const std::string& msg,
                                                    script::OnCallBackBoolString callBack) {
    OnSendGameRequestCallBack = std::move(callBack);
    QSFacebook::Instance().SendGameRequestWithPlatformId(platformIds, msg);
}

void SDKShareManager::AskPermission(const std::string& permissionName,
                                    script::OnCallBackBoolString callBack) {
    OnAskPermissionCallBack = std::move(callBack);
    QSFacebook::Instance().AskPermission(permissionName);
}

bool SDKShareManager::HasPermission(const std::string& permissionName) const {
    return QSFacebook::Instance().HasPermission(permissionName);
}

// Leaves the delegate registered: answers still arrive but find empty fields, and the next request
// works without a new Start.
void SDKShareManager::Dispose() {
    OnShareCallBack = nullptr;
    OnGetTwUsersByFBFriendsCallBack = nullptr;
    OnSendGameRequestCallBack = nullptr;
    OnAskPermissionCallBack = nullptr;
    OnGetUserDataCallBack = nullptr;
    OnGetFriendCallBack = nullptr;
}

// Ends both image and link shares; the result text is passed on unchanged.
void SDKShareManager::OnShareSuccess(const std::string& result) {
    CallOnce("SDKShareManager.OnShareCallBack", OnShareCallBack, true, result);
}

void SDKShareManager::OnShareError(const engine::QSError& error) {
    CallOnce("SDKShareManager.OnShareCallBack", OnShareCallBack, false, CodeText(error));
}

void SDKShareManager::OnGetFacebookGetGameFriendsTwid(const std::string& friends) {
    CallOnce("SDKShareManager.OnGetTwUsersByFBFriendsCallBack", OnGetTwUsersByFBFriendsCallBack,
             true, friends);
}

void SDKShareManager::OnGetFacebookGetGameFriendsTwidError(const engine::QSError& error) {
    CallOnce("SDKShareManager.OnGetTwUsersByFBFriendsCallBack", OnGetTwUsersByFBFriendsCallBack,
             false, CodeText(error));
}

// The -1 fills the error code's place on success. The profile is wrapped in an optional because
// the failure case has none to give.
void SDKShareManager::OnGetUserDataSuccess(const engine::TarnwickSocialUser& user) {
    CallOnce("SDKShareManager.OnGetUserDataCallBack", OnGetUserDataCallBack, true,
             std::optional<engine::TarnwickSocialUser>(user), int64_t{-1});
}

// For an error code of 190 the callback receives false, an empty optional and the number 190, not
// the text "190".
void SDKShareManager::OnGetUserDataError(const engine::QSError& error) {
    CallOnce("SDKShareManager.OnGetUserDataCallBack", OnGetUserDataCallBack, false,
             std::optional<engine::TarnwickSocialUser>(), error.GetErrorCode());
}

// A player with no friends still gets a list: the callback receives true, an empty list and -1.
// Only a failure leaves the list out.
void SDKShareManager::OnGetGameFriendsSuccess(
    const std::vector<engine::TarnwickFBFriend>& friends) {
    CallOnce("SDKShareManager.OnGetFriendCallBack", OnGetFriendCallBack, true, Friends(friends),
             int64_t{-1});
}

void SDKShareManager::OnGetGameFriendsError(const engine::QSError& error) {
    CallOnce("SDKShareManager.OnGetFriendCallBack", OnGetFriendCallBack, false, Friends(),
             error.GetErrorCode());
}

void SDKShareManager::OnGetGameInvitableFriendsSuccess(
    const std::vector<engine::TarnwickFBFriend>& friends) {
    CallOnce("SDKShareManager.OnGetFriendCallBack", OnGetFriendCallBack, true, Friends(friends),
             int64_t{-1});
}

// Friends() is an empty optional, not an empty list, which lets scripts tell a failed request from
// one that found nobody.
void SDKShareManager::OnGetGameInvitableFriendsError(const engine::QSError& error) {
    CallOnce("SDKShareManager.OnGetFriendCallBack", OnGetFriendCallBack, false, Friends(),
             error.GetErrorCode());
}

void SDKShareManager::OnSendGameRequestSuccess(const std::string& result) {
    CallOnce("SDKShareManager.OnSendGameRequestCallBack", OnSendGameRequestCallBack, true, result);
}

void SDKShareManager::OnSendGameRequestError(const engine::QSError& error) {
    CallOnce("SDKShareManager.OnSendGameRequestCallBack", OnSendGameRequestCallBack, false,
             CodeText(error));
}

void SDKShareManager::OnFacebookAskPermissionSuccess(const std::string& resultJson) {
    CallOnce("SDKShareManager.OnAskPermissionCallBack", OnAskPermissionCallBack, true, resultJson);
}

// Passes back the permission's name in place of an error code, so the script knows which
// permission was not granted; the error itself is not forwarded.
void SDKShareManager::OnFacebookAskPermissionFail(const std::string& permission,
                                                  const engine::QSError&) {
    CallOnce("SDKShareManager.OnAskPermissionCallBack", OnAskPermissionCallBack, false, permission);
}

}  // namespace rk
