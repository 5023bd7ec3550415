#pragma once
// The SDK bridge components that start-up adds in device builds with the SDK. Each holds its
// single instance; their requests and callbacks come with the SDK bridge.
#include "core/ComponentSingleton.h"

namespace rk {

#define RK_SDK_BRIDGE(Name)                        \
    class Name : public ComponentSingleton<Name> { \
    public:                                        \
        RK_COMPONENT_NOCOPY(Name)                  \
    };

RK_SDK_BRIDGE(SDKAccountManager)
RK_SDK_BRIDGE(SDKAdjustManager)
RK_SDK_BRIDGE(SDKDataStatisticsManager)
RK_SDK_BRIDGE(SDKPaymentManager)
RK_SDK_BRIDGE(SDKShareManager)
RK_SDK_BRIDGE(SDKFAQManager)
RK_SDK_BRIDGE(SDKRateManager)
RK_SDK_BRIDGE(SDKSurvey)
RK_SDK_BRIDGE(SDKADManager)
RK_SDK_BRIDGE(SDKFirebaseManager)
RK_SDK_BRIDGE(SDKUtilsManager)
RK_SDK_BRIDGE(SDKPushManager)
RK_SDK_BRIDGE(SDKRemoveAccountManager)

#undef RK_SDK_BRIDGE

}  // namespace rk
