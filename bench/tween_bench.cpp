// 10,000 running float tweens advanced by one frame, side by side with libtweeny stepping the
// same easings over the same floats. Ours run on the engine (a whole Engine::Frame with nothing
// else in the scene); tweeny's are stepped in a plain loop, rewound when they end as our endless
// loops are. A third row runs 10,000 transform-scale shortcuts. Global operator new / delete
// count allocations so the timed frames prove they allocate nothing. The closing lines give the
// time ratios against tweeny, from the quickest of five repetitions of each.
#include <benchmark/benchmark.h>

#include <tweeny/tweeny.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "bench_main.h"
#include "engine/Engine.h"
#include "engine/tween/Tween.h"

namespace {

using namespace rk::engine;

constexpr int kTweens = 10000;
constexpr int kFrameMs = 16;

// The easings both sides step, in the same rotation over the tweens.
const Ease kOurs[] = {Ease::Linear,     Ease::OutQuad, Ease::InOutCubic, Ease::InSine,
                      Ease::OutExpo,    Ease::OutBack, Ease::OutElastic, Ease::OutBounce,
                      Ease::InOutQuart, Ease::InCirc};
constexpr int kEaseKinds = static_cast<int>(std::size(kOurs));

tweeny::tween<float> TweenyFor(int i) {
    auto t = tweeny::from(0.0f).to(1.0f).during(1000 + (i % 7) * 100);
    switch (i % kEaseKinds) {
        case 0:
            return t.via(tweeny::easing::linear);
        case 1:
            return t.via(tweeny::easing::quadraticOut);
        case 2:
            return t.via(tweeny::easing::cubicInOut);
        case 3:
            return t.via(tweeny::easing::sinusoidalIn);
        case 4:
            return t.via(tweeny::easing::exponentialOut);
        case 5:
            return t.via(tweeny::easing::backOut);
        case 6:
            return t.via(tweeny::easing::elasticOut);
        case 7:
            return t.via(tweeny::easing::bounceOut);
        case 8:
            return t.via(tweeny::easing::quarticInOut);
        default:
            return t.via(tweeny::easing::circularIn);
    }
}

std::map<std::string, double> g_frameSeconds;

// The quickest of the repetitions: the machine is shared, and slow runs say more about the
// neighbours than about the code.
void Keep(const std::string& name, double seconds) {
    auto [it, fresh] = g_frameSeconds.emplace(name, seconds);
    if (!fresh && seconds < it->second) it->second = seconds;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

Engine::Options FrameOptions() {
    Engine::Options o;
    o.virtualClock = true;
    o.fixedDt = kFrameMs / 1000.0;
    return o;
}

void BM_TweenyStep(benchmark::State& state) {
    std::vector<tweeny::tween<float>> tweens;
    tweens.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) tweens.push_back(TweenyFor(i));
    std::vector<float> values(kTweens);
    double spent = 0.0;
    int64_t allocations = 0;
    for (auto _ : state) {
        const int64_t before = g_allocations.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTweens; ++i) {
            auto& t = tweens[static_cast<size_t>(i)];
            values[static_cast<size_t>(i)] = t.step(kFrameMs);
            if (t.progress() >= 1.0f) t.seek(0.0f, true);
        }
        spent += Seconds(std::chrono::steady_clock::now() - t0);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(values.data());
    }
    const double frames = static_cast<double>(state.iterations());
    Keep("tweeny", spent / frames);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
}
BENCHMARK(BM_TweenyStep)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_EngineFloatTweens(benchmark::State& state) {
    Engine engine(FrameOptions());
    Tweens::Reserve(kTweens);
    std::vector<float> values(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        float* p = &values[static_cast<size_t>(i)];
        Tweens::To([p] { return *p; }, [p](float v) { *p = v; }, 1.0f,
                   1.0f + static_cast<float>(i % 7) * 0.1f)
            .SetEase(kOurs[i % kEaseKinds])
            .SetLoops(-1);
    }
    engine.Frame();  // every tween reads its start value
    double spent = 0.0;
    int64_t allocations = 0;
    for (auto _ : state) {
        const int64_t before = g_allocations.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        engine.Frame();
        spent += Seconds(std::chrono::steady_clock::now() - t0);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(values.data());
    }
    const double frames = static_cast<double>(state.iterations());
    Keep("engine floats", spent / frames);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    if (Tweens::ActiveCount() != kTweens) state.SkipWithError("tweens were lost");
}
BENCHMARK(BM_EngineFloatTweens)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_EngineScaleShortcuts(benchmark::State& state) {
    Engine engine(FrameOptions());
    Tweens::Reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        Transform* t = SceneObject::Create("t")->transform();
        Tweens::DOScale(t, 2.0f, 1.0f + static_cast<float>(i % 7) * 0.1f)
            .SetEase(kOurs[i % kEaseKinds])
            .SetLoops(-1, LoopType::Yoyo);
    }
    engine.Frame();
    double spent = 0.0;
    int64_t allocations = 0;
    for (auto _ : state) {
        const int64_t before = g_allocations.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        engine.Frame();
        spent += Seconds(std::chrono::steady_clock::now() - t0);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    const double frames = static_cast<double>(state.iterations());
    Keep("engine scale shortcuts", spent / frames);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    if (Tweens::ActiveCount() != kTweens) state.SkipWithError("tweens were lost");
}
BENCHMARK(BM_EngineScaleShortcuts)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// What a frame costs with no tween at all, for reading the rows above.
void BM_EngineEmptyFrame(benchmark::State& state) {
    Engine engine(FrameOptions());
    engine.Frame();
    for (auto _ : state) engine.Frame();
}
BENCHMARK(BM_EngineEmptyFrame)->Unit(benchmark::kMicrosecond);

void PrintRatios() {
    const auto peer = g_frameSeconds.find("tweeny");
    if (peer == g_frameSeconds.end() || peer->second <= 0.0) return;
    for (const auto& [name, seconds] : g_frameSeconds) {
        if (name == "tweeny") continue;
        std::printf("%s / tweeny, one frame of %d tweens: %.2f (%.1f us vs %.1f us)\n",
                    name.c_str(), kTweens, seconds / peer->second, seconds * 1e6,
                    peer->second * 1e6);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return rk::bench::RunBenchmarks(argc, argv, PrintRatios);
}
