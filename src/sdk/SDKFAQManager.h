#pragma once
// In-app help for the scripts: the FAQ and conversation views, custom tags and the unread count
// (a one-shot callback). It subscribes to the help service's events instead of being its
// delegate.
#include <string>

#include "core/ComponentSingleton.h"
#include "engine/sdk/QSServices.h"
#include "script/Callback.h"

namespace rk {

class SDKFAQManager : public ComponentSingleton<SDKFAQManager> {
public:
    RK_COMPONENT_NOCOPY(SDKFAQManager)

    void ShowFAQs();
    void ShowConversation();
    void SetCustomTags(const std::string& tag);
    // `isRemote` is not passed on: the service always asks its server.
    void RequestUnreadMessagesCount(bool isRemote, script::OnCallBackInt callBack);
    void Dispose() { OnGetUnReadCountCallBack = nullptr; }

    // The service's answers and events.
    void twDidReceiveUnreadMessagesCount(int count);
    void OnReceiveSmartHelpMessage(int count, const engine::QSError* error);
    void OnShowSmartHelpView(const engine::QSError* error);
    void OnCloseSmartHelpView(const engine::QSError* error);

    script::OnCallBackInt OnGetUnReadCountCallBack;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    int m_tokens[3] = {0, 0, 0};
};

}  // namespace rk
