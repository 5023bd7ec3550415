// The account bridge: login kinds, binding, logout, bind info, the session, and what the log
// never shows.
#include <functional>

#include "engine/sdk/QSAccount.h"
#include "sdk/SDKAccountManager.h"
#include "sdk_fixture.h"

namespace rk::test {

namespace {

// Drives an SDKAccountManager over a recording SDK backend. A test calls the bridge, checks the
// recorded request, then plays the SDK's part with Succeed or Fail and looks at the callback, the
// log and the stored session. An answer has to follow its request, because the bridge answers
// later and not inside the call. This session is both the payload the SDK returns and, through
// SessionText, the source of the text that callbacks and GetUserSession are expected to give.
const nlohmann::json kSession = {{"accountType", 2},         {"Twid", "777"},
                                 {"sessionKey", "SK-9f3a"},  {"email", "ann@example.com"},
                                 {"accessToken", "AT-77c1"}, {"name", "Ann"}};

// The expected text takes the same FromJson and ToJsonString route as the engine's session type,
// so comparisons don't depend on a hand-written member order.
std::string SessionText() {
    return engine::QSSession::FromJson(kSession).ToJsonString();
}

// The manager is added in the constructor, so a test body starts with a live bridge and an empty
// recorder. GoogleTest builds a new fixture for each test, so callbacks and results don't carry
// over between tests, only between passes of a loop inside one.
class AccountTest : public SdkBridgeTest {
protected:
    AccountTest() { account = Add<SDKAccountManager>(); }
    // Plain pointer to a component that engine::DestroyImmediate can end; don't dereference it
    // after that.
    SDKAccountManager* account;
    BoolStringCalls results;
};

// One row per way to log in. The manager is passed to start as an argument, not captured, because
// the table is static and outlives the fixture of a single test.
struct LoginKind {
    const char* name;
    std::function<void(SDKAccountManager&, script::OnCallBackBoolString)> start;
    // Three of the four rows share QSAccount.Login, so this name also decides the shape of the
    // answer and the success log line.
    const char* request;
    // nullptr makes this a JSON null, which is what a login without a type is expected to record
    // as its arguments.
    nlohmann::json args;
    const char* requestLog;  // logged when asked; "" for none
};

const std::vector<LoginKind>& LoginKinds() {
    static const std::vector<LoginKind> kKinds = {
        {"OnLogin", [](SDKAccountManager& m, auto cb) { m.OnLogin(std::move(cb)); },
         "QSAccount.Login", nullptr, "xxx OnLogin no type "},
        {"OnLoginWithSDKUI", [](SDKAccountManager& m, auto cb) { m.OnLoginWithSDKUI(cb); },
         "QSAccount.Login", nullptr, ""},
        {"OnLoginWithType",
         [](SDKAccountManager& m, auto cb) { m.OnLoginWithType(12, std::move(cb)); },
         "QSAccount.Login",
         {{"accountType", 12}},
         "xxx OnLogin  TWAccountTypeApple"},
        {"OnBindOrLogin",
         [](SDKAccountManager& m, auto cb) { m.OnBindOrLogin(2, std::move(cb)); },
         "QSAccount.BindOrLogin",
         {{"accountType", 2}},
         ""},
    };
    return kKinds;
}

}  // namespace

TEST_F(AccountTest, EveryLoginKindReportsTheSessionOnceAndEmptiesItsCallback) {
    for (const LoginKind& kind : LoginKinds()) {
        SCOPED_TRACE(kind.name);
        // The rows share one manager and one log, so both records are emptied; otherwise a line
        // logged by the previous row could satisfy this row's checks.
        results.calls.clear();
        log.Clear();
        kind.start(*account, results.Callback());
        // Last gives a pointer that may be null, so the test stops here before dereferencing it.
        ASSERT_NE(sdk->Last(kind.request), nullptr);
        EXPECT_EQ(sdk->Last(kind.request)->args, kind.args);
        // An empty requestLog skips the check; it does not assert that nothing was logged.
        if (*kind.requestLog) {
            EXPECT_TRUE(log.Contains(kind.requestLog));
        }
        EXPECT_TRUE(results.calls.empty()) << "answered inside the request";
        // BindOrLogin wraps the session in an object beside isBind, while a plain login is
        // answered with the session itself. Both must end in the same callback text.
        Succeed(kind.request, std::string(kind.request) == "QSAccount.BindOrLogin"
                                  ? nlohmann::json{{"isBind", true}, {"session", kSession}}
                                  : kSession);
        ASSERT_EQ(results.calls.size(), 1u);
        EXPECT_EQ(results.calls[0], std::make_pair(true, SessionText()));
        // Login callbacks are one-shot: the slot is empty again once the answer has been reported.
        EXPECT_FALSE(account->OnLoginCallBack);
        EXPECT_TRUE(log.Contains(std::string(kind.request) == "QSAccount.BindOrLogin"
                                     ? "[tarnsdk] User OnBindOrLoginSuccess account, isBind: True."
                                     : "xxx [tarnsdk] User logged in success."));
        EXPECT_TRUE(account->IsUserLoggedIn());
        EXPECT_EQ(account->GetUserSession(), SessionText());
    }
}

// A failed login makes the bridge ask for a logout by itself. The login callback gets false with
// the error as JSON, and the logout callback, if set, runs later, when that logout is answered.
TEST_F(AccountTest, ALoginErrorLogsTheCodeLogsOutAndReportsTheErrorJson) {
    // The unset case runs first, while the logout slot is still empty.
    for (bool logoutCallbackSet : {false, true}) {
        SCOPED_TRACE(logoutCallbackSet);
        results.calls.clear();
        int logouts = 0;
        if (logoutCallbackSet) account->OnLogoutCallBack = [&] { ++logouts; };
        account->OnLogin(results.Callback());
        // Counted after OnLogin and compared as a difference, because the logout of the earlier
        // pass stays in the record. On the second pass the count goes from 1 to 2.
        size_t logoutsAsked = sdk->Count("QSAccount.Logout");
        Fail("QSAccount.Login", 1002, "cancelled");
        EXPECT_TRUE(log.Contains("xxx [tarnsdk] User login failed, error: 1002"));
        EXPECT_EQ(sdk->Count("QSAccount.Logout"), logoutsAsked + 1);
        ASSERT_EQ(results.calls.size(), 1u);
        EXPECT_EQ(results.calls[0],
                  std::make_pair(false, std::string(R"({"code":1002,"message":"cancelled"})")));
        // Answers the logout that the failure itself requested; the test never calls OnLogout.
        Succeed("QSAccount.Logout");
        EXPECT_EQ(logouts, logoutCallbackSet ? 1 : 0);
        EXPECT_TRUE(log.Contains("[tarnsdk] User logged out."));
    }
}

// There is one login slot but two pending requests. The second OnLogin overwrites the slot, the
// first answer goes to the second callback and empties it, and the second answer finds nothing to
// call. Hence 0 calls and 1 call, not 1 and 1.
TEST_F(AccountTest, ASecondLoginBeforeTheAnswerReplacesTheFirstCallback) {
    BoolStringCalls first, second;
    account->OnLogin(first.Callback());
    account->OnLogin(second.Callback());
    Succeed("QSAccount.Login", kSession);
    Succeed("QSAccount.Login", kSession);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls.size(), 1u);
}

