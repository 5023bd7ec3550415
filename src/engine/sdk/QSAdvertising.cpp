/*
 * Turns ad, attribution, deep-link and analytics calls into named SDK requests, and turns the
 * answers into JSON event texts or raised events. Load and show requests share SendAd, which also
 * keeps the set of loaded ads that HasAdLoaded falls back on; link requests share SendLink. Answer
 * callbacks hold copies of the arguments they need and reach the singletons through Instance(), so
 * the delegate called is the one registered when the answer arrives. The tracing calls pass no
 * callback and ignore the outcome.
 */
#include "engine/sdk/QSAdvertising.h"

#include "engine/sdk/SdkAnswer.h"
#include "engine/sdk/SdkBackend.h"

namespace rk::engine {

using namespace sdkjson;

namespace {

// Type 1, duty 2 and unit "abc" give "1/2/abc". The numbers come first and contain no slash, so a
// slash inside the unit id cannot make two different ads share a key.
std::string AdKey(int type, int duty, const std::string& adunitId) {
    return std::to_string(type) + "/" + std::to_string(duty) + "/" + adunitId;
}

// An ordered_json keeps insertion order, so the dumped text starts with the event name; a plain
// nlohmann::json would sort the keys. SendAd appends the code and message of a failure after these
// four fields.
nlohmann::ordered_json AdEvent(const char* event, int type, int duty, const std::string& unit) {
    nlohmann::ordered_json j;
    j["event"] = event;
    j["type"] = type;
    j["duty"] = duty;
    j["adunitId"] = unit;
    return j;
}

// An answer's texts: a list gives one text per item, anything else one text.
std::vector<std::string> TextsOf(const nlohmann::json& v) {
    std::vector<std::string> out;
    // A list of three items leads to three delegate calls in list order, and an empty list to
    // none.
    if (v.is_array())
        for (const auto& item : v) out.push_back(TextOf(item, ""));
    else
        out.push_back(TextOf(v, ""));
    return out;
}

}  // namespace

QSAdvertising& QSAdvertising::Instance() {
    static QSAdvertising instance;
    return instance;
}

void QSAdvertising::SetDelegate(QSAdvertisingDelegate* d) {
    m_delegate = d;
    // Passing null only unregisters locally; the SDK is told about a new delegate but not about
    // its removal.
    if (d) Sdk::Send("QSAdvertising.SetDelegate", nullptr, nullptr);
}

void QSAdvertising::Install() {
    Sdk::Send("QSAdvertising.Install", nullptr, nullptr);
}

bool QSAdvertising::IsModuleInstalled(int type) const {
    auto v = Sdk::Query("QSAdvertising.IsModuleInstalled", {{"type", type}});
    // Only a boolean answer decides. A value of another kind, null included, counts as installed.
    return v.is_boolean() ? v.get<bool>() : true;
}

// Common path of the four load and show calls. `load` picks the event names and whether a success
// adds the ad to m_loaded or takes it out. The callback captures the ids by value because the
// caller's strings may be gone when the answer comes.
void QSAdvertising::SendAd(const std::string& request, int type, int duty,
                           const std::string& adunitId, bool load) {
    nlohmann::json args = {{"type", type}, {"duty", duty}, {"adunitId", adunitId}};
    Sdk::Send(request, args, [type, duty, adunitId, load](const SdkAnswer& a) {
        QSAdvertising& self = Instance();
        std::string key = AdKey(type, duty, adunitId);
        std::vector<std::string> texts;
        if (!a.ok) {
            // A failure leaves m_loaded as it was, so an ad whose show failed still counts as
            // loaded.
            auto e = AdEvent(load ? "onAdLoadFailed" : "onAdShowFailed", type, duty, adunitId);
            e["code"] = a.errorCode;
            e["message"] = a.errorMessage;
            texts.push_back(e.dump());
        } else {
            // The set is updated before the delegate hears of it, so a handler that calls
            // HasAdLoaded during onAdLoaded already finds the key. Loading the same ad twice keeps
            // one entry, which a single successful show removes.
            if (load)
                self.m_loaded.insert(key);
            else
                self.m_loaded.erase(key);
            // A non-default answer replaces the built-in events entirely: its texts go out as they
            // are, with no reward or close event added.
            if (!a.isDefault) {
                texts = TextsOf(a.value);
            } else if (load) {
                texts.push_back(AdEvent("onAdLoaded", type, duty, adunitId).dump());
            } else {
                texts.push_back(AdEvent("onAdShow", type, duty, adunitId).dump());
                // With the default answer, showing a reward ad yields onAdShow, onAdReward and
                // onAdClose in that order; another duty yields only the first and the last. The
                // duty decides, so ShowAd with the reward duty behaves the same as ShowRewardAd.
                if (duty == static_cast<int>(QSAdvertisingDuty::RewardAd))
                    texts.push_back(AdEvent("onAdReward", type, duty, adunitId).dump());
                texts.push_back(AdEvent("onAdClose", type, duty, adunitId).dump());
            }
        }
        // The delegate is read again for each text because a handler may unregister or replace it.
        // After an unregistration in onAdShow, the remaining texts are dropped.
        for (const auto& t : texts)
            if (QSAdvertisingDelegate* d = Instance().m_delegate) d->OnAdvertisingCommon(t);
    });
}

void QSAdvertising::LoadAd(int type, int duty, const std::string& adunitId) {
    SendAd("QSAdvertising.LoadAd", type, duty, adunitId, true);
}

void QSAdvertising::ShowAd(int type, int duty, const std::string& adunitId) {
    SendAd("QSAdvertising.ShowAd", type, duty, adunitId, false);
}

// Fixes the duty to RewardAd but sends its own request name. The resulting key equals that of
// LoadAd with the same type, unit and reward duty, so HasAdLoaded must be asked with that duty.
void QSAdvertising::LoadRewardAd(int type, const std::string& adunitId) {
    SendAd("QSAdvertising.LoadRewardAd", type, static_cast<int>(QSAdvertisingDuty::RewardAd),
           adunitId, true);
}

void QSAdvertising::ShowRewardAd(int type, const std::string& adunitId) {
    SendAd("QSAdvertising.ShowRewardAd", type, static_cast<int>(QSAdvertisingDuty::RewardAd),
           adunitId, false);
}

bool QSAdvertising::HasAdLoaded(int type, int duty, const std::string& adunitId) const {
    auto v = Sdk::Query("QSAdvertising.HasAdLoaded",
                        {{"type", type}, {"duty", duty}, {"adunitId", adunitId}});
    if (v.is_boolean()) return v.get<bool>();
    // The key has to be built just as in SendAd: an ad loaded under duty 1 is not found under duty
    // 2.
    return m_loaded.count(AdKey(type, duty, adunitId)) > 0;
}

void QSAdvertising::ShowMaxDebuggerTool() {
    Sdk::Send("QSAdvertising.ShowMaxDebuggerTool", nullptr, nullptr);
}

void QSAdvertising::NoticeIncome(QSAdIncomeNoticeData data, const std::string& adunitId, int type) {
    // The delegate's return value replaces the notice before anything is sent. Without a delegate
    // the caller's data goes out unchanged.
    if (m_delegate) data = m_delegate->OnAdIncomeNotice(std::move(data), adunitId, type);
    nlohmann::json args = {{"adunitId", adunitId}, {"type", type}};
    // A missing customData is sent as an explicit JSON null, so the key is present either way.
    args["customData"] = data.customData ? nlohmann::json(*data.customData) : nlohmann::json();
    Sdk::Send("QSAdvertising.AdIncomeNoticeData", args, nullptr);
}

void QSAdvertising::Reset() {
    m_delegate = nullptr;
    m_loaded.clear();
}

QSAttribution& QSAttribution::Instance() {
    static QSAttribution instance;
    return instance;
}

namespace {

// Gives nullopt for an error or a null answer. isDefault is tested before the value is looked at,
// so a default answer gives `byDefault` whatever its value holds.
std::optional<std::string> OptionalText(const SdkAnswer& a, const char* byDefault) {
    if (!a.ok) return std::nullopt;
    if (a.isDefault) return std::string(byDefault);
    if (a.value.is_null()) return std::nullopt;
    return TextOf(a.value, "");
}

}  // namespace

void QSAttribution::RequestCampaign() {
    Sdk::Send("QSAttribution.RequestCampaign", nullptr, [](const SdkAnswer& a) {
        // The event is raised on failure too, with nullopt, so subscribers get a reply in both
        // cases.
        Instance().OnRequestCampaign.Raise(OptionalText(a, "organic"));
    });
}

void QSAttribution::RequestADID() {
    Sdk::Send("QSAttribution.RequestADID", nullptr, [](const SdkAnswer& a) {
        Instance().OnRequestADID.Raise(OptionalText(a, "00000000000000000000000000000000"));
    });
}

void QSAttribution::RequestIsHighQualityUserFromAds() {
    Sdk::Send("QSAttribution.RequestIsHighQualityUserFromAds", nullptr, [](const SdkAnswer& a) {
        // An error or a non-boolean value raises false. The type check must come before
        // get<bool>(), which throws on another type.
        Instance().OnRequestIsHighQualityUserFromAds.Raise(a.ok && a.value.is_boolean() &&
                                                           a.value.get<bool>());
    });
}

void QSAttribution::Reset() {
    OnRequestCampaign.Clear();
    OnRequestADID.Clear();
    OnRequestIsHighQualityUserFromAds.Clear();
}

QSFirebaseDynamicLink& QSFirebaseDynamicLink::Instance() {
    static QSFirebaseDynamicLink instance;
    return instance;
}

void QSFirebaseDynamicLink::SetDelegate(QSFirebaseDynamicLinkDelegate* d) {
    m_delegate = d;
    if (d) Sdk::Send("QSFirebaseDynamicLink.SetDelegate", nullptr, nullptr);
}

// `byDefault` has two jobs: it is the text for a default answer, and its "event" field names the
// failure. For example "onRequestPayload" becomes "onRequestPayloadFailed". Callers must therefore
// pass an object with that field.
void QSFirebaseDynamicLink::SendLink(const std::string& request, const nlohmann::json& args,
                                     nlohmann::json byDefault) {
    std::string event = byDefault.value("event", "");
    Sdk::Send(request, args, [byDefault, event](const SdkAnswer& a) {
        std::string text;
        if (!a.ok) {
            nlohmann::ordered_json e;
            e["event"] = event + "Failed";
            e["code"] = a.errorCode;
            e["message"] = a.errorMessage;
            text = e.dump();
        } else {
            text = a.isDefault ? byDefault.dump() : TextOf(a.value, "");
        }
        if (QSFirebaseDynamicLinkDelegate* d = Instance().m_delegate) d->OnDynamicLinkCommon(text);
    });
}

void QSFirebaseDynamicLink::BuildShortDynamicLink(const std::string& payload) {
    SendLink("QSFirebaseDynamicLink.BuildShortDynamicLink", {{"payload", payload}},
             {{"event", "onBuildShortDynamicLink"}, {"link", "https://reelkit.page.link/desktop"}});
}

void QSFirebaseDynamicLink::RequestPayload() {
    SendLink("QSFirebaseDynamicLink.RequestPayload", nullptr,
             {{"event", "onRequestPayload"}, {"payload", ""}});
}

void QSFirebaseDynamicLink::ShareToMessenger(const std::string& payload) {
    SendLink("QSFirebaseDynamicLink.ShareToMessenger", {{"payload", payload}},
             {{"event", "onShareToMessenger"}});
}

// `paramJson` travels as a string value inside the arguments. It is not parsed here, so malformed
// JSON raises no error at this point.
void QSBi::TraceEvent(const std::string& eventName, const std::string& paramJson) {
    Sdk::Send("QSBi.TraceEvent", {{"eventName", eventName}, {"paramJson", paramJson}}, nullptr);
}

void QSRum::TraceData(const std::string& eventName, const std::string& paramJson) {
    Sdk::Send("QSRum.TraceData", {{"eventName", eventName}, {"paramJson", paramJson}}, nullptr);
}

void QSRum::TraceServiceMonitoring(const std::string& serviceName, const std::string& httpUrl,
                                   const std::string& httpStatus, int httpLatency, int requestSize,
                                   int responseSize) {
    Sdk::Send("QSRum.TraceServiceMonitoring",
              {{"serviceName", serviceName},
               {"httpUrl", httpUrl},
               {"httpStatus", httpStatus},
               {"httpLatency", httpLatency},
               {"requestSize", requestSize},
               {"responseSize", responseSize}},
              nullptr);
}

// The enum goes out as its number, so renumbering QSUserTraceType changes what is sent.
void QSThinkingGame::UserSet(QSUserTraceType type, const std::string& paramsJson) {
    Sdk::Send("QSThinkingGame.UserSet",
              {{"type", static_cast<int>(type)}, {"paramsJson", paramsJson}}, nullptr);
}

void QSThinkingGame::TraceEvent(const std::string& eventName, const std::string& paramsJson) {
    Sdk::Send("QSThinkingGame.TraceEvent", {{"eventName", eventName}, {"paramsJson", paramsJson}},
              nullptr);
}

// Unlike the tracing calls, this one needs a value back and so uses Query, handing TextOf a fixed
// desktop id as the fallback.
std::string QSThinkingGame::GetDistinctId() {
    return TextOf(Sdk::Query("QSThinkingGame.GetDistinctId", nullptr), "desktop-distinct-id");
}

}  // namespace rk::engine
