#include "engine/sdk/SdkBackend.h"

#include <algorithm>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/sdk/DesktopSdk.h"
#include "engine/sdk/SdkEvents.h"

namespace rk::engine {

namespace {

struct Pending {
    SdkReply reply;
    SdkAnswer answer;
    long long dueFrame;
    double dueTime;
    long long order;
};

struct SdkState {
    std::unique_ptr<SdkBackend> backend;
    std::vector<Pending> pending;
    long long nextOrder = 0;
};

SdkState& State() {
    static SdkState state;
    return state;
}

long long FrameNow() {
    return Engine::Exists() ? Engine::Current().GetClock().FrameCount() : 0;
}

double TimeNow() {
    return Engine::Exists() ? Engine::Current().GetClock().UnscaledTime() : 0;
}

}  // namespace

SdkBackend& Sdk::Backend() {
    auto& s = State();
    if (!s.backend) s.backend = DesktopSdkBackend::FromPackage(CurrentPaths().packageDataPath);
    return *s.backend;
}

void Sdk::SetBackend(std::unique_ptr<SdkBackend> backend) {
    State().backend = std::move(backend);
}

void Sdk::Send(const std::string& request, const nlohmann::json& args, SdkReply reply) {
    Backend().Request(request, args, std::move(reply));
}

nlohmann::json Sdk::Query(const std::string& request, const nlohmann::json& args) {
    return Backend().Query(request, args);
}

void Sdk::RaiseEvent(const std::string& event, nlohmann::json value, int delayFrames,
                     double delaySeconds) {
    SdkAnswer answer;
    answer.value = std::move(value);
    Deliver([event](const SdkAnswer& a) { DispatchSdkEvent(event, a.value); }, std::move(answer),
            delayFrames, delaySeconds);
}

void Sdk::Deliver(SdkReply reply, SdkAnswer answer, int delayFrames, double delaySeconds) {
    auto& s = State();
    s.pending.push_back({std::move(reply), std::move(answer), FrameNow() + std::max(1, delayFrames),
                         TimeNow() + std::max(0.0, delaySeconds), s.nextOrder++});
}

void Sdk::Pump() {
    auto& s = State();
    if (s.pending.empty()) return;
    long long frame = FrameNow();
    double now = TimeNow();
    // Take the due answers out first: a reply may send new requests (which queue behind).
    std::vector<Pending> due;
    auto it = std::stable_partition(s.pending.begin(), s.pending.end(), [&](const Pending& p) {
        // A small tolerance: virtual time is a sum of frame deltas.
        return !(p.dueFrame <= frame && p.dueTime <= now + 1e-9);
    });
    std::move(it, s.pending.end(), std::back_inserter(due));
    s.pending.erase(it, s.pending.end());
    std::sort(due.begin(), due.end(),
              [](const Pending& a, const Pending& b) { return a.order < b.order; });
    for (auto& p : due) {
        if (!p.reply) continue;
        try {
            p.reply(p.answer);
        } catch (const std::exception& e) {
            Log::Error(std::string("sdk: an answer handler failed: ") + e.what());
        }
    }
}

size_t Sdk::PendingCount() {
    return State().pending.size();
}

void Sdk::Reset() {
    auto& s = State();
    s.pending.clear();
    s.backend.reset();
    ResetSdkServices();
}

}  // namespace rk::engine
