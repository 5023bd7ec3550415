#pragma once
// In-app purchases for the scripts: the store's product list as one JSON text, and one purchase
// callback that serves every later purchase.
#include <string>
#include <vector>

#include "core/ComponentSingleton.h"
#include "engine/sdk/QSPayment.h"
#include "script/Callback.h"

namespace rk {

class SDKPaymentManager : public ComponentSingleton<SDKPaymentManager>,
                          public engine::QSPaymentDelegate {
public:
    RK_COMPONENT_NOCOPY(SDKPaymentManager)

    // The one non-consumable product declared to the store, whatever the scripts pass.
    static constexpr const char* kNonConsumableId = "testinapp1";

    void OnInitProductIds(const std::vector<std::string>& productIds,
                          script::OnCallBackBoolString callBack);
    bool CanMakePurchases() const;
    void RegisterBuyCallback(script::OnCallBackBoolString callBack);
    void Buy(const std::string& productId, const std::string& throughCargo);
    void CheckOngoingSubscriptOrders();
    void Dispose();

    // Accepted; nothing to do.
    void OnCommonCallBack(const std::string&) {}
    void OnPurchaseSuccessWithOrderId(const std::string&, const std::string&) {}
    void OnCreateOrderIdComplete(const std::string&, const std::string&, const std::string&) {}
    void OnGetThroughCargoWithProviderIdSuccess(const std::string&, const std::string&) {}
    void OnGetThroughCargoWithProviderIdError(const engine::QSError&) {}

    // The product list text: {"<id>": {"productId", "price", "currencyCode"}, ...}.
    static std::string ProductListText(const std::vector<engine::QSProduct>& products);
    // Millionths of the currency unit as decimal text, fraction kept: 4990000 gives "4.99".
    static std::string PriceText(int64_t micros);

    // The SDK's answers.
    void OnInitializeSuccess(const std::vector<engine::QSProduct>* products) override;
    void OnInitializeError(const engine::QSError* error) override;
    void OnPurchaseSuccess(const std::string& productId, const std::string& throughCargo) override;
    void OnPurchaseError(const engine::QSError& error) override;
    void OnCheckOngoingSubscriptOrders(
        const std::vector<engine::QSSubscription>& products) override;

    script::OnCallBackBoolString OnInitProductIdsCallBack;
    script::OnCallBackBoolString OnBuyCallBack;

protected:
    void Start() override;
    void OnDestroy() override;
};

}  // namespace rk