TEST_F(AccountTest, BindingAndBindOrLoginFailuresReachTheirCallbacks) {
    struct Case {
        std::function<void(BoolStringCalls&)> start;
        const char* request;
        const char* errorLog;
    };
    for (const Case& c : {
             Case{[&](BoolStringCalls& r) { account->OnBindAccount(2, r.Callback()); },
                  "QSAccount.BindAccount", "[tarnsdk] User bind account failed, error: 7."},
             Case{[&](BoolStringCalls& r) { account->OnBindOrLogin(2, r.Callback()); },
                  "QSAccount.BindOrLogin",
                  "[tarnsdk] User OnBindOrLoginError account failed, error: 7."},
         }) {
        SCOPED_TRACE(c.request);
        // A new recorder per case. The callback refers to it, so the answer has to arrive before
        // the pass ends.
        BoolStringCalls r;
        c.start(r);
        Fail(c.request, 7, "denied");
        ASSERT_EQ(r.calls.size(), 1u);
        EXPECT_EQ(r.calls[0],
                  std::make_pair(false, std::string(R"({"code":7,"message":"denied"})")));
        EXPECT_TRUE(log.Contains(c.errorLog));
    }
    // BindAccount and BindOrLogin use different slots, the bind one and the login one; a failure
    // must empty them just as a success does.
    EXPECT_FALSE(account->OnBindCallBack);
    EXPECT_FALSE(account->OnLoginCallBack);
}

