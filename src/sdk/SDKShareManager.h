/*
 * Pairs each script request with the SDK answer that ends it, through one stored callback for each
 * kind of request. The component is both the scripts' entry point and the service's delegate, a
 * role it takes in Start and gives up in OnDestroy. Requests of the same kind share a field, so a
 * script should wait for one answer before asking for the same kind again.
 */
#pragma once
// Sharing, the player's social profile and friends, game requests and permissions for the
// scripts. Every result is one-shot.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ComponentSingleton.h"
#include "engine/sdk/QSServices.h"
#include "script/Callback.h"

namespace rk::script {
// (success, the player's profile or nil, error code: -1 on success).
using OnCallBackBoolTarnwickSocialUser =
    Callback<void(bool, std::optional<engine::TarnwickSocialUser>, int64_t)>;
// (success, the friends or nil, error code: -1 on success).
using OnCallBackBoolListTarnwickFBFriend =
    Callback<void(bool, std::optional<std::vector<engine::TarnwickFBFriend>>, int64_t)>;
}  // namespace rk::script

namespace rk {

class SDKShareManager : public ComponentSingleton<SDKShareManager>,
                        public engine::QSFacebookDelegate {
public:
    RK_COMPONENT_NOCOPY(SDKShareManager)

    void ShareImage(const std::string& imagePath, script::OnCallBackBoolString callBack);
    void ShareLink(const std::string& url, script::OnCallBackBoolString callBack);
    // The friends come back as one text, exactly as the service delivers it, and not as a list
    // like the other friend requests.
    void GetTwUsersByFBFriends(script::OnCallBackBoolString callBack);
    void GetUserData(script::OnCallBackBoolTarnwickSocialUser callBack);
    // Uses the same callback field as GetGameInvitableFriends; the later of two calls replaces the
    // callback of the earlier.
    void GetGameFriends(script::OnCallBackBoolListTarnwickFBFriend callBack);
    void GetGameInvitableFriends(script::OnCallBackBoolListTarnwickFBFriend callBack);
    // Takes no recipients; SendGameRequestWithPlatformId is the form that names them.
    void SendGameRequestToAll(const std::string& msg, script::OnCallBackBoolString callBack);
    void SendGameRequestWithPlatformId(const std::vector<std::string>& platformIds,
                                       const std::string& msg,
                                       script::OnCallBackBoolString callBack);
    // On success the text is the service's result; on failure it is the permission's name, unlike
    // the other string callbacks, which get the error code as text.
    void AskPermission(const std::string& permissionName, script::OnCallBackBoolString callBack);
    // Answers directly from the service, without a callback and without touching the stored ones.
    bool HasPermission(const std::string& permissionName) const;
    // Clears all six callback fields without calling them.
    void Dispose();

    // The SDK's answers.
    void OnShareSuccess(const std::string& result) override;
    void OnShareError(const engine::QSError& error) override;
    void OnGetFacebookGetGameFriendsTwid(const std::string& friends) override;
    void OnGetFacebookGetGameFriendsTwidError(const engine::QSError& error) override;
    void OnGetUserDataSuccess(const engine::TarnwickSocialUser& user) override;
    void OnGetUserDataError(const engine::QSError& error) override;
    void OnGetGameFriendsSuccess(const std::vector<engine::TarnwickFBFriend>& friends) override;
    void OnGetGameFriendsError(const engine::QSError& error) override;
    void OnGetGameInvitableFriendsSuccess(
        const std::vector<engine::TarnwickFBFriend>& friends) override;
    void OnGetGameInvitableFriendsError(const engine::QSError& error) override;
    void OnSendGameRequestSuccess(const std::string& result) override;
    void OnSendGameRequestError(const engine::QSError& error) override;
    void OnFacebookAskPermissionSuccess(const std::string& resultJson) override;
    void OnFacebookAskPermissionFail(const std::string& permission,
                                     const engine::QSError& error) override;
    // Accepted; nothing to do.
    void onGetPayloadSuccess(const std::string&) {}
    void onGetPayloadFailed(const engine::QSError&) {}
    void OnOpenGraphStoryShareSuccess(const std::string&) {}
    void OnOpenGraphStoryShareError(const engine::QSError&) {}

    // Serves both ShareImage and ShareLink. It is emptied just before its callback runs, so an
    // empty field means that no share is waiting for an answer.
    script::OnCallBackBoolString OnShareCallBack;
    script::OnCallBackBoolString OnGetTwUsersByFBFriendsCallBack;
    script::OnCallBackBoolString OnSendGameRequestCallBack;
    script::OnCallBackBoolString OnAskPermissionCallBack;
    // Receives its error code as a number, as OnGetFriendCallBack does; the other four fields get
    // only a flag and a text.
    script::OnCallBackBoolTarnwickSocialUser OnGetUserDataCallBack;
    script::OnCallBackBoolListTarnwickFBFriend OnGetFriendCallBack;  // game and invitable

protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace rk
