/*
 * Turns JSON answers into the SDK's result structs and back into text, and maps enumerator numbers
 * to names and names to numbers. Each FromJson goes through typed readers such as Text and Int,
 * which fetch their value with Member. There a missing member and a null one look the same and
 * lead to a default, while a value of the wrong type ends in Wrong, which throws. The ToJsonString
 * methods write their members in a fixed order. The name tables are shared by both directions of
 * the mapping, so one entry serves reading and writing.
 */
#include "engine/sdk/QSTypes.h"

#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

namespace rk::engine {

namespace {

using Names = std::initializer_list<std::pair<int, const char*>>;

// Has to be kept in step with QSAccountType in the header. The numbers 22 and 24 have no entry:
// QSAccountTypeName(22) gives "22", and QSAccountTypeFrom gives nullopt for 22.
const Names& AccountTypeNames() {
    // Must stay static: an initializer_list only refers to its array, and the array lives as long
    // as this object, which makes the returned reference valid.
    static const Names kNames = {{-1, "TWAccountTypeUnknown"},     {0, "TWAccountTypeExpress"},
                                 {1, "TWAccountTypeEmail"},        {2, "TWAccountTypeFacebook"},
                                 {3, "TWAccountTypeVK"},           {4, "TWAccountTypeWechat"},
                                 {5, "TWAccountTypeGooglePlus"},   {6, "TWAccountTypeGameCenter"},
                                 {7, "TWAccountTypeNotSpecified"}, {8, "TWAccountTypeMobile"},
                                 {9, "TWAccountTypeNaver"},        {10, "TWAccountTypeGoogle"},
                                 {11, "TWAccountTypeCache"},       {12, "TWAccountTypeApple"},
                                 {13, "TWAccountTypeTwitter"},     {14, "TWAccountTypePlatform"},
                                 {15, "TWAccountTypeHuawei"},      {16, "TWAccountTypeQsid"},
                                 {17, "TWAccountTypeGooglePgs"},   {18, "TWAccountTypeQQ"},
                                 {19, "TWAccountTypeTapTap"},      {20, "TWAccountTypeCnMedia"},
                                 {21, "TWAccountTypeDouyin"},      {23, "TWAccountTypeAlipay"},
                                 {25, "TWAccountTypeEmailSocial"}, {26, "TWAccountTypeQSSID"}};
    return kNames;
}

// ValueIn compares these names exactly, so changing a spelling here makes answers that use the old
// one unrecognised.
const Names& RemoveStatusNames() {
    static const Names kNames = {{0, "QSAccountRemoving"},
                                 {1, "QSAccountRemoved"},
                                 {2, "QSAccountNormal"},
                                 {-99, "QSAccountUnkown"}};
    return kNames;
}

std::string NameIn(const Names& names, int value) {
    for (auto& [v, n] : names)
        if (v == value) return n;
    return std::to_string(value);
}

// Accepts a number only if the table lists it and a text only if it equals a name, case included.
// For account types, 2 and "TWAccountTypeFacebook" both give 2, but the text "2", the fraction
// 2.0, null and true give nullopt.
std::optional<int> ValueIn(const Names& names, const nlohmann::json& v) {
    if (v.is_number_integer()) {
        int n = v.get<int>();
        for (auto& [value, _] : names)
            if (value == n) return n;
    } else if (v.is_string()) {
        for (auto& [value, name] : names)
            if (v.get<std::string>() == name) return value;
    }
    return std::nullopt;
}

// Returns a reference into `v`, so the result must not outlive it. A `v` that is no object also
// gives null, which is why reading a struct from null or an array yields defaults instead of an
// error.
const nlohmann::json& Member(const nlohmann::json& v, const char* key) {
    // Static because it is returned by reference; a default-constructed JSON value is null.
    static const nlohmann::json kNull;
    if (!v.is_object()) return kNull;
    auto it = v.find(key);
    return it == v.end() ? kNull : *it;
}

// Marked noreturn because callers go on to use the value right after their check. Wrong("price",
// "an integer") throws with the text: member "price" must be an integer.
[[noreturn]] void Wrong(const char* key, const char* expected) {
    throw std::runtime_error(std::string("member \"") + key + "\" must be " + expected);
}

// Absent or null means 0, the express account, not -1 for unknown. "TWAccountTypeApple" gives 12,
// while an unlisted value such as 22 throws.
int AccountTypeMember(const nlohmann::json& v, const char* key) {
    const auto& m = Member(v, key);
    if (m.is_null()) return 0;
    auto t = QSAccountTypeFrom(m);
    if (!t) Wrong(key, "an account type name or number");
    return *t;
}

}  // namespace

std::string QSAccountTypeName(int type) {
    return NameIn(AccountTypeNames(), type);
}

std::string QSAccountRemoveGeneralStatusName(int status) {
    return NameIn(RemoveStatusNames(), status);
}

std::string QSAdvertisingDutyName(int duty) {
    static const Names kNames = {{0, "RewardAd"}, {1, "InterstitialAd"}, {2, "OpenAd"}};
    return NameIn(kNames, duty);
}

std::optional<int> QSAccountTypeFrom(const nlohmann::json& v) {
    return ValueIn(AccountTypeNames(), v);
}

std::optional<int> QSAccountRemoveGeneralStatusFrom(const nlohmann::json& v) {
    return ValueIn(RemoveStatusNames(), v);
}

namespace sdkjson {

// Takes a value of any type, where Text rejects all but texts: "abc" comes back without quotes, 7
// becomes "7", and an object becomes its compact JSON.
std::string TextOf(const nlohmann::json& v, const std::string& fallback) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return fallback;
    return v.dump();
}

// An empty text counts as present and is returned as "", distinct from nullopt.
std::optional<std::string> OptText(const nlohmann::json& v, const char* key) {
    const auto& m = Member(v, key);
    if (m.is_null()) return std::nullopt;
    if (!m.is_string()) Wrong(key, "a text");
    return m.get<std::string>();
}

// The fallback replaces an absent or null member only; an empty text is kept, and a wrong type
// still throws from OptText.
std::string Text(const nlohmann::json& v, const char* key, const std::string& fallback) {
    return OptText(v, key).value_or(fallback);
}

// Strict about the type: 3 is accepted, but 3.0 and "3" throw.
int64_t Int(const nlohmann::json& v, const char* key, int64_t fallback) {
    const auto& m = Member(v, key);
    if (m.is_null()) return fallback;
    if (!m.is_number_integer()) Wrong(key, "an integer");
    return m.get<int64_t>();
}

// No conversion from numbers: 0 and 1 throw just as texts do.
bool Bool(const nlohmann::json& v, const char* key, bool fallback) {
    const auto& m = Member(v, key);
    if (m.is_null()) return fallback;
    if (!m.is_boolean()) Wrong(key, "true or false");
    return m.get<bool>();
}

}  // namespace sdkjson

