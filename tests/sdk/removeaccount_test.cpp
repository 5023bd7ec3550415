// The account-deletion bridge: status requests, the valid social list, verification, removal,
// kept callbacks and the e-mail address kept out of the log.
#include <functional>

#include "engine/sdk/QSAccount.h"
#include "sdk/SDKRemoveAccountManager.h"
#include "sdk_fixture.h"

namespace rk::test {

namespace {

// Checks the account-deletion bridge by answering its requests through the recording backend and
// comparing callback results, log lines and stored state. The bridge carries values from one step
// to the next: the social list selects an account type, verification sends that type and stores
// the account info, SetEmail adds to that info, and RemoveAccount sends it. The tests therefore
// make these calls in that order. Errors are followed through the same steps to show what they
// keep and what they clear.
class RemoveAccountTest : public SdkBridgeTest {
protected:
    RemoveAccountTest() { removal = Add<SDKRemoveAccountManager>(); }
    SDKRemoveAccountManager* removal;
    BoolStringCalls results;
};

// One row for each request that answers with a removal status, so the same checks run on all of
// them.
struct StatusKind {
    const char* request;
    std::function<void(SDKRemoveAccountManager&, script::OnCallBackBoolString)> start;
    // The handler's name as it stands in the log line, between the "[tarnsdk] " prefix and the
    // values.
    const char* logName;
};

}  // namespace

TEST_F(RemoveAccountTest, TheStateIsNormalBeforeAnyRequest) {
    // 2 is the starting state; an answer of QSAccountRemoving turns it into 0 in the next test.
    EXPECT_EQ(removal->GetRemoveUserState(), 2);
    EXPECT_EQ(removal->GetAccountType(), "");
}

TEST_F(RemoveAccountTest, StatusAnswersAreLoggedStoredAndKept) {
    for (const StatusKind& k : {
             StatusKind{"QSRemoveAccount.RequestAccountRemovalStatus",
                        [](auto&m, auto cb) { m.RequestAccountRemovalStatus(cb); },
                        "OnRequestAccountRemovalStatusCallback"},
             StatusKind{"QSRemoveAccount.RevokeAccountRemoval",
                        [](auto&m, auto cb) { m.RevokeAccountRemoval(cb); },
                        "OnRevokeAccountRemovalCallback"},
             StatusKind{"QSRemoveAccount.RemoveAccount",
                        [](auto&m, auto cb) { m.RemoveAccount(cb); }, "OnRemoveAccountCallback"},
         }) {
        SCOPED_TRACE(k.request);
        results.calls.clear();
        k.start(*removal, results.Callback());
        // The callback receives only the general status text, while the log also shows the twid
        // and the numeric status 3.
        Succeed(k.request, {{"twid", "42"}, {"generalStatus", "QSAccountRemoving"}, {"status", 3}});
        EXPECT_TRUE(log.Contains(std::string("[tarnsdk] ") + k.logName +
                                 ", twid: 42, accountRemoveGeneralStatus: QSAccountRemoving, "
                                 "accountRemoveStatus: 3, error: null."));
        EXPECT_EQ(removal->GetRemoveUserState(), 0);
        // Kept: a second answer (a second request) reaches the same callback.
        k.start(*removal, nullptr);
        // Replaces the null callback of the request just before it while both are still
        // unanswered. The bridge keeps one callback, not one per request, so both failures will
        // reach this one.
        k.start(*removal, results.Callback());
        // Queued without running a frame; the fixture's Fail on the next line queues the second
        // failure and delivers both.
        sdk->Fail(k.request, 9, "locked");
        Fail(k.request, 9, "locked");
        // With an error the log shows placeholder values, a null twid and status 0, in place of
        // account data.
        EXPECT_TRUE(
            log.Contains(std::string("[tarnsdk] ") + k.logName +
                         ", twid: null, accountRemoveGeneralStatus: QSAccountUnkown, "
                         "accountRemoveStatus: 0, error: {\"code\":9,\"message\":\"locked\"}."));
        // One success and two failures. An ASSERT, because the lines below index into the list.
        ASSERT_EQ(results.calls.size(), 3u);
        EXPECT_EQ(results.calls[0], std::make_pair(true, std::string("QSAccountRemoving")));
        EXPECT_EQ(results.calls[1].first, false);
        EXPECT_EQ(results.calls[1].second, R"({"code":9,"message":"locked"})");
        EXPECT_EQ(removal->GetRemoveUserState(), 0) << "an error keeps the stored state";
    }
}

TEST_F(RemoveAccountTest, TheValidSocialListAsksForFacebookAndSelectsTheFirstType) {
    struct Case {
        nlohmann::json answer;
        // The type name passed to the callback; for an empty or null answer it is
        // TWAccountTypeExpress, and the result is still a success.
        const char* reported;
        const char* typeText;
    };
    // The first entry decides: {12, 2} selects 12, Apple, although 2 was the type asked for. Types
    // may come as numbers or as names.
    for (const Case& c :
         {Case{nlohmann::json::array(), "TWAccountTypeExpress", ""},
          Case{nullptr, "TWAccountTypeExpress", ""}, Case{{12, 2}, "TWAccountTypeApple", "apple"},
          Case{{"TWAccountTypeFacebook"}, "TWAccountTypeFacebook", "fb"}}) {
        SCOPED_TRACE(c.answer.dump());
        results.calls.clear();
        removal->RequestValidSocialList(results.Callback());
        // The request names type 2 each time, whatever an earlier answer selected.
        EXPECT_EQ(sdk->Last("QSRemoveAccount.RequestValidSocialList")->args,
                  (nlohmann::json{{"accountTypes", {2}}}));
        Succeed("QSRemoveAccount.RequestValidSocialList", c.answer);
        ASSERT_EQ(results.calls.size(), 1u);
        EXPECT_EQ(results.calls[0], std::make_pair(true, std::string(c.reported)));
        EXPECT_EQ(removal->GetAccountType(), c.typeText);
    }
    removal->RequestValidSocialList(results.Callback());
    // A failure is reported as JSON with its code, and the message member is present even when no
    // message was given.
    Fail("QSRemoveAccount.RequestValidSocialList", 4);
    EXPECT_EQ(results.calls.back(),
              std::make_pair(false, std::string(R"({"code":4,"message":""})")));
}

TEST_F(RemoveAccountTest, VerificationStoresTheInfoAndRemovalSendsItWithTheEmail) {
    // Needs no callback: the bridge selects the type from the answer by itself.
    removal->RequestValidSocialList(nullptr);
    Succeed("QSRemoveAccount.RequestValidSocialList", {2});
    removal->VerifyUserIdentity(results.Callback());
    // The accountType 2 comes from the list answered above; VerifyUserIdentity is not given one by
    // its caller.
    EXPECT_EQ(sdk->Last("QSRemoveAccount.VerifyUserIdentity")->args,
              (nlohmann::json{{"region", 0}, {"accountType", 2}}));
    Succeed("QSRemoveAccount.VerifyUserIdentity", {{"twid", "42"}, {"accountType", 2}});
    ASSERT_EQ(results.calls.size(), 1u);
    // The answer had no e-mail, yet the text handed to the callback includes that member.
    EXPECT_EQ(results.calls[0],
              std::make_pair(true, std::string(R"({"twid":"42","accountType":2,"email":""})")));
    // Changes the stored info, so it has to come after a successful verification and before the
    // removal.
    removal->SetEmail("bob@example.com");
    removal->RemoveAccount(nullptr);
    // All three values come from the stored info, since RemoveAccount receives only a callback.
    EXPECT_EQ(sdk->Last("QSRemoveAccount.RemoveAccount")->args,
              (nlohmann::json{{"twid", "42"}, {"accountType", 2}, {"email", "bob@example.com"}}));
    // A new verification forgets the old info first; a failed one leaves none.
    removal->VerifyUserIdentity(results.Callback());
    Fail("QSRemoveAccount.VerifyUserIdentity", 3);
    EXPECT_FALSE(results.calls.back().first);
    // The info from the first verification is gone too, so a later removal cannot send the old
    // account.
    EXPECT_EQ(removal->RemovalAccountInfo(), std::nullopt);
    removal->SetEmail("ignored@example.com");  // no info: nothing to set
    EXPECT_EQ(removal->RemovalAccountInfo(), std::nullopt);
}

TEST_F(RemoveAccountTest, TheEmailVerificationResultIsLoggedWithoutTheAddress) {
    // Arrives as an event, so no request has to be made first.
    Raise("QSRemoveAccount.OnRequestDeleteAccountEmailVerificationCodeCallback",
          {{"info", {{"twid", "42"}, {"accountType", 2}, {"email", "bob@example.com"}}}});
    // The email member is left out of the logged JSON altogether, not masked.
    EXPECT_TRUE(log.Contains(
        "[tarnsdk] OnRequestDeleteAccountEmailVerificationCodeCallback, qsBaseRemovalAccountInfo: "
        R"({"twid":"42","accountType":2}, error: null.)"));
    // Carries only an error, so the info part of the log line reads null.
    Raise("QSRemoveAccount.OnRequestDeleteAccountEmailVerificationCodeCallback",
          {{"error", {{"code", 8}, {"message", "late"}}}});
    EXPECT_TRUE(log.Contains(
        "[tarnsdk] OnRequestDeleteAccountEmailVerificationCodeCallback, qsBaseRemovalAccountInfo: "
        R"(null, error: {"code":8,"message":"late"}.)"));
    // Searches the lines captured during the whole test, so it covers both events.
    ExpectNotLogged({"bob@example.com"});
}

TEST_F(RemoveAccountTest, AccountTypeTextsAndThePolicy) {
    struct Case {
        int type;
        const char* text;
    };
    // Only 2 and 12 have a text here; zero, a negative number and 22 show that other values are
    // accepted without failing.
    for (const Case& c :
         {Case{2, "fb"}, Case{12, "apple"}, Case{0, ""}, Case{-1, ""}, Case{22, ""}})
        EXPECT_EQ(SDKRemoveAccountManager::GetAccountTypeToString(c.type), c.text) << c.type;
    // The policy address comes from a string resource query, so it returns directly and needs no
    // callback or frame.
    sdk->SetQuery("QSSdk.GetStringResource", "https://example.com/deletion-policy");
    EXPECT_EQ(removal->GetDelAccountPolicy(), "https://example.com/deletion-policy");
    EXPECT_EQ(sdk->Last("QSSdk.GetStringResource")->args,
              (nlohmann::json{{"key", "qs_account_deletion_policy"}}));
}

}  // namespace rk::test
