#pragma once
// Result types and enumerations of the platform SDK's services. Each type reads itself from the
// JSON value a backend answers with (FromJson) and writes its own JSON text (ToJsonString); the
// member order of these texts is fixed, so scripts and logs see stable texts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace rk::engine {

// The account kinds; scripts pass these numbers and some results name the enumerator.
enum class QSAccountType : int {
    TWAccountTypeUnknown = -1,
    TWAccountTypeExpress = 0,
    TWAccountTypeEmail = 1,
    TWAccountTypeFacebook = 2,
    TWAccountTypeVK = 3,
    TWAccountTypeWechat = 4,
    TWAccountTypeGooglePlus = 5,
    TWAccountTypeGameCenter = 6,
    TWAccountTypeNotSpecified = 7,
    TWAccountTypeMobile = 8,
    TWAccountTypeNaver = 9,
    TWAccountTypeGoogle = 10,
    TWAccountTypeCache = 11,
    TWAccountTypeApple = 12,
    TWAccountTypeTwitter = 13,
    TWAccountTypePlatform = 14,
    TWAccountTypeHuawei = 15,
    TWAccountTypeQsid = 16,
    TWAccountTypeGooglePgs = 17,
    TWAccountTypeQQ = 18,
    TWAccountTypeTapTap = 19,
    TWAccountTypeCnMedia = 20,
    TWAccountTypeDouyin = 21,
    TWAccountTypeAlipay = 23,
    TWAccountTypeEmailSocial = 25,
    TWAccountTypeQSSID = 26,
};

enum class QSAccountRemoveGeneralStatus : int {
    QSAccountRemoving = 0,
    QSAccountRemoved = 1,
    QSAccountNormal = 2,
    QSAccountUnkown = -99,
};

enum class QSAccountRegion : int { QSAccountRegionGlobal = 0, QSAccountRegionChina = 1 };

enum class QSAdvertisingType : int { QSHuawei = 0, QSAdmob = 2, QSTopon = 3, QSMax = 4 };

enum class QSAdvertisingDuty : int { RewardAd = 0, InterstitialAd = 1, OpenAd = 2 };

// Where an analytics event goes.
enum class QSDataChannelType : int { ALL = 0, ALL_NOINCLUDE_ADJUST = 1, ADJUST = 2 };

enum class QSUserTraceType : int { USER_SET = 0 };

// The help view kinds.
enum class QSSmartHelpType : int { FAQ = 0, Conversation = 1 };

// Enumerator names; a value outside the enumeration gives its number as text (the C++ way of
// naming an undefined enumerator value).
std::string QSAccountTypeName(int type);
std::string QSAccountRemoveGeneralStatusName(int status);
std::string QSAdvertisingDutyName(int duty);
// The value of a name or number in a JSON answer; nullopt when it names no enumerator.
std::optional<int> QSAccountTypeFrom(const nlohmann::json& v);
std::optional<int> QSAccountRemoveGeneralStatusFrom(const nlohmann::json& v);

// The signed-in account. Its text holds the session key and access token: it goes to scripts,
// never to the log.
struct QSSession {
    int accountType = 0;
    std::string Twid;
    std::string sessionKey;
    std::string email;
    std::string mobile;
    std::string socialPlatform;
    std::string id;
    std::string accessToken;
    std::string name;
    int64_t expiry = 0;

    static QSSession FromJson(const nlohmann::json& v);
    // {"accountType":..,"Twid":..,"sessionKey":..,"email":..,"mobile":..,"socialPlatform":..,
    //  "id":..,"accessToken":..,"name":..,"expiry":..}
    std::string ToJsonString() const;
};

// One social account bound to the signed-in user.
struct QSSocialAccountInfo {
    int accountType = 0;
    std::string socialId;
    std::string name;
    std::string email;

    static QSSocialAccountInfo FromJson(const nlohmann::json& v);
    std::string ToJsonString() const;  // accountType, socialId, name, email
};

struct QSProduct {
    std::string productId;
    int64_t price = 0;  // millionths of the currency unit
    std::string currencyCode;

    const std::string& GetProductId() const { return productId; }
    int64_t GetPrice() const { return price; }
    const std::string& GetPriceCurrencyCode() const { return currencyCode; }
    static QSProduct FromJson(const nlohmann::json& v);
};

// An ongoing subscription found by the subscription check.
struct QSSubscription {
    std::string productId;
    int64_t createTime = 0;

    const std::string& GetProductId() const { return productId; }
    int64_t GetCreateTime() const { return createTime; }
    static QSSubscription FromJson(const nlohmann::json& v);
};

// What the account-deletion flow verified; its e-mail is set by the scripts before removal.
struct QSRemovalAccountInfo {
    std::string twid;
    int accountType = 0;
    std::string email;

    static QSRemovalAccountInfo FromJson(const nlohmann::json& v);
    std::string ToJsonString() const;  // twid, accountType, email
    // The same without the e-mail address, for the log.
    std::string ToLogString() const;
};

struct QSVerificationData {
    QSAccountRegion region = QSAccountRegion::QSAccountRegionGlobal;
    int accountType = 0;
};

// The social network's profile of the player.
struct TarnwickSocialUser {
    std::string id;
    std::string name;
    std::string email;
    std::string pictureUrl;

    static TarnwickSocialUser FromJson(const nlohmann::json& v);
    std::string ToJsonString() const;  // id, name, email, pictureUrl
};

struct TarnwickFBFriend {
    std::string id;
    std::string name;
    std::string pictureUrl;
    std::string twid;

    static TarnwickFBFriend FromJson(const nlohmann::json& v);
    std::string ToJsonString() const;  // id, name, pictureUrl, twid
};

// An ad-revenue notice. Absent texts stay absent; the custom data is what the game attaches.
struct QSAdIncomeNoticeData {
    std::optional<std::string> adSource;
    std::optional<std::string> ritId;
    std::optional<std::string> id;
    std::optional<std::string> adunitFormat;
    std::optional<std::string> networkName;
    double amountUsd = 0;
    std::optional<std::string> currency;
    std::optional<std::string> adSdkVersion;
    std::optional<std::string> customData;

    static QSAdIncomeNoticeData FromJson(const nlohmann::json& v);
};

namespace sdkjson {
// A text result: a text as it is, null as `fallback`, anything else as its JSON text.
std::string TextOf(const nlohmann::json& v, const std::string& fallback);
// Member `key` of an object as text; absent (or null) gives nullopt. A member of another type
// is an error (std::runtime_error naming it).
std::optional<std::string> OptText(const nlohmann::json& v, const char* key);
std::string Text(const nlohmann::json& v, const char* key, const std::string& fallback = "");
int64_t Int(const nlohmann::json& v, const char* key, int64_t fallback = 0);
bool Bool(const nlohmann::json& v, const char* key, bool fallback = false);
}  // namespace sdkjson

}  // namespace rk::engine
