// 1,000 effects playing at once through the sound manager: the cost of one frame of its timers
// (one frame-phase pass of the timer manager: the end timers of every effect, with those that
// fall due stopping their effect, returning the player to the pool and starting the next one),
// against the goal of 50 µs. Then a whole engine frame with the same 1,000 effects, players
// advancing included, for scale.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "audio/SoundManager.h"
#include "core/TimerManager.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/audio/AudioClip.h"

namespace {

using rk::SoundManager;
using rk::TimerManager;
using SteadyClock = std::chrono::steady_clock;

// The timer manager with its frame pass callable from here.
class PassTimers : public TimerManager {
public:
    void Pass() { Update(); }
};

struct Scene {
    rk::engine::Engine engine{[] {
        rk::engine::Engine::Options o;
        o.fixedDt = 1.0 / 60;
        o.fixedStep = 1.0;
        return o;
    }()};
    PassTimers* timers = rk::engine::SceneObject::Create("Root")->AddComponent<PassTimers>();
    SoundManager* sm = SoundManager::Instance();
    std::vector<std::shared_ptr<rk::engine::AudioClip>> clips;
    int64_t ended = 0;

    // Effects of 0.5 to 3 s; each one that ends starts another, so 1,000 keep playing.
    explicit Scene(int effects) {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> ms(500, 3000);
        for (int i = 0; i < 64; ++i)
            clips.push_back(rk::engine::AudioClip::Create("fx", ms(rng) * 48, 1, 48000));
        for (int i = 0; i < effects; ++i) Start(i);
        engine.Frame();  // the end timers join the active table
    }
    void Start(int i) {
        sm->PlaySound(
            clips[static_cast<size_t>(i) % clips.size()], 1, false, 0,
            [this, i] {
                ++ended;
                Start(i + 1);
            },
            -1);
    }
};

void BM_SoundTimersOneFrame(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (int i = 0; i < 200; ++i) scene.timers->Pass();  // pool and tables at working size
    scene.ended = 0;
    double total = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        scene.timers->Pass();
        total += std::chrono::duration<double>(SteadyClock::now() - t0).count();
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["frame_us"] = total / it * 1e6;
    state.counters["goal_us"] = 50;
    state.counters["goal_met"] = total / it * 1e6 < 50 ? 1 : 0;
    state.counters["ends_per_frame"] = static_cast<double>(scene.ended) / it;
    state.counters["registered"] = static_cast<double>(scene.sm->RegisteredCount());
    if (scene.sm->RegisteredCount() != static_cast<size_t>(state.range(0)))
        state.SkipWithError("the number of playing effects drifted");
}
BENCHMARK(BM_SoundTimersOneFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_EngineFrameWithEffects(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (int i = 0; i < 200; ++i) scene.engine.Frame();
    for (auto _ : state) scene.engine.Frame();
    state.counters["registered"] = static_cast<double>(scene.sm->RegisteredCount());
}
BENCHMARK(BM_EngineFrameWithEffects)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
