// Script surface of the help bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKFAQManager.h"

namespace rk {

// Publishes the help screens and the unread message count to scripts.
void RegisterSdkFAQ(script::Registry& reg) {
    using M = SDKFAQManager;
    // The count's receiving method is bound beside the request, so scripts can also deliver a
    // count themselves. The field's name is spelled UnRead, unlike the methods.
    ManagerClass<M>(reg, "SDKFAQManager")
        .Method("ShowFAQs", &M::ShowFAQs)
        .Method("ShowConversation", &M::ShowConversation)
        .Method("SetCustomTags", &M::SetCustomTags, {"tag"})
        .Method("RequestUnreadMessagesCount", &M::RequestUnreadMessagesCount,
                {"isRemote", "callBack"})
        .Method("Dispose", &M::Dispose)
        .Method("twDidReceiveUnreadMessagesCount", &M::twDidReceiveUnreadMessagesCount, {"count"})
        .Field("OnGetUnReadCountCallBack", &M::OnGetUnReadCountCallBack);
}

}  // namespace rk
