/*
 * Sits between the scripts and the store SDK as its payment delegate. OnInitProductIds starts the
 * product query, whose answer reaches a one-shot callback as JSON or as an error code. Purchases
 * report through a separate callback that survives each answer, so it should be registered before
 * the first Buy. Prices are turned from integer millionths into text without floating point.
 */
#include "sdk/SDKPaymentManager.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "sdk/SdkBridge.h"

namespace rk {

namespace Log = engine::Log;
using engine::QSPayment;

void SDKPaymentManager::Start() {
    QSPayment::Instance().SetDelegate(this);
}

void SDKPaymentManager::OnDestroy() {
    if (QSPayment::Instance().Delegate() == this) QSPayment::Instance().SetDelegate(nullptr);
    Dispose();
    ComponentSingleton::OnDestroy();
}

void SDKPaymentManager::OnInitProductIds(const std::vector<std::string>& productIds,
                                         script::OnCallBackBoolString callBack) {
    // The non-consumable id and the callback are both set before StartHelper, so an answer given
    // during that call finds them in place.
    QSPayment::Instance().SetNonConsumptionProductIds({kNonConsumableId});
    OnInitProductIdsCallBack = std::move(callBack);
    QSPayment::Instance().StartHelper(productIds);
}

bool SDKPaymentManager::CanMakePurchases() const {
    return QSPayment::Instance().CanMakePurchases();
}

void SDKPaymentManager::RegisterBuyCallback(script::OnCallBackBoolString callBack) {
    OnBuyCallBack = std::move(callBack);
}

void SDKPaymentManager::Buy(const std::string& productId, const std::string& throughCargo) {
    QSPayment::Instance().Buy(productId, throughCargo);
}

void SDKPaymentManager::CheckOngoingSubscriptOrders() {
    QSPayment::Instance().checkOngoingSubscriptOrders();
}

// Releases both script callbacks; OnDestroy relies on this after giving up the delegate role.
void SDKPaymentManager::Dispose() {
    OnInitProductIdsCallBack = nullptr;
    OnBuyCallBack = nullptr;
}

std::string SDKPaymentManager::PriceText(int64_t micros) {
    // Exact decimal arithmetic: no binary fraction creeps into the text.
    bool negative = micros < 0;
    // Negating in unsigned arithmetic gives the right magnitude even for the smallest int64_t,
    // whose signed negation would overflow.
    uint64_t m = negative ? 0 - static_cast<uint64_t>(micros) : static_cast<uint64_t>(micros);
    std::string text = std::to_string(m / 1000000);
    uint64_t frac = m % 1000000;
    if (frac) {
        std::string digits = std::to_string(frac);
        // Leading zeros lost by to_string must be restored before trailing ones are cut. For
        // 4050000 the fraction 50000 becomes "050000", then "05", giving "4.05"; without the
        // padding it would read "4.5". A nonzero fraction guarantees that the trimming loop stops.
        digits.insert(0, 6 - digits.size(), '0');
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return negative ? "-" + text : text;
}

std::string SDKPaymentManager::ProductListText(const std::vector<engine::QSProduct>& products) {
    // The ordered type keeps the insertion order, so the text lists products as the store returned
    // them. With A, B and A again, the result is B followed by the later A.
    nlohmann::ordered_json result = nlohmann::ordered_json::object();
    for (const auto& p : products) {
        nlohmann::ordered_json item;
        item["productId"] = p.GetProductId();
        item["price"] = PriceText(p.GetPrice());
        item["currencyCode"] = p.GetPriceCurrencyCode();
        // A product listed twice: the earlier entry goes, the later one takes its own place.
        result.erase(p.GetProductId());
        result[p.GetProductId()] = std::move(item);
    }
    return result.dump();
}

void SDKPaymentManager::OnInitializeSuccess(const std::vector<engine::QSProduct>* products) {
    if (!products) {
        Log::Error("ERROR: [OnInitializeSuccess] products is Null");
        return;
    }
    Log::Info("{PaymentManagerScript.OnInitializeSuccess()} --> Count of products: " +
              std::to_string(products->size()));
    sdkbridge::CallOnce("SDKPaymentManager.OnInitProductIdsCallBack", OnInitProductIdsCallBack,
                        true, ProductListText(*products));
}

void SDKPaymentManager::OnInitializeError(const engine::QSError* error) {
    if (!error) {
        Log::Error("ERROR: [OnInitializeError] QSError error is Null");
        return;
    }
    Log::Error("[tarnsdk] OnInitializeError, error: " + std::to_string(error->GetErrorCode()) +
               ".");
    sdkbridge::CallOnce("SDKPaymentManager.OnInitProductIdsCallBack", OnInitProductIdsCallBack,
                        false, std::to_string(error->GetErrorCode()));
}

// Scripts receive only the cargo string they gave to Buy, not the product id, so the cargo has to
// identify the purchase.
void SDKPaymentManager::OnPurchaseSuccess(const std::string&, const std::string& throughCargo) {
    sdkbridge::CallKept("SDKPaymentManager.OnBuyCallBack", OnBuyCallBack, true, throughCargo);
}

void SDKPaymentManager::OnPurchaseError(const engine::QSError& error) {
    // Purchase errors carry the full error JSON, unlike initialization errors, which carry just
    // the code.
    sdkbridge::CallKept("SDKPaymentManager.OnBuyCallBack", OnBuyCallBack, false,
                        error.ToJsonString());
}

void SDKPaymentManager::OnCheckOngoingSubscriptOrders(
    const std::vector<engine::QSSubscription>& products) {
    Log::Info("{PaymentManagerScript.OnCheckOngoingSubscriptOrders()} --> Count of products: " +
              std::to_string(products.size()));
    for (const auto& s : products)
        Log::Info("OnCheckOngoingSubscriptOrders:" + s.GetProductId() + " | " +
                  std::to_string(s.GetCreateTime()));
}

}  // namespace rk
