// What the bridges do around their callbacks' lives: failing scripts, callbacks that re-enter
// their bridge, bridges destroyed with answers pending, script functions of a disposed script
// environment, and answers that arrive after the SDK layer was reset.
#include <functional>
#include <memory>

#include "engine/sdk/QSAccount.h"
#include "engine/sdk/QSAdvertising.h"
#include "engine/sdk/QSSdk.h"
#include "script/LuaEnv.h"
#include "sdk/SDKADManager.h"
#include "sdk/SDKAccountManager.h"
#include "sdk/SDKManager.h"
#include "sdk/SDKPaymentManager.h"
#include "sdk/SDKSurvey.h"
#include "sdk_fixture.h"

namespace rk::test {

namespace {

const nlohmann::json kNotice = {
    {"adSource", "max"}, {"amountUsd", 0.5}, {"adunitId", "u"}, {"type", 1}};

}  // namespace

TEST(SdkAdRevenueText, TheAmountIsPlainDecimalDigitsThatReadBackAsTheSameDouble) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& c :
         {Case{0.0123, "0.0123"}, Case{0.0000123, "0.0000123"}, Case{1e-7, "0.0000001"},
          Case{1.5, "1.5"}, Case{12, "12"}, Case{0, "0"}, Case{1234567.25, "1234567.25"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SDKADManager::DecimalText(c.value), c.text);
        EXPECT_EQ(std::stod(SDKADManager::DecimalText(c.value)), c.value);
    }
}

