/*
 * Connects the game to the push, Facebook, help, survey, utility and app-rating services. Requests
 * that expect an answer carry a callback, which reports to a delegate, raises an event or calls a
 * function given by the caller. Small helpers convert the answer to an error, a text or a list,
 * and a default answer is replaced by a fixed desktop result so that the game's flow can go on.
 * Delegates are looked up when the answer arrives, and without one the result is dropped.
 */
#include "engine/sdk/QSServices.h"

#include <stdexcept>

#include "engine/sdk/SdkAnswer.h"
#include "engine/sdk/SdkBackend.h"

namespace rk::engine {

using namespace sdkjson;

namespace {

QSError ErrorOf(const SdkAnswer& a) {
    return QSError(a.errorCode, a.errorMessage);
}

// A result text: the scripted value, or the default when nothing was scripted.
std::string ResultText(const SdkAnswer& a, const nlohmann::json& byDefault) {
    // The flag decides, not the value: a scripted null still goes through TextOf rather than
    // turning into the default.
    return a.isDefault ? TextOf(byDefault, "") : TextOf(a.value, "");
}

// A default or null answer is an empty list, not an error. Another value that is not an array
// throws before a delegate is called.
template <class T>
std::vector<T> ListOf(const SdkAnswer& a) {
    std::vector<T> out;
    if (a.isDefault || a.value.is_null()) return out;
    if (!a.value.is_array()) throw std::runtime_error("the answer must be a list");
    for (const auto& item : a.value) out.push_back(T::FromJson(item));
    return out;
}

}  // namespace

QSPush& QSPush::Instance() {
    static QSPush instance;
    return instance;
}

void QSPush::SetDelegate(QSPushDelegate* d) {
    m_delegate = d;
    // Sent on registration only; clearing the delegate with null stays local.
    if (d) Sdk::Send("QSPush.SetDelegate", nullptr, nullptr);
}

QSFacebook& QSFacebook::Instance() {
    static QSFacebook instance;
    return instance;
}

void QSFacebook::SetDelegate(QSFacebookDelegate* d) {
    m_delegate = d;
    if (d) Sdk::Send("QSFacebook.SetDelegate", nullptr, nullptr);
}

namespace {

// Called inside the callbacks rather than before sending, so a delegate that has unregistered in
// the meantime is not called.
QSFacebookDelegate* Fb() {
    return QSFacebook::Instance().Delegate();
}

// Shared by ShareImage and ShareLink. Both report through the same two delegate methods, so the
// delegate cannot tell from the call alone which kind of share was answered.
void SendShare(const std::string& request, const nlohmann::json& args) {
    Sdk::Send(request, args, [](const SdkAnswer& a) {
        if (QSFacebookDelegate* d = Fb()) {
            if (a.ok)
                d->OnShareSuccess(ResultText(a, {{"postId", "desktop-post"}}));
            else
                d->OnShareError(ErrorOf(a));
        }
    });
}

// Both forms of game request use the same request name; they differ only in whether the arguments
// hold "platformIds".
void SendGameRequestTo(const nlohmann::json& args) {
    Sdk::Send("QSFacebook.SendGameRequest", args, [](const SdkAnswer& a) {
        if (QSFacebookDelegate* d = Fb()) {
            if (a.ok)
                d->OnSendGameRequestSuccess(ResultText(a, {{"requestId", "desktop-request"}}));
            else
                d->OnSendGameRequestError(ErrorOf(a));
        }
    });
}

}  // namespace

void QSFacebook::ShareImage(const std::string& imagePath) {
    SendShare("QSFacebook.ShareImage", {{"imagePath", imagePath}});
}

void QSFacebook::ShareLink(const std::string& url) {
    SendShare("QSFacebook.ShareLink", {{"url", url}});
}

void QSFacebook::GetTwUsersByFBFriends() {
    Sdk::Send("QSFacebook.GetTwUsersByFBFriends", nullptr, [](const SdkAnswer& a) {
        if (QSFacebookDelegate* d = Fb()) {
            // The default "[]" is a string holding JSON, not a JSON array, because this result is
            // delivered as text.
            if (a.ok)
                d->OnGetFacebookGetGameFriendsTwid(ResultText(a, "[]"));
            else
                d->OnGetFacebookGetGameFriendsTwidError(ErrorOf(a));
        }
    });
}

void QSFacebook::GetUserData() {
    Sdk::Send("QSFacebook.GetUserData", nullptr, [](const SdkAnswer& a) {
        if (QSFacebookDelegate* d = Fb()) {
            if (!a.ok) {
                d->OnGetUserDataError(ErrorOf(a));
                return;
            }
            // Unlike the friend lists, a default answer yields content: a user with id
            // "desktop-fb-1". The braces build an object because each inner pair starts with a
            // string.
            d->OnGetUserDataSuccess(TarnwickSocialUser::FromJson(
                a.isDefault ? nlohmann::json{{"id", "desktop-fb-1"}, {"name", "Desktop Player"}}
                            : a.value));
        }
    });
}

void QSFacebook::GetGameFriends() {
    Sdk::Send("QSFacebook.GetGameFriends", nullptr, [](const SdkAnswer& a) {
        if (QSFacebookDelegate* d = Fb()) {
            // With a default answer this reports success with no friends, so handlers must cope
            // with an empty list.
            if (a.ok)
                d->OnGetGameFriendsSuccess(ListOf<TarnwickFBFriend>(a));
            else
                d->OnGetGameFriendsError(ErrorOf(a));
        }
    });
}

void QSFacebook::GetGameInvitableFriends() {
    Sdk::Send("QSFacebook.GetGameInvitableFriends", nullptr, [](const SdkAnswer& a) {
        if (QSFacebookDelegate* d = Fb()) {
            if (a.ok)
                d->OnGetGameInvitableFriendsSuccess(ListOf<TarnwickFBFriend>(a));
            else
                d->OnGetGameInvitableFriendsError(ErrorOf(a));
        }
    });
}

void QSFacebook::SendGameRequest(const std::string& msg) {
    SendGameRequestTo({{"msg", msg}});
}

void QSFacebook::SendGameRequestWithPlatformId(const std::vector<std::string>& platformIds,
                                               const std::string& msg) {
    // The ids become a JSON array. An empty vector still sends the key, with an empty array.
    SendGameRequestTo({{"platformIds", platformIds}, {"msg", msg}});
}

void QSFacebook::AskPermission(const std::string& permissionName) {
    // The name is captured for two uses: it is part of the default result, and it accompanies the
    // error when the request fails.
    Sdk::Send("QSFacebook.AskPermission", {{"permissionName", permissionName}},
              [permissionName](const SdkAnswer& a) {
                  if (QSFacebookDelegate* d = Fb()) {
                      if (a.ok)
                          d->OnFacebookAskPermissionSuccess(
                              ResultText(a, {{"permission", permissionName}, {"granted", true}}));
                      else
                          d->OnFacebookAskPermissionFail(permissionName, ErrorOf(a));
                  }
              });
}

bool QSFacebook::HasPermission(const std::string& permissionName) const {
    auto v = Sdk::Query("QSFacebook.HasPermission", {{"permissionName", permissionName}});
    // Only a boolean true counts as granted; a missing or odd answer means no permission.
    return v.is_boolean() && v.get<bool>();
}

QSSmartHelp& QSSmartHelp::Instance() {
    static QSSmartHelp instance;
    return instance;
}

void QSSmartHelp::Show(QSSmartHelpType type) {
    Sdk::Send("QSSmartHelp.Show", {{"type", static_cast<int>(type)}}, [](const SdkAnswer& a) {
        // Subscribers get null for success and a pointer for failure. The error is a local of this
        // callback, so the pointer must not be kept after Raise returns.
        if (a.ok) {
            Instance().OnShowSmartHelpView.Raise(nullptr);
        } else {
            QSError e = ErrorOf(a);
            Instance().OnShowSmartHelpView.Raise(&e);
        }
    });
}

void QSSmartHelp::SetCustomTags(const std::string& tag) {
    Sdk::Send("QSSmartHelp.SetCustomTags", {{"tag", tag}}, nullptr);
}

// The function is called on failure as well, with 0, so a caller cannot tell a failed request from
// an empty inbox. It is moved into the callback, which owns it until the answer comes.
void QSSmartHelp::RequestUnreadMessagesCount(std::function<void(int)> answer) {
    Sdk::Send("QSSmartHelp.RequestUnreadMessagesCount", nullptr,
              [answer = std::move(answer)](const SdkAnswer& a) {
                  int count = 0;
                  if (a.ok && !a.isDefault && !a.value.is_null()) {
                      // Checked before get<int>(), which would silently cut a number such as 2.5
                      // down to 2. A throw here means `answer` is not called.
                      if (!a.value.is_number_integer())
                          throw std::runtime_error("the unread count must be an integer");
                      count = a.value.get<int>();
                  }
                  // An empty function is allowed: the request is still sent and its count is
                  // discarded.
                  if (answer) answer(count);
              });
}

void QSSmartHelp::Reset() {
    OnReceiveSmartHelpMessage.Clear();
    OnShowSmartHelpView.Clear();
    OnCloseSmartHelpView.Clear();
}

QSSurvey& QSSurvey::Instance() {
    static QSSurvey instance;
    return instance;
}

void QSSurvey::SetDelegate(QSSurveyDelegate* d) {
    m_delegate = d;
    if (d) Sdk::Send("QSSurvey.SetDelegate", nullptr, nullptr);
}

void QSSurvey::showSurvey(const std::string& collectorHash, const std::string& paramsJson) {
    // `paramsJson` is sent as a string and not parsed here. Only the hash is captured, since the
    // default result repeats it.
    Sdk::Send("QSSurvey.showSurvey", {{"collectorHash", collectorHash}, {"paramsJson", paramsJson}},
              [collectorHash](const SdkAnswer& a) {
                  QSSurveyDelegate* d = Instance().m_delegate;
                  if (!d) return;
                  if (a.ok)
                      d->OnSurveySubmitSuccess(ResultText(a, {{"collectorHash", collectorHash}}));
                  else
                      d->OnSurveySubmitFail(ErrorOf(a));
              });
}

QSSdkUtils& QSSdkUtils::Instance() {
    static QSSdkUtils instance;
    return instance;
}

void QSSdkUtils::SetUtilsDelegate(QSSdkUtilsDelegate* d) {
    m_delegate = d;
    if (d) Sdk::Send("QSSdkUtils.SetUtilsDelegate", nullptr, nullptr);
}

void QSSdkUtils::RequestCountryCode() {
    Sdk::Send("QSSdkUtils.RequestCountryCode", nullptr, [](const SdkAnswer& a) {
        QSSdkUtilsDelegate* d = Instance().m_delegate;
        if (!d) return;
        // Stays empty on an error or a null answer, and the delegate is called all the same. The
        // error's code and message are not passed on, so both cases look alike to it. A default
        // answer gives "US".
        std::optional<std::string> code;
        if (a.ok) {
            if (a.isDefault)
                code = "US";
            else if (!a.value.is_null())
                code = TextOf(a.value, "");
        }
        d->OnFetchCountryCodeResult(code);
    });
}

void QSAppRating::gotoAppStore() {
    Sdk::Send("QSAppRating.gotoAppStore", nullptr, nullptr);
}

}  // namespace rk::engine
