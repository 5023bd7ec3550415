// The desktop SDK through the bridges: the documented default of every answered request, the
// scripted answers of queries, and events that follow an answer.
#include <functional>

#include "engine/sdk/DesktopSdk.h"
#include "sdk/SdkBridges.h"
#include "sdk_fixture.h"

namespace rk::test {

namespace {

// Runs the script bridges against a desktop backend built from JSON text and checks what their
// callbacks receive. Use installs a backend for a scenario, Bridge finds or creates the component
// that asks, and Frames lets the answer come back into a local variable. The backend installed
// last answers for bridges that already exist, so a test must call Use before the request it wants
// to influence. The later tests cover scripted queries, delayed events, scenarios refused while
// parsing and an answer that fails on delivery.
class DesktopTest : public SdkBridgeTest {
public:
    // FromText runs before SetBackend, so a scenario it refuses throws std::runtime_error while
    // the current backend stays installed. Bridges are not rebuilt; their next request simply goes
    // to the new backend.
    void Use(const std::string& scenario) {
        engine::Sdk::SetBackend(engine::DesktopSdkBackend::FromText(scenario));
    }
    // Public because the case lambdas call it through a DesktopTest&, and protected access from
    // the class TEST_F derives would not allow that.
    template <class T>
    T* Bridge() {
        // A live instance is reused without running a frame; a missing one goes through Add, which
        // runs one frame to register it.
        T* c = T::Instance();
        return c ? c : Add<T>();
    }
    // Needs no callback; the frame lets the login answer arrive before the caller's own request is
    // made.
    void SignIn() {
        Bridge<SDKAccountManager>()->OnLogin(nullptr);
        Frames(1);
    }
};

struct DefaultCase {
    const char* request;
    // When true, SignIn runs on the new backend before start is called.
    bool signedIn;
    // Starts the request and returns where its result text will be.
    std::function<void(DesktopTest&, std::string&)> start;
    // The whole text left in the result string, compared exactly, so key order in the JSON counts.
    std::string expected;
};

}  // namespace

TEST_F(DesktopTest, EveryUnscriptedRequestGetsItsDocumentedDefault) {
    // Uses the engine's own serialiser, so the expected text follows its key order. Only the
    // account type differs between cases: 0 for a plain login, 2 and 12 where the request names a
    // type.
    auto session = [](int type) {
        engine::QSSession s;
        s.accountType = type;
        s.Twid = "10001";
        s.sessionKey = "desktop-session-key";
        s.name = "Desktop Player";
        return s.ToJsonString();
    };
    // Adapts a (bool, string) callback to one text: (true, "cargo-7") becomes "ok cargo-7". It
    // holds out by reference, so out must still exist whenever the callback runs, and it
    // overwrites, so the last answer wins.
    auto text = [](std::string& out) {
        return [&out](bool ok, std::string t) { out = (ok ? "ok " : "fail ") + t; };
    };
    // The lambdas take auto parameters, which makes t a dependent type; that is why each Bridge
    // call needs the template keyword.
    const std::vector<DefaultCase> cases = {
        {"QSAccount.Login", false,
         [&](auto& t, auto& out) { t.template Bridge<SDKAccountManager>()->OnLogin(text(out)); },
         "ok " + session(0)},
        {"QSAccount.Login with a type", false,
         [&](auto& t, auto& out) {
             t.template Bridge<SDKAccountManager>()->OnLoginWithType(2, text(out));
         },
         "ok " + session(2)},
        {"QSAccount.BindAccount", true,
         [&](auto& t, auto& out) {
             t.template Bridge<SDKAccountManager>()->OnBindAccount(12, text(out));
         },
         "ok " + session(12)},
        {"QSAccount.GetBindInfo", true,
         [&](auto& t, auto& out) {
             // An absent value would read "nil", which keeps it apart from a text that is present.
             t.template Bridge<SDKAccountManager>()->GetBindInfo(
                 [&out](std::optional<std::string> s) { out = s.value_or("nil"); });
         },
         ""},
        {"QSRemoveAccount.RequestAccountRemovalStatus", true,
         [&](auto& t, auto& out) {
             t.template Bridge<SDKRemoveAccountManager>()->RequestAccountRemovalStatus(text(out));
         },
         "ok QSAccountNormal"},
        {"QSRemoveAccount.RequestValidSocialList", true,
         [&](auto& t, auto& out) {
             t.template Bridge<SDKRemoveAccountManager>()->RequestValidSocialList(text(out));
         },
         "ok TWAccountTypeExpress"},
        {"QSRemoveAccount.VerifyUserIdentity", true,
         [&](auto& t, auto& out) {
             // The expected twid 10001 is the one the desktop login hands out, so this case has to
             // sign in first.
             t.template Bridge<SDKRemoveAccountManager>()->VerifyUserIdentity(text(out));
         },
         R"(ok {"twid":"10001","accountType":0,"email":""})"},
        {"QSRemoveAccount.RemoveAccount unverified", true,
         [&](auto& t, auto& out) {
             auto* r = t.template Bridge<SDKRemoveAccountManager>();
             // Given no callback, so only the removal's answer can write to out.
             r->VerifyUserIdentity(nullptr);
             r->RemoveAccount(text(out));  // asked before the verification answered
         },
         R"(fail {"code":-1,"message":"no verified account to remove"})"},
        {"QSPayment.StartHelper", false,
         [&](auto& t, auto& out) {
             t.template Bridge<SDKPaymentManager>()->OnInitProductIds({"gems"}, text(out));
         },
         R"(ok {"gems":{"productId":"gems","price":"0.99","currencyCode":"USD"}})"},
        {"QSPayment.Buy", false,
         [&](auto& t, auto& out) {
             auto* p = t.template Bridge<SDKPaymentManager>();
             // Buy takes no callback of its own; the registered one must be in place before the
             // answer arrives.
             p->RegisterBuyCallback(text(out));
             p->Buy("gems", "cargo-7");
         },
         "ok cargo-7"},
        {"QSAdvertising.ShowRewardAd", false,
         [&](auto& t, auto& out) {
             auto* ads = t.template Bridge<SDKADManager>();
             // Appends instead of overwriting, because one request produces three events. The
             // expected text therefore also fixes their order: show, reward, close.
             ads->SetADCallBack([&out](std::string e) { out += e + ";"; });
             ads->ShowRewardAd(4, "rw");
         },
         R"({"event":"onAdShow","type":4,"duty":0,"adunitId":"rw"};)"
         R"({"event":"onAdReward","type":4,"duty":0,"adunitId":"rw"};)"
         R"({"event":"onAdClose","type":4,"duty":0,"adunitId":"rw"};)"},
        {"QSFacebook.GetUserData", false,
         [&](auto& t, auto& out) {
             t.template Bridge<SDKShareManager>()->GetUserData(
                 [&out](bool, std::optional<engine::TarnwickSocialUser> u, int64_t code) {
                     // A success carries the code -1, so the expected text is the user's JSON, a
                     // space and -1.
                     out = (u ? u->ToJsonString() : "nil") + " " + std::to_string(code);
                 });
         },
         R"({"id":"desktop-fb-1","name":"Desktop Player","email":"","pictureUrl":""} -1)"},
        {"QSFacebook.GetGameFriends", false,
         [&](auto& t, auto& out) {
             t.template Bridge<SDKShareManager>()->GetGameFriends(
                 [&out](bool ok, std::optional<std::vector<engine::TarnwickFBFriend>> f, int64_t) {
                     // A true result prints 1 and an empty list prints 0, giving "10"; an absent
                     // list would give "19".
                     out = std::to_string(ok) + std::to_string(f ? f->size() : 9);
                 });
         },
         "10"},
        {"QSFacebook.AskPermission", false,
         [&](auto& t, auto& out) {
             t.template Bridge<SDKShareManager>()->AskPermission("email", text(out));
         },
         R"(ok {"granted":true,"permission":"email"})"},
        {"QSSmartHelp.RequestUnreadMessagesCount", false,
         [&](auto& t, auto& out) {
             t.template Bridge<SDKFAQManager>()->RequestUnreadMessagesCount(
                 true, [&out](int n) { out = std::to_string(n); });
         },
         "0"},
        {"QSSurvey.showSurvey", false,
         [&](auto& t, auto& out) {
             t.template Bridge<SDKSurvey>()->ShowSurvey("h1", "{}", text(out));
         },
         R"(ok {"collectorHash":"h1"})"},
        {"QSSdkUtils.RequestCountryCode", false,
         [&](auto& t, auto& out) {
             auto* u = t.template Bridge<SDKUtilsManager>();
             // The callback has no arguments, so the code is read back from the bridge. This shows
             // that the bridge stores the code before it calls back.
             u->RequestCountryCode([&out, u] { out = u->GetCountryCode(); });
         },
         "US"},
        {"QSFirebaseDynamicLink.BuildShortDynamicLink", false,
         [&](auto& t, auto& out) {
             auto* l = t.template Bridge<SDKFirebaseManager>();
             l->SetDynamicLinkCallBack([&out](std::string s) { out = s; });
             l->BuildShortDynamicLink("p");
         },
         R"({"event":"onBuildShortDynamicLink","link":"https://reelkit.page.link/desktop"})"},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.request);
        // Each case gets a new backend, while bridges created by earlier cases are reused.
        Use("{}");
        if (c.signedIn) SignIn();
        std::string out;
        c.start(*this, out);
        // A bridge created inside start has already used its registration frame, so both of these
        // frames follow the request.
        Frames(2);
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(DesktopTest, QueriesHaveDefaultsAndScriptedValues) {
    Use("{}");
    auto* ads = Bridge<SDKADManager>();
    auto* share = Bridge<SDKShareManager>();
    auto* payment = Bridge<SDKPaymentManager>();
    auto* stats = Bridge<SDKDataStatisticsManager>();
    EXPECT_TRUE(ads->IsModuleInstalled(4));
    EXPECT_FALSE(share->HasPermission("email"));
    EXPECT_TRUE(payment->CanMakePurchases());
    EXPECT_EQ(stats->GetTGADistinctId(), "desktop-distinct-id");
    // The bridges stay the same and only the backend changes, so the new values show that they ask
    // again on each call. Queries return directly, which is why no frame runs in this test.
    Use(R"({"QSAdvertising.IsModuleInstalled": {"value": false},
            "QSFacebook.HasPermission": [{"value": true}, {"error": 3}],
            "QSThinkingGame.GetDistinctId": {"value": "tga-1"}})");
    EXPECT_FALSE(ads->IsModuleInstalled(4));
    // A list is used up one entry per call: the first call takes the value true, the second takes
    // error 3.
    EXPECT_TRUE(share->HasPermission("email"));
    EXPECT_FALSE(share->HasPermission("email")) << "an error answer gives the default";
    EXPECT_EQ(stats->GetTGADistinctId(), "tga-1");
}

TEST_F(DesktopTest, EventsFollowTheirAnswerAfterTheirOwnDelay) {
    // Must be installed before the bridge is added, since the bridge asks QSPush.SetDelegate in
    // its first frame.
    Use(R"({"QSPush.SetDelegate": {"events": [
              {"event": "QSPush.OnReceiveNotificationMessage", "delayFrames": 3,
               "value": {"channel": "promo", "isAppInForeground": false, "message": "Hi"}}]}})");
    auto* push = Bridge<SDKPushManager>();  // registers in its first frame
    // The answer takes one frame and the event waits three more, so it shows in the fourth frame
    // after registration. After three frames nothing may be stored yet.
    Frames(3);
    EXPECT_EQ(push->GetReceiveNotificationMessage(), "");
    Frames(1);
    EXPECT_EQ(push->GetReceiveNotificationMessage(), R"({"channel":"promo","message":"Hi"})");
}

