// Script surface of the social bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKShareManager.h"

namespace rk {

// Binds SDKShareManager into the script registry. Scripts start an action and pass a callBack as
// its last argument; the SDK side reports through separate success and failure entries that carry
// a result or an error. The callback slots are exposed as fields. HasPermission differs from
// AskPermission in taking just the name, with no callBack.
void RegisterSdkShare(script::Registry& reg) {
    using M = SDKShareManager;
    // Nine actions take a callBack but six callback fields are bound, so fields and actions do not
    // pair one to one. The payload and open-graph entries have no starting action in this table.
    // Keep the spelling of each string exactly: script lookups are case-sensitive, and the two
    // onGetPayload... names begin with a lower-case letter, unlike the other entries for the SDK.
    // OnFacebookAskPermissionFail is the one failure entry with two arguments, the permission
    // first and the error second.
    ManagerClass<M>(reg, "SDKShareManager")
        .Method("ShareImage", &M::ShareImage, {"imagePath", "callBack"})
        .Method("ShareLink", &M::ShareLink, {"url", "callBack"})
        .Method("GetTwUsersByFBFriends", &M::GetTwUsersByFBFriends, {"callBack"})
        .Method("GetUserData", &M::GetUserData, {"callBack"})
        .Method("GetGameFriends", &M::GetGameFriends, {"callBack"})
        .Method("GetGameInvitableFriends", &M::GetGameInvitableFriends, {"callBack"})
        .Method("SendGameRequestToAll", &M::SendGameRequestToAll, {"msg", "callBack"})
        .Method("SendGameRequestWithPlatformId", &M::SendGameRequestWithPlatformId,
                {"platformIds", "msg", "callBack"})
        .Method("AskPermission", &M::AskPermission, {"permissionName", "callBack"})
        .Method("HasPermission", &M::HasPermission, {"permissionName"})
        .Method("Dispose", &M::Dispose)
        // The SDK's side of the table.
        .Method("OnShareSuccess", &M::OnShareSuccess, {"result"})
        .Method("OnShareError", &M::OnShareError, {"error"})
        .Method("OnGetFacebookGetGameFriendsTwid", &M::OnGetFacebookGetGameFriendsTwid, {"friends"})
        .Method("OnGetFacebookGetGameFriendsTwidError", &M::OnGetFacebookGetGameFriendsTwidError,
                {"error"})
        .Method("OnGetUserDataSuccess", &M::OnGetUserDataSuccess, {"user"})
        .Method("OnGetUserDataError", &M::OnGetUserDataError, {"error"})
        .Method("OnGetGameFriendsSuccess", &M::OnGetGameFriendsSuccess, {"friends"})
        .Method("OnGetGameFriendsError", &M::OnGetGameFriendsError, {"error"})
        .Method("OnGetGameInvitableFriendsSuccess", &M::OnGetGameInvitableFriendsSuccess,
                {"friends"})
        .Method("OnGetGameInvitableFriendsError", &M::OnGetGameInvitableFriendsError, {"error"})
        .Method("OnSendGameRequestSuccess", &M::OnSendGameRequestSuccess, {"result"})
        .Method("OnSendGameRequestError", &M::OnSendGameRequestError, {"error"})
        .Method("OnFacebookAskPermissionSuccess", &M::OnFacebookAskPermissionSuccess,
                {"resultJson"})
        .Method("OnFacebookAskPermissionFail", &M::OnFacebookAskPermissionFail,
                {"permission", "error"})
        .Method("onGetPayloadSuccess", &M::onGetPayloadSuccess, {"payload"})
        .Method("onGetPayloadFailed", &M::onGetPayloadFailed, {"error"})
        .Method("OnOpenGraphStoryShareSuccess", &M::OnOpenGraphStoryShareSuccess, {"result"})
        .Method("OnOpenGraphStoryShareError", &M::OnOpenGraphStoryShareError, {"error"})
        .Field("OnShareCallBack", &M::OnShareCallBack)
        .Field("OnGetTwUsersByFBFriendsCallBack", &M::OnGetTwUsersByFBFriendsCallBack)
        .Field("OnSendGameRequestCallBack", &M::OnSendGameRequestCallBack)
        .Field("OnAskPermissionCallBack", &M::OnAskPermissionCallBack)
        .Field("OnGetUserDataCallBack", &M::OnGetUserDataCallBack)
        .Field("OnGetFriendCallBack", &M::OnGetFriendCallBack);
}

}  // namespace rk
