// Curve evaluation and the clip player's step. The peer of Evaluate is the same Hermite segment
// written out inline with its keys known (the limit: no key search, no wrap); a 16-key curve adds
// the binary search. Both steady-state paths must allocate nothing: the benchmark fails if they do.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/anim/Animation.h"

namespace {

using rk::engine::AnimationCurve;
using rk::engine::Keyframe;

// Times curve evaluation and animation stepping, and marks a benchmark as failed when its timed
// part allocates. The curve cases share one driver that moves the time along, and an inline
// formula for the 2-key segment gives the figure to compare with; the player case steps 200
// components. Both paths read the global allocation counter before and after the work. The longer
// curves have keys one time unit apart whose values cycle through 0, 2, 4, 1, 3, optionally with
// weighted tangents.
AnimationCurve Wavy(int keys, bool weighted) {
    std::vector<Keyframe> k;
    for (int i = 0; i < keys; ++i) {
        Keyframe key(float(i), float((i * 7) % 5), 0.5f, -0.25f);
        if (weighted) {
            key.weightedMode = rk::engine::WeightedMode::Both;
            key.inWeight = 0.6f;
            key.outWeight = 0.2f;
        }
        k.push_back(key);
    }
    AnimationCurve c(std::move(k));
    c.postWrapMode = rk::engine::AnimWrapMode::Loop;
    return c;
}

// span is the time of the curve's last key. The time carries over between iterations, so batches
// start at different points of the curve.
void RunCurve(benchmark::State& state, const AnimationCurve& curve, float span) {
    float t = 0.0f;
    float sum = 0.0f;
    int64_t allocations = 0;
    for (auto _ : state) {
        const int64_t before = g_allocations.load(std::memory_order_relaxed);
        for (int i = 0; i < 1000; ++i) {
            sum += curve.Evaluate(t);
            t += 0.0137f;
            // The step is far smaller than span, so one subtraction is enough to keep the time
            // within the keys, and the curve's own wrapping is not exercised.
            if (t > span) t -= span;
        }
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    // Uses the sum, so the compiler cannot drop the evaluations as dead code.
    benchmark::DoNotOptimize(sum);
    // The invariant rate multiplies 1000 by the iterations and divides by the time; inverting it
    // gives the time for one evaluation.
    state.counters["per_eval"] = benchmark::Counter(
        1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0) state.SkipWithError("curve evaluation allocated");
}

void BM_CurveEvaluate2Keys(benchmark::State& state) {
    RunCurve(state, AnimationCurve({Keyframe(0, 0, 0, 2), Keyframe(2, 1, 0, 0)}), 2.0f);
}
void BM_CurveEvaluate16Keys(benchmark::State& state) {
    // Sixteen keys stand at times 0 to 15, hence the span of 15.
    RunCurve(state, Wavy(16, false), 15.0f);
}
void BM_CurveEvaluate16KeysWeighted(benchmark::State& state) {
    RunCurve(state, Wavy(16, true), 15.0f);
}

// The limit: the one segment of the 2-key curve above, inline.
void BM_PlainHermitePeer(benchmark::State& state) {
    float t = 0.0f;
    float sum = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // Makes the compiler treat t as unknown on each turn, so it cannot work the results
            // out ahead.
            benchmark::DoNotOptimize(t);
            const float s = t * 0.5f, s2 = s * s, s3 = s2 * s;
            // The start tangent 2 times the segment length 2 gives the factor 4; the end tangent
            // and start value are 0 and drop out. At t = 1, s is 0.5 and both parts give 0.5, so
            // the value is 1.
            sum += (s3 - 2.0f * s2 + s) * 4.0f + (-2.0f * s3 + 3.0f * s2);
            t += 0.0137f;
            if (t > 2.0f) t -= 2.0f;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["per_eval"] = benchmark::Counter(
        1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 200 players, each a looping clip of three curves (position, scale, rotation), no events.
void BM_ClipPlayerStep(benchmark::State& state) {
    rk::engine::Engine engine;
    auto clip = std::make_shared<rk::engine::AnimationClip>();
    clip->wrapMode = rk::engine::AnimWrapMode::Loop;
    clip->SetCurve("", "localPosition.x", AnimationCurve::Linear(0, 0, 1, 100));
    clip->SetCurve("", "localScale.y", Wavy(8, false));
    clip->SetCurve("", "localEulerAngles.z", AnimationCurve::Linear(0, 0, 1, 360));
    std::vector<rk::engine::Animation*> players;
    for (int i = 0; i < 200; ++i) {
        auto* o = rk::engine::SceneObject::Create("o");
        auto* a = o->AddComponent<rk::engine::Animation>();
        // One clip is handed to all the players.
        a->clip = clip;
        a->Play();
        players.push_back(a);
    }
    // Runs outside the measured loop, so one-time set-up counts neither as time nor as a
    // steady-state allocation.
    for (auto* a : players) a->Advance(0.016f);  // bound once
    int64_t allocations = 0;
    for (auto _ : state) {
        const int64_t before = g_allocations.load(std::memory_order_relaxed);
        for (auto* a : players) a->Advance(0.016f);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["per_player"] = benchmark::Counter(
        200.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0) state.SkipWithError("a steady clip step allocated");
}

BENCHMARK(BM_PlainHermitePeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveEvaluate2Keys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveEvaluate16Keys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveEvaluate16KeysWeighted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClipPlayerStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
