// Script surface of the analytics bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKDataStatisticsManager.h"

namespace rk {

// Publishes the event tracing calls and two session getters. No callback is bound, so scripts have
// no completion answer to wait for.
void RegisterSdkDataStatistics(script::Registry& reg) {
    using M = SDKDataStatisticsManager;
    // Most tracing calls take an event name and its parameters as JSON text. TGAUserSet takes only
    // the JSON, and TraceServiceMonitoring takes six separate values, whose names must stay in the
    // method's parameter order.
    ManagerClass<M>(reg, "SDKDataStatisticsManager")
        .Method("TraceCommonData", &M::TraceCommonData, {"eventName", "paramJson"})
        .Method("TraceAdjustEvent", &M::TraceAdjustEvent, {"eventName", "paramJson"})
        .Method("TraceBIEvent", &M::TraceBIEvent, {"eventName", "paramJson"})
        .Method("TraceRUMEvent", &M::TraceRUMEvent, {"eventName", "paramJson"})
        .Method(
            "TraceServiceMonitoring", &M::TraceServiceMonitoring,
            {"serviceName", "httpUrl", "httpStatus", "httpLatency", "requestSize", "responseSize"})
        .Method("TGAUserSet", &M::TGAUserSet, {"paramsJson"})
        .Method("TraceTGAEvent", &M::TraceTGAEvent, {"eventName", "paramsJson"})
        .Method("GetTGADistinctId", &M::GetTGADistinctId)
        .Method("GetSessionJsonString", &M::GetSessionJsonString)
        .Method("Dispose", &M::Dispose);
}

}  // namespace rk
