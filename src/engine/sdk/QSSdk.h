#pragma once
// Facades of the platform SDK's services, one single instance each. Every delegate call arrives on
// the main thread during a frame (see SdkBackend.h). A delegate is not owned: whoever registers
// itself must unregister (SetDelegate(nullptr)) before it goes away.
#include <cstdint>
#include <string>

#include "engine/sdk/QSTypes.h"

namespace rk::engine {

// The SDK's error result.
class QSError {
public:
    QSError() = default;
    QSError(int64_t code, std::string message) : m_code(code), m_message(std::move(message)) {}
    int64_t GetErrorCode() const { return m_code; }
    const std::string& GetMessage() const { return m_message; }
    // {"code":<code>,"message":"<text>"}
    std::string ToJsonString() const;

private:
    int64_t m_code = 0;
    std::string m_message;
};

enum class QSLanguage : int {
    English = 0,
    ChineseSimplified = 1,
    ChineseTraditional = 2,
    Japanese = 3,
    Korean = 4,
    German = 5,
    French = 6,
    Spanish = 7,
    Portuguese = 8,
    Russian = 9,
};
const char* QSLanguageName(QSLanguage language);

enum class LottieSplashStatus : int {
    Unkown = 0,
    Splashing = 1,
    SplashSuccess = 2,
    SplashFail = 3
};

class QSLottieSplashDelegate {
public:
    virtual ~QSLottieSplashDelegate() = default;
    virtual void OnSplashResult(LottieSplashStatus state, const QSError& error) = 0;
};

// The animated splash screen. The desktop backend's answer to "QSLottieSplash.showLottieSplash"
// is a status name (or number); an error answer is a SplashFail with that error.
class QSLottieSplash {
public:
    static QSLottieSplash& Instance();
    void SetDelegate(QSLottieSplashDelegate* d) { m_delegate = d; }
    QSLottieSplashDelegate* Delegate() const { return m_delegate; }
    void showLottieSplash();

private:
    QSLottieSplashDelegate* m_delegate = nullptr;
};

class QSSdkDelegate {
public:
    virtual ~QSSdkDelegate() = default;
    virtual void OnSdkInstallSuccess(const std::string& config) {}
    virtual void OnSdkInstallError(const QSError& error) {}
};

// The SDK's main object.
class QSSdk {
public:
    static QSSdk& Instance();
    void SetDelegate(QSSdkDelegate* d) { m_delegate = d; }
    QSSdkDelegate* Delegate() const { return m_delegate; }
    void setGameLanguage(QSLanguage language);
    QSLanguage GameLanguage() const { return m_language; }
    // Answered by exactly one of OnSdkInstallSuccess(config text) or OnSdkInstallError.
    void Install();
    bool IsSdkInstalled() const { return m_installed; }
    void LogUserInfoUpdate(const std::string& serverId, const std::string& userId,
                           const std::string& userName, const std::string& userLevel,
                           const std::string& userVipLevel, bool isPaidUser);
    void startGameServer();
    void endGameServer();
    void TraceData(const std::string& eventName, const std::string& paramJson,
                   QSDataChannelType channel);
    // The SDK's string resource of `key` (QSDataConfigParams); the empty text when it has none.
    std::string GetStringResource(const std::string& key);
    void Reset();

private:
    QSSdkDelegate* m_delegate = nullptr;
    bool m_installed = false;
    QSLanguage m_language = QSLanguage::English;
};

}  // namespace rk::engine

namespace rk::engine {

// Keys of the SDK's configuration strings.
struct QSDataConfigParams {
    static constexpr const char* QS__ACCOUNT_DELETION_POLICY = "qs_account_deletion_policy";
};

// The SDK's Android facade: switches that sit below the services.
class Wrapper {
public:
    static void SetDebugMode(bool value);
};

}  // namespace rk::engine
