// Push, sharing and friends, help, surveys and utilities: one-shot against kept callbacks.
#include <functional>

#include "sdk/SDKFAQManager.h"
#include "sdk/SDKPushManager.h"
#include "sdk/SDKRateManager.h"
#include "sdk/SDKShareManager.h"
#include "sdk/SDKSurvey.h"
#include "sdk/SDKUtilsManager.h"
#include "sdk_fixture.h"

namespace rk::test {

// Exercises the push, share, help, survey, utility and rating bridges through the recording
// backend, mostly to pin down how long each callback lives. A test adds a bridge, starts a request
// or sets a callback, then delivers an answer with Succeed or Fail or an event with Raise, each of
// which runs one frame. One-shot callbacks are proved by a second delivery that must go unheard,
// kept ones by a second delivery that must be heard. The log is checked as well, both for lines
// that must appear and for a token that must not.
TEST_F(SdkBridgeTest, PushMessagesAreStoredLoggedAndCleared) {
    auto* push = Add<SDKPushManager>();
    EXPECT_EQ(push->GetReceiveNotificationMessage(), "");
    Raise("QSPush.OnReceiveNotificationMessage",
          {{"channel", "promo"}, {"isAppInForeground", true}, {"message", "Free spins!"}});
    // The foreground flag is logged as 1, and the three values are joined with hyphens.
    EXPECT_TRUE(log.Contains("xxx OnReceiveNotificationMessagepromo-1-Free spins!"));
    // The stored text leaves out the foreground flag, which has a field of its own.
    EXPECT_EQ(push->GetReceiveNotificationMessage(),
              R"({"channel":"promo","message":"Free spins!"})");
    EXPECT_TRUE(push->ReceiveNotificationIsAppInForeground);
    // Has to reset the flag along with the text, or the flag would describe a message that is
    // gone.
    push->ClearReceiveNotificationMessage();
    EXPECT_EQ(push->GetReceiveNotificationMessage(), "");
    EXPECT_FALSE(push->ReceiveNotificationIsAppInForeground);
    // A click goes into its own field and keeps only the message text.
    Raise("QSPush.OnPushNotificationClickBack", {{"message", "daily"}});
    EXPECT_EQ(push->PushNotificationClickBack, "daily");
}

TEST_F(SdkBridgeTest, ThePushTokenIsStoredButNeverLogged) {
    auto* push = Add<SDKPushManager>();
    Raise("QSPush.OnSdkPushRegisterReadyMessage",
          {{"isRegister", true}, {"pushToken", "fcm-token-5521"}});
    // The token stays readable for scripts; the log gets only the notice that one arrived.
    EXPECT_EQ(push->SdkPushRegisterReadyMessage, "fcm-token-5521");
    EXPECT_TRUE(log.Contains("push token received"));
    ExpectNotLogged({"fcm-token-5521"});
}

TEST_F(SdkBridgeTest, NotificationAuthorisationAnswersAreOneShot) {
    auto* push = Add<SDKPushManager>();
    struct Case {
        const char* event;
        // Sets the callback that belongs to this event; the two events have separate setters.
        std::function<void(script::OnCallBackInt)> set;
    };
    for (const Case& c : {
             Case{"QSPush.OnNotificationAuthorizationStatus",
                  [&](auto cb) { push->SetRequestInAppNotificationAuthorizationCallBack(cb); }},
             Case{"QSPush.OnGetNotificationAuthorizationStatus",
                  [&](auto cb) { push->SetGetAppNotificationAuthorizationStatusCallBack(cb); }},
         }) {
        SCOPED_TRACE(c.event);
        std::vector<int> got;
        c.set([&](int s) { got.push_back(s); });
        Raise(c.event, {{"status", 3}});
        // The callback was released by the first event, so status 1 reaches nobody and got still
        // holds only 3.
        Raise(c.event, {{"status", 1}});
        EXPECT_EQ(got, std::vector<int>{3});
    }
}

namespace {

struct ShareKind {
    const char* name;
    std::function<void(SDKShareManager&, script::OnCallBackBoolString)> start;
    // Not unique: two kinds use QSFacebook.SendGameRequest and differ only in the arguments they
    // send.
    const char* request;
    nlohmann::json success;
    // A string answer is passed on unchanged, while an object such as the one for ShareLink
    // becomes its JSON text.
    std::string successText;
    // Usually the bare code as text; AskPermission gives back the name of the permission that was
    // asked for.
    std::string failureText;  // for error code 17
};

}  // namespace

TEST_F(SdkBridgeTest, ShareRequestsReportOnceOnSuccessAndFailure) {
    auto* share = Add<SDKShareManager>();
    const std::vector<ShareKind> kinds = {
        {"ShareImage", [](auto& m, auto cb) { m.ShareImage("/tmp/win.png", cb); },
         "QSFacebook.ShareImage", "post-1", "post-1", "17"},
        {"ShareLink",
         [](auto& m, auto cb) { m.ShareLink("https://x", cb); },
         "QSFacebook.ShareLink",
         {{"postId", "p"}},
         R"({"postId":"p"})",
         "17"},
        {"GetTwUsersByFBFriends", [](auto& m, auto cb) { m.GetTwUsersByFBFriends(cb); },
         "QSFacebook.GetTwUsersByFBFriends", "[\"1\",\"2\"]", "[\"1\",\"2\"]", "17"},
        {"SendGameRequestToAll", [](auto& m, auto cb) { m.SendGameRequestToAll("hi", cb); },
         "QSFacebook.SendGameRequest", "req-1", "req-1", "17"},
        {"SendGameRequestWithPlatformId",
         [](auto& m, auto cb) {
             m.SendGameRequestWithPlatformId({"a", "b"}, "hi", cb);
         },
         "QSFacebook.SendGameRequest", "req-2", "req-2", "17"},
        {"AskPermission", [](auto& m, auto cb) { m.AskPermission("user_friends", cb); },
         "QSFacebook.AskPermission", "{\"granted\":true}", "{\"granted\":true}", "user_friends"},
    };
    for (const ShareKind& k : kinds) {
        SCOPED_TRACE(k.name);
        // A new recorder for each kind, so the comparison at the end sees just that kind's calls.
        BoolStringCalls r;
        k.start(*share, r.Callback());
        Succeed(k.request, k.success);
        // The first answer used up the callback, so it has to be passed again for the failure to
        // be heard.
        k.start(*share, r.Callback());
        Fail(k.request, 17, "no network");
        // One-shot: a stray third answer reaches no one.
        k.start(*share, nullptr);
        // Succeed asserts that the request was asked, which is why one is started with no
        // callback. Had the bridge kept the old callback, r would now hold a third entry.
        Succeed(k.request, k.success);
        EXPECT_EQ(r.calls, (std::vector<std::pair<bool, std::string>>{{true, k.successText},
                                                                      {false, k.failureText}}));
    }
    // Last returns the newest request, so this relies on the platform-id row standing after
    // SendGameRequestToAll in the table.
    EXPECT_EQ(sdk->Last("QSFacebook.SendGameRequest")->args,
              (nlohmann::json{{"platformIds", {"a", "b"}}, {"msg", "hi"}}));
}

TEST_F(SdkBridgeTest, TheSocialProfileAndFriendsComeAsObjectsWithAnErrorCode) {
    auto* share = Add<SDKShareManager>();
    std::vector<std::tuple<bool, std::optional<engine::TarnwickSocialUser>, int64_t>> users;
    auto userCb = [&](bool ok, std::optional<engine::TarnwickSocialUser> u, int64_t code) {
        users.emplace_back(ok, u, code);
    };
    share->GetUserData(userCb);
    Succeed("QSFacebook.GetUserData", {{"id", "fb-9"}, {"name", "Ann"}});
    share->GetUserData(userCb);
    Fail("QSFacebook.GetUserData", 190);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_TRUE(std::get<0>(users[0]));
    ASSERT_TRUE(std::get<1>(users[0]).has_value());
    EXPECT_EQ(std::get<1>(users[0])->name, "Ann");
    // -1 stands for no error; a failure gives the backend's own code, 190 below, and no user.
    EXPECT_EQ(std::get<2>(users[0]), -1);
    EXPECT_FALSE(std::get<0>(users[1]));
    EXPECT_FALSE(std::get<1>(users[1]).has_value());
    EXPECT_EQ(std::get<2>(users[1]), 190);

    // Game friends then invitable friends before the first answer: one field, so only the
    // second callback is ever called.
    int firstCalls = 0;
    std::vector<std::pair<size_t, int64_t>> second;
    share->GetGameFriends([&](bool, auto, int64_t) { ++firstCalls; });
    share->GetGameInvitableFriends(
        [&](bool, std::optional<std::vector<engine::TarnwickFBFriend>> f, int64_t code) {
            // 99 marks an absent list, so it cannot be confused with a real count.
            second.emplace_back(f ? f->size() : 99, code);
        });
    // Both answers are queued before a single frame runs, so they are delivered one after the
    // other.
    sdk->Succeed("QSFacebook.GetGameFriends", {{{"id", "1"}, {"name", "Bo"}}});
    sdk->Fail("QSFacebook.GetGameInvitableFriends", 4);
    Frames(1);
    EXPECT_EQ(firstCalls, 0);
    // The friends answer reaches the callback set by the second request, with one friend and code
    // -1, and clears the field. The failure with code 4 then finds no callback.
    EXPECT_EQ(second, (std::vector<std::pair<size_t, int64_t>>{{1, -1}}));
    share->Dispose();
    EXPECT_FALSE(share->OnGetFriendCallBack);
}

TEST_F(SdkBridgeTest, TheUnreadCountIsOneShotFromEitherAnswer) {
    auto* faq = Add<SDKFAQManager>();
    std::vector<int> counts;
    faq->RequestUnreadMessagesCount(true, [&](int n) { counts.push_back(n); });
    Succeed("QSSmartHelp.RequestUnreadMessagesCount", 4);
    // This request is left unanswered; the event below delivers the count in its place.
    faq->RequestUnreadMessagesCount(false, [&](int n) { counts.push_back(n); });
    Raise("QSSmartHelp.OnReceiveSmartHelpMessage", {{"count", 6}});
    Raise("QSSmartHelp.OnReceiveSmartHelpMessage", {{"count", 7}});
    // The request's answer gave 4 and the first event gave 6. By the second event the callback was
    // gone, so 7 appears only in the log.
    EXPECT_EQ(counts, (std::vector<int>{4, 6}));
    EXPECT_TRUE(log.Contains("SDKFAQManager OnReceiveSmartHelpMessage count:7 error:null"));
    faq->ShowFAQs();
    // Both help pages use the same request and differ in type: 0 for the FAQs, 1 for the
    // conversation.
    EXPECT_EQ(sdk->Last("QSSmartHelp.Show")->args, (nlohmann::json{{"type", 0}}));
    Succeed("QSSmartHelp.Show");
    EXPECT_TRUE(log.Contains("SDKFAQManager OnSgowSmartHelpView error:null"));
    faq->ShowConversation();
    EXPECT_EQ(sdk->Last("QSSmartHelp.Show")->args, (nlohmann::json{{"type", 1}}));
    Raise("QSSmartHelp.OnCloseSmartHelpView", {{"error", {{"code", 2}, {"message", "x"}}}});
    EXPECT_TRUE(
        log.Contains(R"(SDKFAQManager OnCloseSmartHelpView error:{"code":2,"message":"x"})"));
    faq->SetCustomTags("vip");
    EXPECT_EQ(sdk->Last("QSSmartHelp.SetCustomTags")->args, (nlohmann::json{{"tag", "vip"}}));
}

TEST_F(SdkBridgeTest, TheSurveyCallbackIsKept) {
    auto* survey = Add<SDKSurvey>();
    BoolStringCalls r;
    survey->ShowSurvey("hash-1", "{}", r.Callback());
    // The parameters travel as the text they were given, not as a parsed object.
    EXPECT_EQ(sdk->Last("QSSurvey.showSurvey")->args,
              (nlohmann::json{{"collectorHash", "hash-1"}, {"paramsJson", "{}"}}));
    Succeed("QSSurvey.showSurvey", "thanks");
    survey->ShowSurvey("hash-2", "{}", r.Callback());
    Fail("QSSurvey.showSurvey", 3, "closed");
    EXPECT_EQ(r.calls, (std::vector<std::pair<bool, std::string>>{
                           {true, "thanks"}, {false, R"({"code":3,"message":"closed"})"}}));
    // Still set after both a success and a failure; a new ShowSurvey replaces it.
    EXPECT_TRUE(survey->OnSurveySubmitCallBack);
}

TEST_F(SdkBridgeTest, CountryCodeCallbackIsKeptAndRunsForEveryResult) {
    auto* utils = Add<SDKUtilsManager>();
    int calls = 0;
    utils->RequestCountryCode([&] { ++calls; });
    Succeed("QSSdkUtils.RequestCountryCode", "DE");
    EXPECT_EQ(utils->GetCountryCode(), "DE");
    EXPECT_TRUE(log.Contains("[tarnsdk] OnFetchCountryCodeResult, countryCode: DE."));
    // No second request was made, yet the kept callback runs again. A null code counts as a result
    // too: it replaces the stored DE and is logged as null.
    Raise("QSSdkUtils.OnFetchCountryCodeResult", {{"countryCode", nullptr}});
    EXPECT_TRUE(log.Contains("[tarnsdk] OnFetchCountryCodeResult, countryCode: null."));
    EXPECT_EQ(utils->GetCountryCode(), "");
    EXPECT_EQ(calls, 2);
}

TEST_F(SdkBridgeTest, UtilityAnswers) {
    auto* utils = Add<SDKUtilsManager>();
    std::vector<int> idfa;
    utils->SetRequestIDFATrackingAuthorizationCallBack([&](int s) { idfa.push_back(s); });
    Raise("QSSdkUtils.OnRequestIDFATrackingAuthorization", {{"status", 3}});
    // The second status is dropped because the first one released the callback.
    Raise("QSSdkUtils.OnRequestIDFATrackingAuthorization", {{"status", 2}});
    EXPECT_EQ(idfa, std::vector<int>{3});

    int permissionCalls = 0;
    utils->SetRequestPermissionsCallBack([&](std::string) { ++permissionCalls; });
    Raise("QSSdkUtils.OnRequestPermissionResult", {{"result", "granted"}});
    // A permission result empties the field without calling the callback, which the next check
    // confirms.
    EXPECT_EQ(permissionCalls, 0);
    EXPECT_FALSE(utils->requestPermissionsCallBack);

    // Starts at -1 so that an answer can be told from no call at all.
    int consent = -1;
    utils->ShowCMPConsentView([&](int v) { consent = v; });
    // No frame has run since the call, so the value 2 can only have been given from inside
    // ShowCMPConsentView.
    EXPECT_EQ(consent, 2) << "answered before returning";
    EXPECT_EQ(utils->GetShowCMPCount(), 0);
    EXPECT_EQ(utils->GetAllCmpPurposeIdStatus(), std::nullopt);
}

TEST_F(SdkBridgeTest, RatingOpensTheStorePage) {
    auto* rate = Add<SDKRateManager>();
    rate->gotoAppStore();
    EXPECT_EQ(sdk->Requests().back(), "QSAppRating.gotoAppStore");
}

TEST_F(SdkBridgeTest, AnUnknownEventIsReportedAndChangesNothing) {
    // No bridge is added here: the name is checked by the event dispatch itself, which logs it and
    // lets the frame go on.
    Raise("QSPush.OnNoSuchThing", nullptr);
    EXPECT_TRUE(log.Contains("sdk: unknown event 'QSPush.OnNoSuchThing'"));
}

}  // namespace rk::test
