// Script surface of the social bridge.
#include "app/ScriptSurface.h"
#include "sdk/SDKShareManager.h"

namespace rk {

void RegisterSdkShare(script::Registry& reg) {
    using M = SDKShareManager;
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
        .Field("OnShareCallBack", &M::OnShareCallBack)
        .Field("OnGetTwUsersByFBFriendsCallBack", &M::OnGetTwUsersByFBFriendsCallBack)
        .Field("OnSendGameRequestCallBack", &M::OnSendGameRequestCallBack)
        .Field("OnAskPermissionCallBack", &M::OnAskPermissionCallBack)
        .Field("OnGetUserDataCallBack", &M::OnGetUserDataCallBack)
        .Field("OnGetFriendCallBack", &M::OnGetFriendCallBack);
}

}  // namespace rk
