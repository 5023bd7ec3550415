#pragma once
// The platform SDK's service layer. Facades (QSSdk, QSLottieSplash, ...) send named requests to
// one pluggable backend; the backend answers later, and every answer reaches the facades on the
// main thread during a frame (pumped right after the clock advances), never inside the request.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace rk::engine {

struct SdkAnswer {
    bool ok = true;
    nlohmann::json value;  // the success value; its shape belongs to the request
    int64_t errorCode = 0;
    std::string errorMessage;
};
using SdkReply = std::function<void(const SdkAnswer&)>;

// A backend answers each request exactly once, through Sdk::Deliver (so on the main thread).
class SdkBackend {
public:
    virtual ~SdkBackend() = default;
    // `request` is "Service.method", e.g. "QSLottieSplash.showLottieSplash".
    virtual void Request(const std::string& request, const nlohmann::json& args,
                         SdkReply reply) = 0;
};

class Sdk {
public:
    // The installed backend; the desktop backend over the package's "sdk-scenario.json" when
    // none was installed.
    static SdkBackend& Backend();
    // Installs a backend (tests, other platforms); null goes back to the desktop backend.
    static void SetBackend(std::unique_ptr<SdkBackend> backend);
    static void Send(const std::string& request, const nlohmann::json& args, SdkReply reply);

    // Queues an answer for a later frame: after `delayFrames` frames (at least one) and
    // `delaySeconds` of unscaled time, whichever comes later.
    static void Deliver(SdkReply reply, SdkAnswer answer, int delayFrames = 1,
                        double delaySeconds = 0);
    // Runs the answers that are due. The engine calls it once per frame.
    static void Pump();
    static size_t PendingCount();
    // Drops pending answers and the installed backend (engine shut-down).
    static void Reset();
};

}  // namespace rk::engine