using namespace sdkjson;
using ojson = nlohmann::ordered_json;

// No member is required, so an empty object gives account type 0, empty texts and expiry 0. A
// caller that needs a real session has to check the fields itself. One member of the wrong type
// throws, and no partial session is returned.
QSSession QSSession::FromJson(const nlohmann::json& v) {
    QSSession s;
    s.accountType = AccountTypeMember(v, "accountType");
    s.Twid = Text(v, "Twid");
    s.sessionKey = Text(v, "sessionKey");
    s.email = Text(v, "email");
    s.mobile = Text(v, "mobile");
    s.socialPlatform = Text(v, "socialPlatform");
    s.id = Text(v, "id");
    s.accessToken = Text(v, "accessToken");
    s.name = Text(v, "name");
    s.expiry = Int(v, "expiry");
    return s;
}

std::string QSSession::ToJsonString() const {
    // The ordered variant keeps insertion order; plain nlohmann::json sorts its keys and would put
    // "Twid" before "accountType". The order of the assignments below is therefore part of the
    // output.
    ojson j;
    j["accountType"] = accountType;
    j["Twid"] = Twid;
    j["sessionKey"] = sessionKey;
    j["email"] = email;
    j["mobile"] = mobile;
    j["socialPlatform"] = socialPlatform;
    j["id"] = id;
    j["accessToken"] = accessToken;
    j["name"] = name;
    j["expiry"] = expiry;
    return j.dump();
}

