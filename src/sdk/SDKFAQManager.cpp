/*
 * Connects the scripts to the help service: view and tag calls go straight through, while the
 * unread count comes back later. Two routes deliver that count, the answer to an explicit request
 * and the service's own message event, and both feed the same stored callback, so whichever
 * arrives first uses it up. Event subscriptions last from Start to OnDestroy, and their tokens are
 * kept in a fixed order.
 */
#include "sdk/SDKFAQManager.h"

#include "engine/Log.h"
#include "engine/Object.h"
#include "sdk/SdkBridge.h"

namespace rk {

namespace Log = engine::Log;
using engine::QSSmartHelp;

namespace {

// Keeps the log lines below valid when the service reports no error: a null pointer becomes the
// text "null".
std::string ErrorText(const engine::QSError* error) {
    return error ? error->ToJsonString() : std::string("null");
}

}  // namespace

void SDKFAQManager::Start() {
    auto& help = QSSmartHelp::Instance();
    // The handlers capture a bare this, so each token must be kept for OnDestroy to remove its
    // handler before the object goes away. Slot 0 is the message event, 1 the show event, 2 the
    // close event.
    m_tokens[0] =
        help.OnReceiveSmartHelpMessage.Add([this](int count, const engine::QSError* error) {
            OnReceiveSmartHelpMessage(count, error);
        });
    m_tokens[1] = help.OnShowSmartHelpView.Add(
        [this](const engine::QSError* error) { OnShowSmartHelpView(error); });
    m_tokens[2] = help.OnCloseSmartHelpView.Add(
        [this](const engine::QSError* error) { OnCloseSmartHelpView(error); });
}

void SDKFAQManager::OnDestroy() {
    auto& help = QSSmartHelp::Instance();
    help.OnReceiveSmartHelpMessage.Remove(m_tokens[0]);
    help.OnShowSmartHelpView.Remove(m_tokens[1]);
    help.OnCloseSmartHelpView.Remove(m_tokens[2]);
    Dispose();
    ComponentSingleton::OnDestroy();
}

void SDKFAQManager::ShowFAQs() {
    QSSmartHelp::Instance().Show(engine::QSSmartHelpType::FAQ);
}

void SDKFAQManager::ShowConversation() {
    QSSmartHelp::Instance().Show(engine::QSSmartHelpType::Conversation);
}

void SDKFAQManager::SetCustomTags(const std::string& tag) {
    QSSmartHelp::Instance().SetCustomTags(tag);
}

void SDKFAQManager::RequestUnreadMessagesCount(bool, script::OnCallBackInt callBack) {
    // A second request made before the answer replaces the waiting callback, and the earlier
    // caller then hears nothing.
    OnGetUnReadCountCallBack = std::move(callBack);
    // The count comes frames later, when this component may be gone.
    engine::Ref<SDKFAQManager> self(this);
    QSSmartHelp::Instance().RequestUnreadMessagesCount([self](int count) {
        if (SDKFAQManager* faq = self.Get()) faq->twDidReceiveUnreadMessagesCount(count);
    });
}

void SDKFAQManager::twDidReceiveUnreadMessagesCount(int count) {
    sdkbridge::CallOnce("SDKFAQManager.OnGetUnReadCountCallBack", OnGetUnReadCountCallBack, count);
}

void SDKFAQManager::OnReceiveSmartHelpMessage(int count, const engine::QSError* error) {
    Log::Info("SDKFAQManager OnReceiveSmartHelpMessage count:" + std::to_string(count) +
              " error:" + ErrorText(error));
    sdkbridge::CallOnce("SDKFAQManager.OnGetUnReadCountCallBack", OnGetUnReadCountCallBack, count);
}

void SDKFAQManager::OnShowSmartHelpView(const engine::QSError* error) {
    Log::Info("SDKFAQManager OnSgowSmartHelpView error:" + ErrorText(error));
}

void SDKFAQManager::OnCloseSmartHelpView(const engine::QSError* error) {
    Log::Info("SDKFAQManager OnCloseSmartHelpView error:" + ErrorText(error));
}

}  // namespace rk
