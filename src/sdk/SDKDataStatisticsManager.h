#pragma once
// Analytics events of the scripts to the SDK's channels; each operation is one forward.
#include <optional>
#include <string>

#include "core/ComponentSingleton.h"

namespace rk {

class SDKDataStatisticsManager : public ComponentSingleton<SDKDataStatisticsManager> {
public:
    RK_COMPONENT_NOCOPY(SDKDataStatisticsManager)

    void TraceCommonData(const std::string& eventName, const std::string& paramJson);
    void TraceAdjustEvent(const std::string& eventName, const std::string& paramJson);
    void TraceBIEvent(const std::string& eventName, const std::string& paramJson);
    void TraceRUMEvent(const std::string& eventName, const std::string& paramJson);
    void TraceServiceMonitoring(const std::string& serviceName, const std::string& httpUrl,
                                const std::string& httpStatus, int httpLatency, int requestSize,
                                int responseSize);
    void TGAUserSet(const std::string& paramsJson);
    void TraceTGAEvent(const std::string& eventName, const std::string& paramsJson);
    std::string GetTGADistinctId();
    // The current session's JSON text; absent when no one is signed in.
    std::optional<std::string> GetSessionJsonString() const;
    void Dispose() {}
};

}  // namespace rk