TEST_F(DesktopTest, DamagedEventListsAreRejected) {
    struct Case {
        const char* scenario;
        // Only a part of the error message is compared, so the wording around it may change.
        const char* fragment;
    };
    for (const Case& c : {
             Case{R"({"QSPush.SetDelegate": {"events": {}}})", "must be a list"},
             Case{R"({"QSPush.SetDelegate": {"events": [{"value": 1}]}})", "\"event\" name"},
             Case{R"({"QSPush.SetDelegate": {"events": [{"event": "a.b", "when": 1}]}})",
                  "unknown event member"},
             Case{R"({"QSPush.SetDelegate": {"events": [{"event": "a.b", "delayFrames": -2}]}})",
                  "delayFrames"},
         }) {
        SCOPED_TRACE(c.scenario);
        try {
            // Parsing alone must throw; no backend is installed. The next line is reached only if
            // the scenario was accepted.
            engine::DesktopSdkBackend::FromText(c.scenario);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

TEST_F(DesktopTest, ADamagedAnswerValueIsReportedAndTheRestGoesOn) {
    // The scenario itself is well formed, so it loads; the wrong shape shows only when the bridge
    // reads the answer.
    Use(R"({"QSPayment.StartHelper": {"value": {"not": "a list"}}})");
    auto* payment = Bridge<SDKPaymentManager>();
    bool called = false;
    payment->OnInitProductIds({"gems"}, [&](bool, std::string) { called = true; });
    // The frames must return normally although the handler fails inside one of them.
    Frames(2);
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.Contains("sdk: an answer handler failed: the product list must be a list"));
}

}  // namespace rk::test