TEST_F(SdkBridgeTest, AFailingScriptCallbackIsLoggedAndTheBridgeGoesOn) {
    script::LuaEnv env;
    env.DoString(R"(
        seen = {}
        function Count() return #seen end
        function failing(...) seen[#seen + 1] = select(1, ...) error("callback fails on purpose") end
    )");
    auto count = env.GetFunction<int()>("Count");

    // The bridge's own log line after the callback still comes.
    auto* account = Add<SDKAccountManager>();
    account->OnBindOrLogin(2, env.GetFunction<void(bool, std::string)>("failing"));
    Succeed("QSAccount.BindOrLogin", {{"isBind", true}, {"session", {{"Twid", "7"}}}});
    EXPECT_TRUE(log.Contains("SDKAccountManager.OnLoginCallBack : "));
    EXPECT_TRUE(log.Contains("callback fails on purpose"));
    EXPECT_TRUE(log.Contains("[tarnsdk] User OnBindOrLoginSuccess account, isBind: True."));
    EXPECT_FALSE(log.Contains("an answer handler failed"));

    // A failing one-shot install callback is emptied all the same.
    auto* manager = Add<SDKManager>();
    manager->Init();
    manager->OnInstall(env.GetFunction<void(bool, std::string)>("failing"));
    Succeed("QSSdk.Install", "{}");
    EXPECT_TRUE(log.Contains("SDKManager.OnInstallCallBack : "));
    EXPECT_FALSE(manager->OnInstallCallBack);
    EXPECT_TRUE(engine::QSSdk::Instance().IsSdkInstalled());

    // Every event of one show reaches a kept ad callback that fails on each.
    auto* ads = Add<SDKADManager>();
    ads->SetADCallBack(env.GetFunction<void(std::string)>("failing"));
    int before = count();
    ads->ShowRewardAd(4, "reward");
    ASSERT_TRUE(sdk->Default("QSAdvertising.ShowRewardAd"));
    Frames(1);
    EXPECT_EQ(count() - before, 3);  // shown, rewarded, closed

    // A kept purchase callback that failed still serves the next purchase.
    auto* pay = Add<SDKPaymentManager>();
    pay->RegisterBuyCallback(env.GetFunction<void(bool, std::string)>("failing"));
    before = count();
    pay->Buy("gems", "c1");
    pay->Buy("gems", "c2");
    Succeed("QSPayment.Buy");
    Succeed("QSPayment.Buy");
    EXPECT_EQ(count() - before, 2);
}

TEST_F(SdkBridgeTest, ACallbackMayCallItsOwnBridgeAgainFromInside) {
    auto* account = Add<SDKAccountManager>();
    std::vector<std::string> got;
    // One-shot: the callback asks again; its new callback gets the second answer, the first
    // callback is not called again.
    account->OnLogin([&](bool, std::string) {
        got.push_back("first");
        account->OnLogin([&](bool, std::string) { got.push_back("second"); });
    });
    Succeed("QSAccount.Login", {{"Twid", "1"}});
    Succeed("QSAccount.Login", {{"Twid", "1"}});
    EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(account->OnLoginCallBack);

    // Kept: a callback that replaces itself runs to its end; the next answer takes the new one.
    auto* survey = Add<SDKSurvey>();
    got.clear();
    survey->ShowSurvey("h", "{}", [&](bool, std::string msg) {
        survey->ShowSurvey("h2", "{}", [&](bool, std::string m) { got.push_back("new:" + m); });
        got.push_back("old:" + msg);
    });
    Succeed("QSSurvey.showSurvey", "one");
    Succeed("QSSurvey.showSurvey", "two");
    EXPECT_EQ(got, (std::vector<std::string>{"old:one", "new:two"}));
}

TEST_F(SdkBridgeTest, ABridgeDestroyedInsideItsCallbackOrWithAnAnswerPendingHearsNothingMore) {
    auto* account = Add<SDKAccountManager>();
    int calls = 0;
    account->OnLogin([&](bool, std::string) {
        ++calls;
        engine::Destroy(account);  // from inside its own answer
    });
    account->OnBindAccount(2, [&](bool, std::string) { ++calls; });
    Succeed("QSAccount.Login", {{"Twid", "1"}});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(engine::QSAccount::Instance().Delegate(), nullptr);
    // The bind answer was still pending: it reaches no one.
    Succeed("QSAccount.BindAccount", {{"Twid", "1"}});
    Frames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(SDKAccountManager::Instance(), nullptr);
}

TEST_F(SdkBridgeTest, FunctionsOfADisposedScriptEnvironmentCountAsNotSet) {
    auto* ads = Add<SDKADManager>();
    auto* account = Add<SDKAccountManager>();
    {
        script::LuaEnv env;
        env.DoString(R"(
            function custom(json, unit, duty) return "from-script" end
            function login(ok, text) end
        )");
        ads->SetCustomDataCallback(
            env.GetFunction<std::string(std::string, std::string, std::string)>("custom"));
        account->OnLogin(env.GetFunction<void(bool, std::string)>("login"));
        Raise("QSAdvertising.OnAdIncomeNotice", kNotice);
        EXPECT_EQ(sdk->Last("QSAdvertising.AdIncomeNoticeData")->args["customData"], "from-script");
        env.Dispose();  // a script restart: the bridges stay, the functions die
    }
    Raise("QSAdvertising.OnAdIncomeNotice", kNotice);
    // No empty custom data from a dead function: the notice goes back without any.
    EXPECT_EQ(sdk->Last("QSAdvertising.AdIncomeNoticeData")->args["customData"], nullptr);
    EXPECT_TRUE(log.Contains("xxx customDelegate callback == null  "));
    Succeed("QSAccount.Login", {{"Twid", "1"}});
    EXPECT_TRUE(log.Contains("xxx [tarnsdk] User logged in success."));
    EXPECT_FALSE(log.Contains("SDKAccountManager.OnLoginCallBack"));
}

namespace {

// A backend that hands each reply to the test, as an SDK with its own threads would keep it.
struct KeepingBackend : engine::SdkBackend {
    explicit KeepingBackend(std::vector<engine::SdkReply>* kept) : kept(kept) {}
    void Request(const std::string&, const nlohmann::json&, engine::SdkReply reply) override {
        if (reply) kept->push_back(std::move(reply));
    }
    std::vector<engine::SdkReply>* kept;
};

engine::Engine::Options VirtualClock() {
    engine::Engine::Options o;
    o.virtualClock = true;
    o.fixedDt = 0.0625;
    return o;
}

}  // namespace

TEST(SdkReset, AnswersToRequestsMadeBeforeAResetAreDropped) {
    std::vector<engine::SdkReply> before, after;
    {
        engine::Engine first(VirtualClock());
        engine::Sdk::SetBackend(std::make_unique<KeepingBackend>(&before));
        engine::QSSdk::Instance().Install();
        engine::QSAccount::Instance().Login();
    }  // the engine shuts down: the SDK layer is reset
    ASSERT_EQ(before.size(), 2u);
    engine::Engine second(VirtualClock());
    engine::Sdk::SetBackend(std::make_unique<KeepingBackend>(&after));
    engine::SdkAnswer session;
    session.value = {{"Twid", "old"}};
    for (auto& reply : before) engine::Sdk::Deliver(reply, session);
    for (int i = 0; i < 3; ++i) second.Frame();
    EXPECT_FALSE(engine::QSSdk::Instance().IsSdkInstalled());
    EXPECT_FALSE(engine::QSAccount::Instance().IsUserLoggedIn());

    // Requests of the new run are answered as usual.
    engine::QSAccount::Instance().Login();
    ASSERT_EQ(after.size(), 1u);
    engine::Sdk::Deliver(after[0], session);
    for (int i = 0; i < 2; ++i) second.Frame();
    EXPECT_TRUE(engine::QSAccount::Instance().IsUserLoggedIn());
}

}  // namespace rk::test
