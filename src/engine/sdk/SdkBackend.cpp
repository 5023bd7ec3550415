#include "engine/sdk/SdkBackend.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/sdk/DesktopSdk.h"
#include "engine/sdk/SdkAnswer.h"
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

// An answer handed over from another thread: its delays count from the next pump.
struct Inbound {
    SdkReply reply;
    SdkAnswer answer;
    int delayFrames;
    double delaySeconds;
};

struct SdkState {
    std::unique_ptr<SdkBackend> backend;
    std::vector<Pending> pending;  // main thread only
    long long nextOrder = 0;
    std::mutex inboxLock;
    std::vector<Inbound> inbox;                 // under inboxLock
    std::atomic<std::thread::id> mainThread{};  // the pumping thread, once it pumped
    // Bumped by Reset: an answer to a request made before it is dropped, whenever it arrives.
    std::atomic<unsigned long long> generation{0};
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

nlohmann::json SdkBackend::Query(const std::string& request, const nlohmann::json& args) {
    return nullptr;
}

SdkBackend& Sdk::Backend() {
    auto& s = State();
    if (!s.backend) s.backend = DesktopSdkBackend::FromPackage(CurrentPaths().packageDataPath);
    return *s.backend;
}

void Sdk::SetBackend(std::unique_ptr<SdkBackend> backend) {
    State().backend = std::move(backend);
}

namespace {

// The reply runs only while the SDK layer is the one the request was made in: a backend (or its
// thread) that answers after Reset must not sign a player in, or mark the SDK installed, in the
// next run.
SdkReply OfThisRun(SdkReply reply) {
    if (!reply) return reply;
    return [generation = State().generation.load(), reply = std::move(reply)](const SdkAnswer& a) {
        if (State().generation.load() == generation) reply(a);
    };
}

}  // namespace

void Sdk::Send(const std::string& request, const nlohmann::json& args, SdkReply reply) {
    Backend().Request(request, args, OfThisRun(std::move(reply)));
}

nlohmann::json Sdk::Query(const std::string& request, const nlohmann::json& args) {
    return Backend().Query(request, args);
}

void Sdk::RaiseEvent(const std::string& event, nlohmann::json value, int delayFrames,
                     double delaySeconds) {
    SdkAnswer answer;
    answer.value = std::move(value);
    Deliver(OfThisRun([event](const SdkAnswer& a) { DispatchSdkEvent(event, a.value); }),
            std::move(answer), delayFrames, delaySeconds);
}

void Sdk::Deliver(SdkReply reply, SdkAnswer answer, int delayFrames, double delaySeconds) {
    auto& s = State();
    if (s.mainThread.load() != std::this_thread::get_id()) {
        // Another thread (the SDK's own), or nothing pumped yet: the answer waits for the pump.
        std::lock_guard<std::mutex> lock(s.inboxLock);
        s.inbox.push_back({std::move(reply), std::move(answer), delayFrames, delaySeconds});
        return;
    }
    s.pending.push_back({std::move(reply), std::move(answer), FrameNow() + std::max(1, delayFrames),
                         TimeNow() + std::max(0.0, delaySeconds), s.nextOrder++});
}

void Sdk::Pump() {
    auto& s = State();
    s.mainThread.store(std::this_thread::get_id());
    long long frame = FrameNow();
    double now = TimeNow();
    {
        std::vector<Inbound> arrived;
        {
            std::lock_guard<std::mutex> lock(s.inboxLock);
            arrived.swap(s.inbox);
        }
        // This pump counts as the first frame of their wait.
        for (auto& in : arrived)
            s.pending.push_back({std::move(in.reply), std::move(in.answer),
                                 frame + std::max(1, in.delayFrames) - 1,
                                 now + std::max(0.0, in.delaySeconds), s.nextOrder++});
    }
    if (s.pending.empty()) return;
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
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.inboxLock);
    return s.pending.size() + s.inbox.size();
}

void Sdk::Reset() {
    auto& s = State();
    ++s.generation;
    s.pending.clear();
    {
        std::lock_guard<std::mutex> lock(s.inboxLock);
        s.inbox.clear();
    }
    s.mainThread.store(std::thread::id{});
    s.backend.reset();
    ResetSdkServices();
}

}  // namespace rk::engine