TEST_F(AccountTest, ABoundAccountReachesTheBindCallbackAndNoSecretReachesTheLog) {
    account->OnBindAccount(2, results.Callback());
    Succeed("QSAccount.BindAccount", kSession);
    ASSERT_EQ(results.calls.size(), 1u);
    EXPECT_EQ(results.calls[0], std::make_pair(true, SessionText()));
    EXPECT_FALSE(account->OnBindCallBack);
    // Every path that handles the session, then the log is searched for its secrets.
    account->OnLogin(results.Callback());
    Succeed("QSAccount.Login", kSession);
    account->OnBindOrLogin(2, results.Callback());
    Succeed("QSAccount.BindOrLogin", kSession);
    // A null callback is allowed; the answer is still processed, so its logging is covered too.
    account->GetBindInfo(nullptr);
    // The email appears at the top level and again inside the social detail, so a log line
    // printing either part would be caught.
    Succeed("QSAccount.GetBindInfo",
            {{"uid", "777"},
             {"email", "ann@example.com"},
             {"socialDetail", {{{"accountType", 2}, {"email", "ann@example.com"}}}}});
    // Shows that the session really passed through the bridge, so the search below is not passing
    // merely because nothing was handled.
    EXPECT_EQ(account->GetUserSession(), SessionText());
    ExpectNotLogged({"SK-9f3a", "AT-77c1", "ann@example.com"});
}

TEST_F(AccountTest, BindInfoJoinsEachAccountsJsonWithATrailingSeparator) {
    // The fourth member is empty here and missing from the payload below, so absent members must
    // read as empty text.
    engine::QSSocialAccountInfo fb{2, "fb-1", "Ann", ""};
    engine::QSSocialAccountInfo apple{12, "ap-2", "Ann A", ""};
    struct Case {
        nlohmann::json detail;
        std::string expected;
    };
    // An empty list must give empty text, not an absent one. In the second case the account type
    // comes once as the number 2 and once as the name TWAccountTypeApple, which must read as 12.
    // The separator follows the last entry as well.
    for (const Case& c :
         {Case{nlohmann::json::array(), ""},
          Case{{{{"accountType", 2}, {"socialId", "fb-1"}, {"name", "Ann"}},
                {{"accountType", "TWAccountTypeApple"}, {"socialId", "ap-2"}, {"name", "Ann A"}}},
               fb.ToJsonString() + "<json_split>" + apple.ToJsonString() + "<json_split>"}}) {
        // The outer optional records whether the callback ran, the inner one is the text it was
        // given. With a single optional, an absent text would look like no call.
        std::optional<std::optional<std::string>> got;
        account->GetBindInfo([&](std::optional<std::string> text) { got = text; });
        Succeed("QSAccount.GetBindInfo", {{"uid", "777"}, {"socialDetail", c.detail}});
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.expected);
        EXPECT_TRUE(log.Contains("[tarnsdk] OnGetBindInfoSuccess. 777"));
    }
    // The expected text above comes from ToJsonString itself, so this pins part of its literal
    // form: a numeric type followed directly by the id.
    EXPECT_NE(fb.ToJsonString().find(R"("accountType":2,"socialId":"fb-1")"), std::string::npos);
}

