/*
 * Declares the singleton facades of the SDK's smaller services and the listener interfaces that go
 * with them. Most facades hold one raw delegate pointer that they do not own: a caller registers a
 * listener, starts a request, and the outcome comes back through the listener's virtual methods.
 * QSSmartHelp differs, with public events and an answer function passed per request, and
 * QSAppRating has neither. Every delegate method has an empty body, so a listener overrides just
 * the outcomes it cares about.
 */
#pragma once
// The SDK's remaining services: push messages, the social network, in-app help, surveys,
// utilities (country code, consent) and the store rating.
#include <optional>
#include <string>
#include <vector>

#include "engine/sdk/QSSdk.h"
#include "engine/sdk/QSTypes.h"
#include "engine/sdk/SdkEvents.h"

namespace rk::engine {

// Push messages arrive as events of the SDK (Sdk::RaiseEvent), never as answers.
class QSPushDelegate {
public:
    // Virtual so that a listener can be destroyed through a pointer to this interface.
    virtual ~QSPushDelegate() = default;
    virtual void OnReceiveNotificationMessage(const std::string& channel, bool isAppInForeground,
                                              const std::string& message) {}
    virtual void OnPushNotificationClickBack(const std::string& message) {}
    virtual void OnNotificationAuthorizationStatus(int status) {}
    virtual void OnGetNotificationAuthorizationStatus(int status) {}
    virtual void OnSdkPushRegisterReadyMessage(bool isRegister, const std::string& pushToken) {}
};

class QSPush {
public:
    static QSPush& Instance();
    void SetDelegate(QSPushDelegate* d);
    // Null until a listener is registered and again after Reset, so test the result before calling
    // through it.
    QSPushDelegate* Delegate() const { return m_delegate; }
    void Reset() { m_delegate = nullptr; }

private:
    // A plain pointer that does not keep the listener alive. A listener that is destroyed earlier
    // than this singleton must be unregistered first, or the pointer dangles.
    QSPushDelegate* m_delegate = nullptr;
};

class QSFacebookDelegate {
public:
    virtual ~QSFacebookDelegate() = default;
    virtual void OnShareSuccess(const std::string& result) {}
    virtual void OnShareError(const QSError& error) {}
    // The friends arrive here as one text, while OnGetGameFriendsSuccess hands over a list of
    // parsed TarnwickFBFriend entries.
    virtual void OnGetFacebookGetGameFriendsTwid(const std::string& friends) {}
    virtual void OnGetFacebookGetGameFriendsTwidError(const QSError& error) {}
    virtual void OnGetUserDataSuccess(const TarnwickSocialUser& user) {}
    virtual void OnGetUserDataError(const QSError& error) {}
    virtual void OnGetGameFriendsSuccess(const std::vector<TarnwickFBFriend>& friends) {}
    virtual void OnGetGameFriendsError(const QSError& error) {}
    virtual void OnGetGameInvitableFriendsSuccess(const std::vector<TarnwickFBFriend>& friends) {}
    virtual void OnGetGameInvitableFriendsError(const QSError& error) {}
    virtual void OnSendGameRequestSuccess(const std::string& result) {}
    virtual void OnSendGameRequestError(const QSError& error) {}
    virtual void OnFacebookAskPermissionSuccess(const std::string& resultJson) {}
    // Carries the permission's name next to the error, so a listener can tell which request
    // failed; the success call has just the JSON text.
    virtual void OnFacebookAskPermissionFail(const std::string& permission, const QSError& error) {}
};

class QSFacebook {
public:
    static QSFacebook& Instance();
    void SetDelegate(QSFacebookDelegate* d);
    QSFacebookDelegate* Delegate() const { return m_delegate; }

    void ShareImage(const std::string& imagePath);
    void ShareLink(const std::string& url);
    void GetTwUsersByFBFriends();
    void GetUserData();
    void GetGameFriends();
    void GetGameInvitableFriends();
    void SendGameRequest(const std::string& msg);
    void SendGameRequestWithPlatformId(const std::vector<std::string>& platformIds,
                                       const std::string& msg);
    void AskPermission(const std::string& permissionName);
    // Gives its result directly, unlike AskPermission, which returns nothing and has a success and
    // a failure method in the delegate.
    bool HasPermission(const std::string& permissionName) const;
    // Forgets the listener without deleting it; its owner remains responsible for it.
    void Reset() { m_delegate = nullptr; }

private:
    QSFacebookDelegate* m_delegate = nullptr;
};

// The help service is subscribed to (three events), and answers unread-count requests.
class QSSmartHelp {
public:
    static QSSmartHelp& Instance();
    // The errors of these events are pointers, not references as in the delegates, so a handler
    // has to check for null before reading one.
    SdkEvent<int, const QSError*> OnReceiveSmartHelpMessage;
    SdkEvent<const QSError*> OnShowSmartHelpView;
    SdkEvent<const QSError*> OnCloseSmartHelpView;

    // Shows the help view; its shown (or failed) event follows.
    void Show(QSSmartHelpType type);
    void SetCustomTags(const std::string& tag);
    // Answered through `answer` with the count (0 when the service fails).
    void RequestUnreadMessagesCount(std::function<void(int)> answer);
    void Reset();
};

class QSSurveyDelegate {
public:
    virtual ~QSSurveyDelegate() = default;
    virtual void OnSurveySubmitSuccess(const std::string& msg) {}
    virtual void OnSurveySubmitFail(const QSError& error) {}
};

class QSSurvey {
public:
    static QSSurvey& Instance();
    void SetDelegate(QSSurveyDelegate* d);
    // Null when no listener is set; a survey outcome then has nobody to go to.
    QSSurveyDelegate* Delegate() const { return m_delegate; }
    // Answered by OnSurveySubmitSuccess or OnSurveySubmitFail.
    void showSurvey(const std::string& collectorHash, const std::string& paramsJson);
    void Reset() { m_delegate = nullptr; }

private:
    QSSurveyDelegate* m_delegate = nullptr;
};

class QSSdkUtilsDelegate {
public:
    virtual ~QSSdkUtilsDelegate() = default;
    // Absent when the SDK could not tell.
    virtual void OnFetchCountryCodeResult(const std::optional<std::string>& countryCode) {}
    virtual void OnRequestIDFATrackingAuthorization(int status) {}
    virtual void OnRequestPermissionResult(const std::string& result) {}
};

class QSSdkUtils {
public:
    static QSSdkUtils& Instance();
    void SetUtilsDelegate(QSSdkUtilsDelegate* d);
    QSSdkUtilsDelegate* Delegate() const { return m_delegate; }
    // Answered by OnFetchCountryCodeResult.
    void RequestCountryCode();
    void Reset() { m_delegate = nullptr; }

private:
    QSSdkUtilsDelegate* m_delegate = nullptr;
};

// The store-rating service of the SDK's Android side.
class QSAppRating {
public:
    // Static and without a delegate or return value, so the caller gets no word on whether the
    // store opened.
    static void gotoAppStore();
};

}  // namespace rk::engine
