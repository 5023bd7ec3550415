// 100,000 binary messages of 64 bytes (2-byte id + 62-byte body) echoed by a loopback server
// (the in-process test server), in one run two ways over the same client:
//   handover: WebSocketHelper -> ThreadNotification -> frame drain -> a Lua binary callback;
//   direct:   the connection's own handler on its I/O thread counts them (no hand-over).
// Both run the same client loop on the main thread: keep up to kWindow messages in flight, then
// a frame (handover) or a yield (direct), until the last echo is in; the clock stops there.
// Counters: messages per second of each and "ratio" (handover rate / direct rate; goal >= 0.7).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/ScriptSurface.h"
#include "core/ThreadNotification.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "net/WebSocketHelper.h"
#include "script/LuaEnv.h"
#include "support/WsTestServer.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kMessages = 100000;
constexpr int kWindow = 4096;  // messages in flight at most: the client loop keeps the pipe full
const std::vector<uint8_t> kBody(62, 0xA5);

rk::engine::Engine::Options Virtual() {
    rk::engine::Engine::Options o;
    o.virtualClock = true;
    o.fixedDt = 1.0 / 60;
    return o;
}

template <class Done, class Step>
bool Until(Done done, Step step) {
    auto limit = SteadyClock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (SteadyClock::now() > limit) return false;
        step();
    }
    return true;
}

// Seconds from the first send to the last message in the Lua callback; -1 on failure.
double Handover(rk::engine::Engine& engine, rk::script::LuaEnv& env, const std::string& url) {
    env.DoString("n, bad = 0, 0\nh = WebSocketHelper.CreateWebSocketHelper('" + url + "', '')\n" +
                 R"(h:OnOpenForLua(function() opened = true end)
                    h:OnBinaryForLua(function(ws, id, body)
                        local want = n % 65536
                        if want >= 32768 then want = want - 65536 end
                        if id ~= want or #body ~= 62 then bad = bad + 1 end
                        n = n + 1
                    end)
                    opened = false
                    h:OpenWebSocket())");
    auto count = env.GetFunction<int()>("Count");
    auto opened = env.GetFunction<bool()>("Opened");
    auto helper = env.GetFunction<std::shared_ptr<rk::WebSocketHelper>()>("Helper")();
    if (!Until([&] { return opened(); }, [&] { engine.Frame(); })) return -1;
    auto t0 = SteadyClock::now();
    int sent = 0;
    if (!Until([&] { return count() >= kMessages; },
               [&] {
                   for (int inFlight = sent - count(); sent < kMessages && inFlight < kWindow;
                        ++inFlight)
                       helper->Send(sent++, kBody);
                   engine.Frame();
               }))
        return -1;
    double s = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    env.DoString("h:CloseWebSocket(1000, '') h = nil collectgarbage()");
    if (env.GetFunction<int()>("Bad")() != 0) return -1;
    return s;
}

double Direct(const std::string& url) {
    auto ws = std::make_shared<rk::engine::WebSocket>(url);
    std::atomic<bool> opened{false};
    std::atomic<int> count{0}, bad{0};
    ws->StartPingThread(rk::WebSocketHelper::kPingIntervalMs);
    ws->OnOpen([&] { opened = true; });
    ws->OnBinary([&](std::vector<uint8_t> bytes) {
        if (bytes.size() != 64) bad.fetch_add(1);
        count.fetch_add(1, std::memory_order_release);
    });
    ws->Open();
    if (!Until([&] { return opened.load(); }, [] { std::this_thread::yield(); })) return -1;
    auto t0 = SteadyClock::now();
    int sent = 0;
    if (!Until([&] { return count.load(std::memory_order_acquire) >= kMessages; },
               [&] {
                   for (int inFlight = sent - count.load(); sent < kMessages && inFlight < kWindow;
                        ++inFlight)
                       ws->Send(rk::WebSocketHelper::Frame(sent++, kBody));
                   std::this_thread::yield();
               }))
        return -1;
    double s = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    ws->Close(1000, "");
    return bad.load() ? -1 : s;
}

void BM_WebSocketEchoToLuaVsDirect(benchmark::State& state) {
    rk::test::WsTestServer server;
    rk::engine::Engine engine(Virtual());
    rk::engine::SceneObject::Create("Root")->AddComponent<rk::ThreadNotification>();
    rk::script::LuaEnv env(rk::ScriptRegistry());
    env.DoString(R"(
        function Count() return n end
        function Opened() return opened end
        function Helper() return h end
        function Bad() return bad end)");
    double handover = 0, direct = 0;
    bool failed = false;
    for (auto _ : state) {
        double a = Handover(engine, env, server.Url());
        double b = Direct(server.Url());
        if (a < 0 || b < 0) failed = true;
        handover += a;
        direct += b;
    }
    const double msgs = double(kMessages) * double(state.iterations());
    state.counters["handover_per_s"] = msgs / handover;
    state.counters["direct_per_s"] = msgs / direct;
    state.counters["ratio"] = direct / handover;
    state.counters["goal_0.7x_met"] = direct / handover >= 0.7 ? 1 : 0;
    if (failed) state.SkipWithError("a run failed, lost or damaged messages");
}
BENCHMARK(BM_WebSocketEchoToLuaVsDirect)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