QSSocialAccountInfo QSSocialAccountInfo::FromJson(const nlohmann::json& v) {
    QSSocialAccountInfo i;
    i.accountType = AccountTypeMember(v, "accountType");
    i.socialId = Text(v, "socialId");
    i.name = Text(v, "name");
    i.email = Text(v, "email");
    return i;
}

std::string QSSocialAccountInfo::ToJsonString() const {
    ojson j;
    j["accountType"] = accountType;
    j["socialId"] = socialId;
    j["name"] = name;
    j["email"] = email;
    return j.dump();
}

QSProduct QSProduct::FromJson(const nlohmann::json& v) {
    // Filled by position, so this order must follow the declaration order in the struct. A price
    // of 4990000 stands for 4.99 currency units.
    return {Text(v, "productId"), Int(v, "price"), Text(v, "currencyCode")};
}

QSSubscription QSSubscription::FromJson(const nlohmann::json& v) {
    return {Text(v, "productId"), Int(v, "createTime")};
}

QSRemovalAccountInfo QSRemovalAccountInfo::FromJson(const nlohmann::json& v) {
    QSRemovalAccountInfo i;
    i.twid = Text(v, "twid");
    i.accountType = AccountTypeMember(v, "accountType");
    i.email = Text(v, "email");
    return i;
}

std::string QSRemovalAccountInfo::ToJsonString() const {
    ojson j;
    j["twid"] = twid;
    j["accountType"] = accountType;
    j["email"] = email;
    return j.dump();
}

// Lists its members by hand, so a field added to the struct stays out of the log until it is added
// here too.
std::string QSRemovalAccountInfo::ToLogString() const {
    ojson j;
    j["twid"] = twid;
    j["accountType"] = accountType;
    return j.dump();
}

TarnwickSocialUser TarnwickSocialUser::FromJson(const nlohmann::json& v) {
    // All four are texts filled by position: swapping two here or in the struct would still
    // compile and silently mix up the fields.
    return {Text(v, "id"), Text(v, "name"), Text(v, "email"), Text(v, "pictureUrl")};
}

std::string TarnwickSocialUser::ToJsonString() const {
    ojson j;
    j["id"] = id;
    j["name"] = name;
    j["email"] = email;
    j["pictureUrl"] = pictureUrl;
    return j.dump();
}

TarnwickFBFriend TarnwickFBFriend::FromJson(const nlohmann::json& v) {
    return {Text(v, "id"), Text(v, "name"), Text(v, "pictureUrl"), Text(v, "twid")};
}

std::string TarnwickFBFriend::ToJsonString() const {
    ojson j;
    j["id"] = id;
    j["name"] = name;
    j["pictureUrl"] = pictureUrl;
    j["twid"] = twid;
    return j.dump();
}

// Uses OptText so that an absent text stays distinct from an empty one. customData is not read
// from the answer and stays nullopt.
QSAdIncomeNoticeData QSAdIncomeNoticeData::FromJson(const nlohmann::json& v) {
    QSAdIncomeNoticeData d;
    d.adSource = OptText(v, "adSource");
    d.ritId = OptText(v, "ritId");
    d.id = OptText(v, "id");
    d.adunitFormat = OptText(v, "adunitFormat");
    d.networkName = OptText(v, "networkName");
    // Whole numbers and fractions are both accepted, so 1 becomes 1.0. An absent amount leaves 0
    // and cannot be told from a reported zero.
    const auto& amount = Member(v, "amountUsd");
    if (!amount.is_null()) {
        if (!amount.is_number()) Wrong("amountUsd", "a number");
        d.amountUsd = amount.get<double>();
    }
    d.currency = OptText(v, "currency");
    d.adSdkVersion = OptText(v, "adSdkVersion");
    return d;
}

}  // namespace rk::engine
