/*
 * Forwards analytics calls to the SDK and keeps no state between them. Two operations share
 * QSSdk::TraceData and differ only in the channel constant, while the BI, RUM and ThinkingGame
 * ones go to static interfaces of their own. Event names and JSON texts pass through unparsed, so
 * a malformed text is not caught here, and the tracing operations return nothing to the caller.
 */
#include "sdk/SDKDataStatisticsManager.h"

#include "engine/sdk/QSAccount.h"
#include "engine/sdk/QSAdvertising.h"

namespace rk {

using namespace engine;

// The channel constant leaves Adjust out, so an event that Adjust should receive too needs a
// separate TraceAdjustEvent call.
void SDKDataStatisticsManager::TraceCommonData(const std::string& eventName,
                                               const std::string& paramJson) {
    QSSdk::Instance().TraceData(eventName, paramJson, QSDataChannelType::ALL_NOINCLUDE_ADJUST);
}

void SDKDataStatisticsManager::TraceAdjustEvent(const std::string& eventName,
                                                const std::string& paramJson) {
    QSSdk::Instance().TraceData(eventName, paramJson, QSDataChannelType::ADJUST);
}

void SDKDataStatisticsManager::TraceBIEvent(const std::string& eventName,
                                            const std::string& paramJson) {
    QSBi::TraceEvent(eventName, paramJson);
}

void SDKDataStatisticsManager::TraceRUMEvent(const std::string& eventName,
                                             const std::string& paramJson) {
    QSRum::TraceData(eventName, paramJson);
}

void SDKDataStatisticsManager::TraceServiceMonitoring(const std::string& serviceName,
                                                      const std::string& httpUrl,
                                                      const std::string& httpStatus,
                                                      int httpLatency, int requestSize,
                                                      int responseSize) {
    QSRum::TraceServiceMonitoring(serviceName, httpUrl, httpStatus, httpLatency, requestSize,
                                  responseSize);
}

// Unlike TraceTGAEvent this takes no event name: the whole JSON text goes out under the USER_SET
// operation.
void SDKDataStatisticsManager::TGAUserSet(const std::string& paramsJson) {
    QSThinkingGame::UserSet(QSUserTraceType::USER_SET, paramsJson);
}

void SDKDataStatisticsManager::TraceTGAEvent(const std::string& eventName,
                                             const std::string& paramsJson) {
    QSThinkingGame::TraceEvent(eventName, paramsJson);
}

std::string SDKDataStatisticsManager::GetTGADistinctId() {
    return QSThinkingGame::GetDistinctId();
}

std::optional<std::string> SDKDataStatisticsManager::GetSessionJsonString() const {
    const auto& session = QSAccount::Instance().Session();
    // The session must be tested before it is dereferenced; nullopt also lets the caller tell a
    // missing session from an empty text.
    if (!session) return std::nullopt;
    return session->ToJsonString();
}

}  // namespace rk
