/*
 * Sends purchase-service calls as requests named after their methods and translates the answers
 * into calls on the registered delegate. The callbacks look the delegate up on arrival, and an
 * answer that finds none is dropped. Scripted lists are parsed item by item, while a default
 * StartHelper answer is built from the ids that were asked for.
 */
#include "engine/sdk/QSPayment.h"

#include <stdexcept>

#include "engine/sdk/SdkAnswer.h"
#include "engine/sdk/SdkBackend.h"

namespace rk::engine {

namespace {

// The desktop store sells every asked product for 0.99 US dollars.
constexpr int64_t kDefaultPrice = 990000;

// Keeps the order of the items; an empty array gives an empty vector. Null is not an array and
// would throw, so callers handle it first. `what` only names the list in the exception text.
template <class T>
std::vector<T> ListOf(const nlohmann::json& v, const char* what) {
    if (!v.is_array()) throw std::runtime_error(std::string(what) + " must be a list");
    std::vector<T> out;
    for (const auto& item : v) out.push_back(T::FromJson(item));
    return out;
}

}  // namespace

QSPayment& QSPayment::Instance() {
    static QSPayment instance;
    return instance;
}

void QSPayment::SetDelegate(QSPaymentDelegate* d) {
    m_delegate = d;
    if (d) Sdk::Send("QSPayment.SetDelegate", nullptr, nullptr);
}

void QSPayment::SetNonConsumptionProductIds(const std::vector<std::string>& productIds) {
    // Replaces the earlier list rather than adding to it.
    m_nonConsumable = productIds;
    Sdk::Send("QSPayment.SetNonConsumptionProductIds", {{"productIds", productIds}}, nullptr);
}

void QSPayment::StartHelper(const std::vector<std::string>& productIds) {
    // The ids are captured by value because a default answer is built from them later.
    Sdk::Send("QSPayment.StartHelper", {{"productIds", productIds}},
              [productIds](const SdkAnswer& a) {
                  QSPaymentDelegate* d = Instance().m_delegate;
                  if (!d) return;
                  if (!a.ok) {
                      QSError e(a.errorCode, a.errorMessage);
                      // The pointer refers to a local, so the delegate must copy the error if it
                      // wants to keep it.
                      d->OnInitializeError(&e);
                      return;
                  }
                  // Asking for two ids gives two products in the same order, each priced 990000 in
                  // USD, that is 0.99 in millionths. An empty request gives an empty list, not
                  // null.
                  if (a.isDefault) {
                      std::vector<QSProduct> products;
                      for (const auto& id : productIds)
                          products.push_back({id, kDefaultPrice, "USD"});
                      d->OnInitializeSuccess(&products);
                  } else if (a.value.is_null()) {
                      d->OnInitializeSuccess(nullptr);
                  } else {
                      auto products = ListOf<QSProduct>(a.value, "the product list");
                      d->OnInitializeSuccess(&products);
                  }
              });
}

bool QSPayment::CanMakePurchases() const {
    auto v = Sdk::Query("QSPayment.CanMakePurchases", nullptr);
    // Only an explicit boolean false turns purchases off.
    return v.is_boolean() ? v.get<bool>() : true;
}

void QSPayment::Buy(const std::string& productId, const std::string& throughCargo) {
    Sdk::Send("QSPayment.Buy", {{"productId", productId}, {"throughCargo", throughCargo}},
              [productId, throughCargo](const SdkAnswer& a) {
                  QSPaymentDelegate* d = Instance().m_delegate;
                  if (!d) return;
                  // Success hands back the captured arguments, and the answer's own value is not
                  // read. `throughCargo` thus returns unchanged.
                  if (a.ok)
                      d->OnPurchaseSuccess(productId, throughCargo);
                  else
                      d->OnPurchaseError(QSError(a.errorCode, a.errorMessage));
              });
}

void QSPayment::checkOngoingSubscriptOrders() {
    Sdk::Send("QSPayment.checkOngoingSubscriptOrders", nullptr, [](const SdkAnswer& a) {
        QSPaymentDelegate* d = Instance().m_delegate;
        if (!d) return;
        if (!a.ok) {
            d->OnCheckOngoingSubscriptOrdersError(QSError(a.errorCode, a.errorMessage));
            return;
        }
        std::vector<QSSubscription> subs;
        // Null becomes an empty list here, whereas StartHelper passes null on to its delegate.
        if (!a.value.is_null()) subs = ListOf<QSSubscription>(a.value, "the subscription list");
        d->OnCheckOngoingSubscriptOrders(subs);
    });
}

void QSPayment::Reset() {
    m_delegate = nullptr;
    m_nonConsumable.clear();
}

}  // namespace rk::engine
