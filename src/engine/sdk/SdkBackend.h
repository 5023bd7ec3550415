#pragma once
// The platform SDK's service layer. Facades (QSSdk, QSLottieSplash, ...) send named requests to
// one pluggable backend; the backend answers later, and every answer reaches the facades on the
// main thread during a frame (pumped right after the clock advances), never inside the request.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace rk::engine {

struct SdkAnswer;  // engine/sdk/SdkAnswer.h
using SdkReply = std::function<void(const SdkAnswer&)>;

// A backend answers each request exactly once, through Sdk::Deliver, from any thread: the
// answer reaches the facades on the main thread.
class SdkBackend {
public:
    virtual ~SdkBackend() = default;
    // `request` is "Service.method", e.g. "QSLottieSplash.showLottieSplash".
    virtual void Request(const std::string& request, const nlohmann::json& args,
                         SdkReply reply) = 0;
    // A query the SDK answers at once (IsUserLoggedIn, HasAdLoaded, ...). Null means "no answer":
    // the facade then gives its documented default.
    virtual nlohmann::json Query(const std::string& request, const nlohmann::json& args);
};

class Sdk {
public:
    // The installed backend; the desktop backend over the package's "sdk-scenario.json" when
    // none was installed.
    static SdkBackend& Backend();
    // Installs a backend (tests, other platforms); null goes back to the desktop backend.
    static void SetBackend(std::unique_ptr<SdkBackend> backend);
    static void Send(const std::string& request, const nlohmann::json& args, SdkReply reply);
    static nlohmann::json Query(const std::string& request, const nlohmann::json& args);

    // Raises an event of the SDK that no request asked for (a push message, an ad-revenue
    // notice, ...), "Service.Event", delivered like an answer. An unknown name is logged at
    // error level when it comes due. The names and value shapes: docs/sdk-scenario.md.
    static void RaiseEvent(const std::string& event, nlohmann::json value, int delayFrames = 1,
                           double delaySeconds = 0);

    // Queues an answer for a later frame: after `delayFrames` frames (at least one) and
    // `delaySeconds` of unscaled time, whichever comes later. Safe from any thread; from a thread
    // other than the pumping one the delays count from the next pump.
    static void Deliver(SdkReply reply, SdkAnswer answer, int delayFrames = 1,
                        double delaySeconds = 0);
    // Runs the answers that are due. The engine calls it once per frame.
    static void Pump();
    static size_t PendingCount();
    // Drops pending answers, the installed backend and the services' state (engine shut-down).
    // Answers to requests sent before it are dropped too, even when they arrive later.
    static void Reset();
};

}  // namespace rk::engine
