// The advertising, attribution, analytics and dynamic-link bridges.
#include <functional>

#include "engine/sdk/QSAdvertising.h"
#include "sdk/SDKADManager.h"
#include "sdk/SDKAdjustManager.h"
#include "sdk/SDKDataStatisticsManager.h"
#include "sdk/SDKFirebaseManager.h"
#include "sdk/SDKManager.h"
#include "sdk_fixture.h"

namespace rk::test {

namespace {

// Drives the advertising, attribution, analytics and dynamic-link managers over the recording
// backend. Calls are checked by the request and arguments they record; answers and raised SDK
// events are then followed to the script callback or the cached value. Unlike a one-shot login
// callback, the ad and link callbacks stay set and serve many events until Dispose. This notice
// deliberately has no network name, and its amount is a number, so the tests can check how missing
// and numeric members become text.
const nlohmann::json kNotice = {
    {"adSource", "max"},          {"ritId", "rit-1"},     {"id", "n-1"},
    {"adunitFormat", "REWARDED"}, {"amountUsd", 0.0123},  {"currency", "USD"},
    {"adSdkVersion", "12.1"},     {"adunitId", "unit-7"}, {"type", 0}};

// What the SDK was given back for the latest notice.
nlohmann::json CustomDataSent(const engine::RecordingSdkBackend& sdk) {
    // Takes the latest such request, so call it right after the notice whose reply is meant.
    const auto* call = sdk.Last("QSAdvertising.AdIncomeNoticeData");
    // The "not sent" text keeps a missing request apart from one that carried null custom data.
    // The const operator[] needs the key to exist, so a reply must include customData even when it
    // is null.
    return call ? call->args["customData"] : nlohmann::json("not sent");
}

}  // namespace

// The text handed to scripts has a fixed member order and holds strings only: 0.0123 becomes
// "0.0123" in quotes, and the missing network name becomes "". The ad unit and the type are not
// part of it; the callback gets those as separate arguments.
TEST_F(SdkBridgeTest, TheNoticeTextHasEightTextMembersInOrderAbsentOnesEmpty) {
    auto data = engine::QSAdIncomeNoticeData::FromJson(kNotice);
    EXPECT_EQ(SDKADManager::NoticeText(data),
              R"({"qs_ad_source":"max","qs_rit_id":"rit-1","qs_id":"n-1",)"
              R"("qs_adunit_format":"REWARDED","qs_network_name":"","qs_amount_usd":"0.0123",)"
              R"("qs_currency":"USD","qs_ad_sdk_version":"12.1"})");
}

// A notice is a round trip: the SDK raises it, the script callback returns custom data, and the
// bridge sends that back in AdIncomeNoticeData. The reply must go out even if the script throws or
// no callback is set, with null in place of the data.
TEST_F(SdkBridgeTest, AnAdRevenueNoticeTakesTheScriptsDataOrGoesBackWithout) {
    auto* ads = Add<SDKADManager>();
    std::vector<std::string> seen;
    ads->SetCustomDataCallback(
        [&](std::string json, std::string unit, std::string duty) -> std::string {
            seen = {json, unit, duty};
            return "player=42";
        });
    EXPECT_TRUE(log.Contains("xxx SetCustomDataCallback callBack == null is False "));
    Raise("QSAdvertising.OnAdIncomeNotice", kNotice);
    // Stops here if the callback did not run, since the lines below index into the vector.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], SDKADManager::NoticeText(engine::QSAdIncomeNoticeData::FromJson(kNotice)));
    EXPECT_EQ(seen[1], "unit-7");
    // The notice's type 0 reaches the script as the name "RewardAd", not as a number.
    EXPECT_EQ(seen[2], "RewardAd");
    EXPECT_EQ(CustomDataSent(*sdk), "player=42");

    // A failing script still lets the notice go back, with no custom data.
    ads->customString = [](std::string, std::string, std::string) -> std::string {
        // Stands in for a script error; the bridge must catch it, log its text and carry on to the
        // reply.
        throw std::runtime_error("script broke");
    };
    Raise("QSAdvertising.OnAdIncomeNotice", kNotice);
    // Comparing with nullptr means JSON null. Neither the earlier "player=42" nor "not sent" would
    // match, so this proves a new reply without data.
    EXPECT_EQ(CustomDataSent(*sdk), nullptr);
    EXPECT_TRUE(log.Contains("script broke"));

    // Null is a valid argument and clears the callback; the log line reports the outcome of the
    // null check.
    ads->SetCustomDataCallback(nullptr);
    EXPECT_TRUE(log.Contains("xxx SetCustomDataCallback callBack == null is True "));
    Raise("QSAdvertising.OnAdIncomeNotice", kNotice);
    EXPECT_TRUE(log.Contains("xxx customDelegate callback == null  "));
    EXPECT_EQ(CustomDataSent(*sdk), nullptr);
}

// Answers to the four ad requests and events raised by the SDK all end in the one callback set at
// the start, which is never set again during the loop.
TEST_F(SdkBridgeTest, AdRequestsForwardAndEveryEventReachesTheKeptCallback) {
    auto* ads = Add<SDKADManager>();
    std::vector<std::string> events;
    ads->SetADCallBack([&](std::string e) { events.push_back(e); });
    ads->Install();
    EXPECT_TRUE(log.Contains("SDKADManager Install"));
    struct Case {
        const char* request;
        std::function<void()> call;
        nlohmann::json args;
    };
    // The plain calls pass type, duty and unit through. The reward calls take no duty, and the
    // bridge fills in 0, so LoadRewardAd(2, "rw-1") must record type 2, duty 0.
    for (const Case& c : {
             Case{"QSAdvertising.LoadAd",
                  [&] { ads->LoadAd(4, 1, "inter-1"); },
                  {{"type", 4}, {"duty", 1}, {"adunitId", "inter-1"}}},
             Case{"QSAdvertising.ShowAd",
                  [&] { ads->ShowAd(4, 1, "inter-1"); },
                  {{"type", 4}, {"duty", 1}, {"adunitId", "inter-1"}}},
             Case{"QSAdvertising.LoadRewardAd",
                  [&] { ads->LoadRewardAd(2, "rw-1"); },
                  {{"type", 2}, {"duty", 0}, {"adunitId", "rw-1"}}},
             Case{"QSAdvertising.ShowRewardAd",
                  [&] { ads->ShowRewardAd(2, "rw-1"); },
                  {{"type", 2}, {"duty", 0}, {"adunitId", "rw-1"}}},
         }) {
        SCOPED_TRACE(c.request);
        events.clear();
        c.call();
        EXPECT_EQ(sdk->Last(c.request)->args, c.args);
        // The answer is an array of two events, and the callback runs once for each, in order. A
        // string is passed as it is, without JSON quotes, while an object is passed as its JSON
        // text.
        Succeed(c.request, {"first", {{"event", "second"}}});
        EXPECT_EQ(events, (std::vector<std::string>{"first", R"({"event":"second"})"}));
    }
    // An event with no request behind it, sent as a single string and not an array, takes the same
    // path.
    Raise("QSAdvertising.OnAdvertisingCommon", "onAdRevenuePaid");
    EXPECT_EQ(events.back(), "onAdRevenuePaid");
    EXPECT_FALSE(ads->IsShouldShowConsentRevocation(4));
    ads->Dispose();
    EXPECT_FALSE(ads->adCallBack);
}

// The loaded state follows the answers: a successful load sets it, a successful show clears it,
// and a failed load leaves it unset.
TEST_F(SdkBridgeTest, AnAdIsLoadedFromASuccessfulLoadUntilItIsShown) {
    auto* ads = Add<SDKADManager>();
    EXPECT_FALSE(ads->HasAdLoaded(4, 1, "inter-1"));
    ads->LoadAd(4, 1, "inter-1");
    Succeed("QSAdvertising.LoadAd", "loaded");
    EXPECT_TRUE(ads->HasAdLoaded(4, 1, "inter-1"));
    // Same type and unit but another duty, so the state must be kept per combination of the three
    // and not per unit.
    EXPECT_FALSE(ads->HasAdLoaded(4, 0, "inter-1"));
    ads->ShowAd(4, 1, "inter-1");
    Succeed("QSAdvertising.ShowAd", "shown");
    EXPECT_FALSE(ads->HasAdLoaded(4, 1, "inter-1"));
    ads->LoadAd(4, 1, "inter-1");
    Fail("QSAdvertising.LoadAd", 3);
    EXPECT_FALSE(ads->HasAdLoaded(4, 1, "inter-1"));
    // Nothing is loaded by the record at this point, so the true below can come only from the
    // SDK's query.
    sdk->SetQuery("QSAdvertising.HasAdLoaded", true);  // the SDK's own word wins
    EXPECT_TRUE(ads->HasAdLoaded(4, 1, "inter-1"));
}

// Attribution values are requested up front and cached. Before the answer a getter gives nullopt,
// afterwards the value, and after Dispose an empty string, so a caller can tell "not known yet"
// from "disposed".
TEST_F(SdkBridgeTest, AttributionIsAskedOnceAbsentUntilAnsweredAndEmptyAfterDispose) {
    auto* adjust = Add<SDKAdjustManager>();
    auto* manager = root->AddComponent<SDKManager>();
    EXPECT_TRUE(log.Contains("SDKAdjustManager Init"));
    // One copy, so that both iterators come from the same vector. The last three entries must be
    // the three requests, once each and in this order.
    auto calls = sdk->Requests();
    EXPECT_EQ(
        std::vector<std::string>(calls.end() - 3, calls.end()),
        (std::vector<std::string>{"QSAttribution.RequestCampaign", "QSAttribution.RequestADID",
                                  "QSAttribution.RequestIsHighQualityUserFromAds"}));
    EXPECT_EQ(adjust->GetADID(), std::nullopt);
    EXPECT_EQ(manager->GetCampaign(), std::nullopt);
    // These go straight to the backend without the fixture's helper, so the frame after them is
    // needed before the results are checked.
    sdk->Succeed("QSAttribution.RequestCampaign", "spring_sale");
    sdk->Succeed("QSAttribution.RequestADID", "ad-123");
    sdk->Succeed("QSAttribution.RequestIsHighQualityUserFromAds", true);
    Frames(1);
    EXPECT_TRUE(log.Contains("SDKAdjustManager OnRequestCampaignCallback campaign:spring_sale"));
    EXPECT_TRUE(log.Contains("SDKAdjustManager OnRequestADIDCallback adid:ad-123"));
    EXPECT_TRUE(
        log.Contains("SDKAdjustManager OnRequestIsHighQualityUserFromAdsCallback "
                     "isHighQualityUserFromAds:True"));
    // SDKManager holds no answer of its own here: it passes on what the attribution bridge has
    // cached.
    EXPECT_EQ(manager->GetADID(), "ad-123");
    EXPECT_TRUE(log.Contains("SDKAdjustManager GetADID adid:ad-123"));
    EXPECT_EQ(manager->GetCampaign(), "spring_sale");
    EXPECT_TRUE(manager->IsHighQualityUserFromAds());
    EXPECT_TRUE(
        log.Contains("SDKAdjustManager GetIsHighQualityUserFromAds isHighQualityUserFromAds:True"));
    adjust->Dispose();
    EXPECT_EQ(adjust->GetADID(), "");
    EXPECT_EQ(adjust->GetCampaign(), "");
    EXPECT_FALSE(adjust->GetIsHighQualityUserFromAds());
    // Gone: the manager answers absent, and a late answer finds no subscriber.
    engine::DestroyImmediate(adjust);
    // The manager outlives the bridge and must cope with its absence by giving nullopt, not the ""
    // of a disposed one.
    EXPECT_EQ(manager->GetADID(), std::nullopt);
    // The engine's event object also outlives the bridge. A subscription left behind would call
    // into a destroyed component.
    EXPECT_EQ(engine::QSAttribution::Instance().OnRequestADID.Count(), 0u);
}

// Each call must turn into exactly one request with nothing added or batched. The table fixes the
// argument names as well, which differ between targets: paramJson for most, paramsJson for the
// QSThinkingGame ones.
TEST_F(SdkBridgeTest, EachAnalyticsOperationIsOneForward) {
    auto* stats = Add<SDKDataStatisticsManager>();
    struct Case {
        std::function<void()> call;
        const char* request;
        nlohmann::json args;
    };
    // Common and Adjust events share QSSdk.TraceData and differ only in the channel the bridge
    // adds, 1 or 2. TGAUserSet likewise adds type 0 by itself.
    for (const Case& c : {
             Case{[&] { stats->TraceCommonData("spin", "{}"); },
                  "QSSdk.TraceData",
                  {{"eventName", "spin"}, {"paramJson", "{}"}, {"channel", 1}}},
             Case{[&] { stats->TraceAdjustEvent("buy", "{}"); },
                  "QSSdk.TraceData",
                  {{"eventName", "buy"}, {"paramJson", "{}"}, {"channel", 2}}},
             Case{[&] { stats->TraceBIEvent("bi", "{\"a\":1}"); },
                  "QSBi.TraceEvent",
                  {{"eventName", "bi"}, {"paramJson", "{\"a\":1}"}}},
             Case{[&] { stats->TraceRUMEvent("rum", "{}"); },
                  "QSRum.TraceData",
                  {{"eventName", "rum"}, {"paramJson", "{}"}}},
             Case{[&] { stats->TraceServiceMonitoring("login", "https://x", "200", 35, 10, 20); },
                  "QSRum.TraceServiceMonitoring",
                  {{"serviceName", "login"},
                   {"httpUrl", "https://x"},
                   {"httpStatus", "200"},
                   {"httpLatency", 35},
                   {"requestSize", 10},
                   {"responseSize", 20}}},
             Case{[&] { stats->TGAUserSet("{\"lv\":3}"); },
                  "QSThinkingGame.UserSet",
                  {{"type", 0}, {"paramsJson", "{\"lv\":3}"}}},
             Case{[&] { stats->TraceTGAEvent("win", "{}"); },
                  "QSThinkingGame.TraceEvent",
                  {{"eventName", "win"}, {"paramsJson", "{}"}}},
         }) {
        SCOPED_TRACE(c.request);
        size_t before = sdk->Calls().size();
        c.call();
        // Comparing the call count shows that one request was made, and the assertion guards the
        // back() calls below.
        ASSERT_EQ(sdk->Calls().size(), before + 1);
        EXPECT_EQ(sdk->Calls().back().request, c.request);
        EXPECT_EQ(sdk->Calls().back().args, c.args);
    }
    sdk->SetQuery("QSThinkingGame.GetDistinctId", "tga-9");
    EXPECT_EQ(stats->GetTGADistinctId(), "tga-9");
    // No one has logged in during this test, so there is no session text to give.
    EXPECT_EQ(stats->GetSessionJsonString(), std::nullopt);
}

// Built links, failures and links opened from outside share one callback that takes a single
// string, and they must arrive in the order they happened.
TEST_F(SdkBridgeTest, LinkEventsReachTheKeptLinkCallback) {
    auto* links = Add<SDKFirebaseManager>();
    std::vector<std::string> texts;
    links->SetDynamicLinkCallBack([&](std::string t) { texts.push_back(t); });
    links->BuildShortDynamicLink("p=1");
    EXPECT_EQ(sdk->Last("QSFirebaseDynamicLink.BuildShortDynamicLink")->args,
              (nlohmann::json{{"payload", "p=1"}}));
    Succeed("QSFirebaseDynamicLink.BuildShortDynamicLink", "https://l.example/abc");
    links->RequestPayload();
    // The callback has no separate success flag, so a failure is packed into JSON text with an
    // event name, the code 2 and the message.
    Fail("QSFirebaseDynamicLink.RequestPayload", 2, "none");
    Raise("QSFirebaseDynamicLink.OnDynamicLinkCommon", "opened");
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "https://l.example/abc",
                  R"({"event":"onRequestPayloadFailed","code":2,"message":"none"})", "opened"}));
    links->Dispose();
    EXPECT_FALSE(links->dynamicLinkCallBack);
}

TEST_F(SdkBridgeTest, TheDebugSwitchGoesToTheSdksAndroidSide) {
    auto* manager = root->AddComponent<SDKManager>();
    manager->SetSDKDebug(true);
    EXPECT_EQ(sdk->Last("Wrapper.SetDebugMode")->args, (nlohmann::json{{"value", true}}));
}

}  // namespace rk::test
