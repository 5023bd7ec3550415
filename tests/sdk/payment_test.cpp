// The payment bridge: the product list text, store initialisation, purchases on one kept
// callback, and the subscription check.
#include "engine/sdk/QSPayment.h"
#include "sdk/SDKPaymentManager.h"
#include "sdk_fixture.h"

namespace rk::test {

namespace {

// Drives the payment bridge against the recording backend: a test makes a request, pushes the
// answer with Succeed or Fail, and then checks the recorded callback results, the log or the
// arguments sent. The constructor adds the bridge and runs its first frame, so it is registered
// before a test body starts. The two callbacks live differently: the initialisation callback is
// cleared once it has been called, while the purchase callback stays until Dispose.
class PaymentTest : public SdkBridgeTest {
protected:
    PaymentTest() { payment = Add<SDKPaymentManager>(); }
    SDKPaymentManager* payment;
    BoolStringCalls results;
};

}  // namespace

// PriceText is static, so this test needs neither engine nor fixture.
TEST(PaymentPriceText, MillionthsBecomeExactDecimalText) {
    struct Case {
        // 64 bits wide, since a price such as 99990000000 millionths does not fit in 32.
        int64_t micros;
        const char* text;
    };
    // Trailing zeros are dropped, so 4990000 gives 4.99 and 1000000 gives 1. One millionth needs
    // all six places, and -500000 must keep its sign although its whole part is zero.
    for (const Case& c :
         {Case{4990000, "4.99"}, Case{0, "0"}, Case{1, "0.000001"}, Case{1000000, "1"},
          Case{123456789, "123.456789"}, Case{-500000, "-0.5"}, Case{99990000000, "99990"}})
        EXPECT_EQ(SDKPaymentManager::PriceText(c.micros), c.text) << c.micros;
}

TEST_F(PaymentTest, InitialisationDeclaresOneNonConsumableThenListsTheProducts) {
    payment->OnInitProductIds({"coins_1", "coins_2"}, results.Callback());
    auto calls = sdk->Requests();
    // Counted from the end, so requests made earlier, such as during registration, do not matter.
    // The declaration must come directly before StartHelper.
    EXPECT_EQ(calls[calls.size() - 2], "QSPayment.SetNonConsumptionProductIds");
    EXPECT_EQ(calls.back(), "QSPayment.StartHelper");
    // This id is fixed in the bridge and does not come from the caller's list.
    EXPECT_EQ(sdk->Last("QSPayment.SetNonConsumptionProductIds")->args,
              (nlohmann::json{{"productIds", {"testinapp1"}}}));
    EXPECT_EQ(sdk->Last("QSPayment.StartHelper")->args,
              (nlohmann::json{{"productIds", {"coins_1", "coins_2"}}}));
    // coins_1 is listed twice: the later entry replaces the earlier one.
    Succeed("QSPayment.StartHelper",
            {{{"productId", "coins_1"}, {"price", 990000}, {"currencyCode", "EUR"}},
             {{"productId", "coins_2"}, {"price", 4990000}, {"currencyCode", "USD"}},
             {{"productId", "coins_1"}, {"price", 1990000}, {"currencyCode", "USD"}}});
    ASSERT_EQ(results.calls.size(), 1u);
    EXPECT_TRUE(results.calls[0].first);
    // The surviving coins_1 has the later entry's price and currency, 1990000 as "1.99" in USD,
    // and stands after coins_2.
    EXPECT_EQ(results.calls[0].second,
              R"({"coins_2":{"productId":"coins_2","price":"4.99","currencyCode":"USD"},)"
              R"("coins_1":{"productId":"coins_1","price":"1.99","currencyCode":"USD"}})");
    // The log counts the entries received, duplicate included, so it says 3 while the result holds
    // two products.
    EXPECT_TRUE(
        log.Contains("{PaymentManagerScript.OnInitializeSuccess()} --> Count of products: 3"));
    EXPECT_FALSE(payment->OnInitProductIdsCallBack);
}

TEST_F(PaymentTest, InitialisationAnswers) {
    struct Case {
        const char* name;
        bool fail;
        nlohmann::json value;
        std::vector<std::pair<bool, std::string>> calls;
        const char* logLine;
        // Whether the bridge still holds the callback after the answer; of these cases only the
        // absent list leaves it set.
        bool callbackKept;
    };
    for (const Case& c : {
             Case{"no products",
                  false,
                  nlohmann::json::array(),
                  {{true, "{}"}},
                  "{PaymentManagerScript.OnInitializeSuccess()} --> Count of products: 0",
                  false},
             Case{"absent list",
                  false,
                  nullptr,
                  {},
                  "ERROR: [OnInitializeSuccess] products is Null",
                  true},
             Case{"error",
                  true,
                  nullptr,
                  {{false, "1005"}},
                  "[tarnsdk] OnInitializeError, error: 1005.",
                  false},
         }) {
        SCOPED_TRACE(c.name);
        results.calls.clear();
        // Without this, a line logged by an earlier case could satisfy the check below.
        log.Clear();
        // Replaces the callback that the absent-list case leaves behind, so the error case reports
        // once, not twice.
        payment->OnInitProductIds({"coins_1"}, results.Callback());
        if (c.fail)
            Fail("QSPayment.StartHelper", 1005, "store down");
        else
            Succeed("QSPayment.StartHelper", c.value);
        // The error case passes on the bare code as text, "1005"; the message "store down" does
        // not reach the callback.
        EXPECT_EQ(results.calls, c.calls);
        EXPECT_TRUE(log.Contains(c.logLine));
        EXPECT_EQ(static_cast<bool>(payment->OnInitProductIdsCallBack), c.callbackKept);
    }
    // Called directly with no error object: the handler must log this and not read the code.
    payment->OnInitializeError(nullptr);
    EXPECT_TRUE(log.Contains("ERROR: [OnInitializeError] QSError error is Null"));
}

TEST_F(PaymentTest, OneRegistrationServesEveryPurchase) {
    payment->Buy("coins_1", "dropped");
    Succeed("QSPayment.Buy");  // before any registration: dropped
    // One registration covers both purchases below, and the earlier dropped answer is not
    // delivered late.
    payment->RegisterBuyCallback(results.Callback());
    payment->Buy("coins_1", "cargo-1");
    payment->Buy("coins_2", "cargo-2");
    EXPECT_EQ(sdk->Last("QSPayment.Buy")->args,
              (nlohmann::json{{"productId", "coins_2"}, {"throughCargo", "cargo-2"}}));
    // Goes to the backend directly because the fixture's Succeed would run a frame; this way both
    // answers arrive in the same one. They are matched to the purchases in the order asked, so the
    // success belongs to cargo-1.
    sdk->Succeed("QSPayment.Buy");
    sdk->Fail("QSPayment.Buy", 6, "declined");
    Frames(1);
    // A success reports the cargo text given to Buy, although the answer has no value. A failure
    // reports code and message as JSON, not the bare code used by initialisation.
    EXPECT_EQ(results.calls,
              (std::vector<std::pair<bool, std::string>>{
                  {true, "cargo-1"}, {false, R"({"code":6,"message":"declined"})"}}));
    EXPECT_TRUE(payment->OnBuyCallBack);
    payment->Dispose();
    EXPECT_FALSE(payment->OnBuyCallBack);
}

TEST_F(PaymentTest, TheSubscriptionCheckIsOnlyLogged) {
    // Sets the answer of a query, which returns directly without a frame.
    sdk->SetQuery("QSPayment.CanMakePurchases", false);
    EXPECT_FALSE(payment->CanMakePurchases());
    // Takes no callback, so the log is the place where the result can be checked.
    payment->CheckOngoingSubscriptOrders();
    Succeed("QSPayment.checkOngoingSubscriptOrders",
            {{{"productId", "vip_month"}, {"createTime", 1766400000000}}});
    EXPECT_TRUE(log.Contains(
        "{PaymentManagerScript.OnCheckOngoingSubscriptOrders()} --> Count of products: 1"));
    EXPECT_TRUE(log.Contains("OnCheckOngoingSubscriptOrders:vip_month | 1766400000000"));
}

}  // namespace rk::test