TEST_F(AccountTest, ABindInfoErrorGivesAnAbsentText) {
    std::optional<std::optional<std::string>> got;
    account->GetBindInfo([&](std::optional<std::string> text) { got = text; });
    Fail("QSAccount.GetBindInfo", 5);
    ASSERT_TRUE(got.has_value());
    // An error gives no text at all, which lets a script tell it from a successful answer with no
    // linked accounts, reported as "".
    EXPECT_EQ(*got, std::nullopt);
    EXPECT_TRUE(log.Contains("[tarnsdk] OnGetBindInfoError. 5"));
    EXPECT_FALSE(account->OnGetBindInfoCallBack);
}

TEST_F(AccountTest, NoSessionBeforeLoginAndAfterLogout) {
    EXPECT_FALSE(account->IsUserLoggedIn());
    EXPECT_EQ(account->GetUserSession(), std::nullopt);
    // Logging in without a callback still stores the session.
    account->OnLogin(nullptr);
    Succeed("QSAccount.Login", kSession);
    EXPECT_TRUE(account->IsUserLoggedIn());
    int logouts = 0;
    account->OnLogout([&] { ++logouts; });
    Succeed("QSAccount.Logout");
    EXPECT_EQ(logouts, 1);
    EXPECT_FALSE(account->OnLogoutCallBack);
    EXPECT_EQ(account->GetUserSession(), std::nullopt);
}

TEST_F(AccountTest, ForwardsAndQueries) {
    sdk->SetQuery("QSAccount.IsSigninAppleAvailable", true);
    EXPECT_TRUE(account->IsSigninAppleAvailable());
    account->OnUserInfoUpdate("s1", "u1", "Ann", "12", "3", true);
    ASSERT_NE(sdk->Last("QSSdk.LogUserInfoUpdate"), nullptr);
    EXPECT_EQ(sdk->Last("QSSdk.LogUserInfoUpdate")->args, (nlohmann::json{{"serverId", "s1"},
                                                                          {"userId", "u1"},
                                                                          {"userName", "Ann"},
                                                                          {"userLevel", "12"},
                                                                          {"userVipLevel", "3"},
                                                                          {"isPaidUser", true}}));
    account->StartGameServer();
    account->EndGameServer();
    account->OnCreateNewExpressAccount();
    // Copied once so that both iterators below belong to the same vector.
    auto calls = sdk->Requests();
    // Looks at the last three requests, since earlier ones are in the record too; their order must
    // match the calls.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"QSSdk.startGameServer", "QSSdk.endGameServer",
                                        "QSAccount.CreateNewExpressAccount"}));
}

TEST_F(AccountTest, RegistersWhenItStartsAndUnregistersWhenDestroyed) {
    EXPECT_EQ(engine::QSAccount::Instance().Delegate(), account);
    EXPECT_EQ(SDKAccountManager::Instance(), account);
    // Leaves a login pending so that its answer arrives after the bridge is gone.
    account->OnLogin(results.Callback());
    engine::DestroyImmediate(account);
    // Destruction must clear both registrations, the engine's delegate and the static instance, or
    // a later answer would be sent to a dead object.
    EXPECT_EQ(engine::QSAccount::Instance().Delegate(), nullptr);
    EXPECT_EQ(SDKAccountManager::Instance(), nullptr);
    Succeed("QSAccount.Login", kSession);  // arrives with no one to tell: no crash
    EXPECT_TRUE(results.calls.empty());
}

TEST_F(AccountTest, DisposeEmptiesTheFourCallbacks) {
    // None of these four requests is answered, so the slots are still filled when Dispose runs and
    // only Dispose can have emptied them.
    account->OnLogin(results.Callback());
    account->OnBindAccount(2, results.Callback());
    account->GetBindInfo([](std::optional<std::string>) {});
    account->OnLogout([] {});
    account->Dispose();
    EXPECT_FALSE(account->OnLoginCallBack);
    EXPECT_FALSE(account->OnBindCallBack);
    EXPECT_FALSE(account->OnGetBindInfoCallBack);
    EXPECT_FALSE(account->OnLogoutCallBack);
}

}  // namespace rk::test
