#pragma once
// The SDK's in-app purchase service.
#include <string>
#include <vector>

#include "engine/sdk/QSSdk.h"
#include "engine/sdk/QSTypes.h"

namespace rk::engine {

class QSPaymentDelegate {
public:
    virtual ~QSPaymentDelegate() = default;
    // `products` is null when the store answered with no list at all.
    virtual void OnInitializeSuccess(const std::vector<QSProduct>* products) {}
    // `error` null: the store failed without saying why.
    virtual void OnInitializeError(const QSError* error) {}
    virtual void OnPurchaseSuccess(const std::string& productId, const std::string& throughCargo) {}
    virtual void OnPurchaseError(const QSError& error) {}
    virtual void OnCheckOngoingSubscriptOrders(const std::vector<QSSubscription>& products) {}
    virtual void OnCheckOngoingSubscriptOrdersError(const QSError& error) {}
};

class QSPayment {
public:
    static QSPayment& Instance();
    void SetDelegate(QSPaymentDelegate* d);
    QSPaymentDelegate* Delegate() const { return m_delegate; }

    void SetNonConsumptionProductIds(const std::vector<std::string>& productIds);
    const std::vector<std::string>& NonConsumptionProductIds() const { return m_nonConsumable; }
    // Answered by OnInitializeSuccess or OnInitializeError.
    void StartHelper(const std::vector<std::string>& productIds);
    bool CanMakePurchases() const;
    // Answered by OnPurchaseSuccess(productId, throughCargo) or OnPurchaseError.
    void Buy(const std::string& productId, const std::string& throughCargo);
    void checkOngoingSubscriptOrders();
    void Reset();

private:
    QSPaymentDelegate* m_delegate = nullptr;
    std::vector<std::string> m_nonConsumable;
};

}  // namespace rk::engine
