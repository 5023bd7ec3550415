// Script surface of the payment bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKPaymentManager.h"

namespace rk {

// Publishes the store's product set-up and buying to scripts.
void RegisterSdkPayment(script::Registry& reg) {
    using M = SDKPaymentManager;
    // Buy takes no callback, so scripts hand theirs over separately through RegisterBuyCallback,
    // while OnInitProductIds takes its own. Watch the argument order:
    // OnGetThroughCargoWithProviderIdSuccess has throughCargo before productId, whereas Buy and
    // OnCreateOrderIdComplete begin with productId.
    ManagerClass<M>(reg, "SDKPaymentManager")
        .Method("OnInitProductIds", &M::OnInitProductIds, {"productIds", "callBack"})
        .Method("CanMakePurchases", &M::CanMakePurchases)
        .Method("RegisterBuyCallback", &M::RegisterBuyCallback, {"callBack"})
        .Method("Buy", &M::Buy, {"productId", "throughCargo"})
        .Method("CheckOngoingSubscriptOrders", &M::CheckOngoingSubscriptOrders)
        .Method("Dispose", &M::Dispose)
        // The SDK's answers that need nothing done: accepted from scripts too.
        .Method("OnCommonCallBack", &M::OnCommonCallBack, {"result"})
        .Method("OnPurchaseSuccessWithOrderId", &M::OnPurchaseSuccessWithOrderId,
                {"productId", "orderId"})
        .Method("OnCreateOrderIdComplete", &M::OnCreateOrderIdComplete,
                {"productId", "orderId", "throughCargo"})
        .Method("OnGetThroughCargoWithProviderIdSuccess",
                &M::OnGetThroughCargoWithProviderIdSuccess, {"throughCargo", "productId"})
        .Method("OnGetThroughCargoWithProviderIdError", &M::OnGetThroughCargoWithProviderIdError,
                {"error"})
        .Field("OnInitProductIdsCallBack", &M::OnInitProductIdsCallBack)
        .Field("OnBuyCallBack", &M::OnBuyCallBack);
}

}  // namespace rk
