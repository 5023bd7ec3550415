// The pixel-program path against the plain one: the demo's win strip (756 x 100 pixels, a
// half-transparent tint over a 1280x720 frame) drawn through "UI/Default" and through "UI/Shine"
// and "UI/HoleMask" (a full-screen overlay with a round hole). Pixels per second for each; the
// programs' share is what a frame with an effect pays beyond a plain draw.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/render/EffectShaders.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace {

using namespace rk::engine;

void Quad(Texture& target, const Material& m, float x0, float y0, float x1, float y1,
          Vector2 uv1Min, Vector2 uv1Max, Color c) {
    const Vertex v[4] = {{{x0, y0}, c, {0, 0}, {uv1Min.x, uv1Min.y}},
                         {{x0, y1}, c, {0, 1}, {uv1Min.x, uv1Max.y}},
                         {{x1, y1}, c, {1, 1}, {uv1Max.x, uv1Max.y}},
                         {{x1, y0}, c, {1, 0}, {uv1Max.x, uv1Min.y}}};
    const uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
    Graphics::DrawTriangles(target, v, idx, m);
}

void Strip(benchmark::State& state, std::string_view shader) {
    Texture target(1280, 720);
    Material m(shader);
    m.SetFloat("_percent", 0.5f);
    m.SetFloat("_angle", 4);
    m.SetFloat("_width", 1.2f);
    const Color tint(1, 0.85f, 0.35f, 0.3f);
    for (auto _ : state) Quad(target, m, 262, 310, 1018, 410, {0, 0}, {1, 1}, tint);
    state.SetItemsProcessed(int64_t(state.iterations()) * 756 * 100);
}

void BM_StripPlain(benchmark::State& state) {
    Strip(state, kShaderUIDefault);
}
void BM_StripShine(benchmark::State& state) {
    Strip(state, kShaderUIShine);
}

void BM_HoleMaskFullScreen(benchmark::State& state) {
    Texture target(1280, 720);
    Material m(kShaderUIHoleMask);
    m.SetInt("_HoleType", 1);
    m.SetFloat("_Radius", 62);
    m.SetVector("_CenterPoint", {0, -288, 0, 0});
    for (auto _ : state)
        Quad(target, m, 0, 0, 1280, 720, {-640, -360}, {640, 360}, Color(0, 0, 0, 0.65f));
    state.SetItemsProcessed(int64_t(state.iterations()) * 1280 * 720);
}

BENCHMARK(BM_StripPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripShine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoleMaskFullScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
