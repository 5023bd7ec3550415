// The pixel-program path against the plain one: the demo's win strip (756 x 100 pixels, a
// half-transparent tint over a 1280x720 frame) drawn through "UI/Default" and through "UI/Shine"
// and "UI/HoleMask" (a full-screen overlay with a round hole). Pixels per second for each; the
// programs' share is what a frame with an effect pays beyond a plain draw. Then whole frames of
// a canvas with a sweeping shine and a hole mask: after the first they must allocate nothing
// (printed after the run as allocations per frame).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "allocation_counter.h"
#include "bench_main.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "ui/UIEffects.h"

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

int64_t g_effectAllocations = -1;

void BM_FrameWithShineAndHole(benchmark::State& state) {
    Engine engine;
    engine.GetScreen().SetResolution(1280, 720);
    SceneObject* root = SceneObject::Create("Canvas", nullptr, true);
    auto* canvas = root->AddComponent<Canvas>();
    auto node = [&](const char* name, Vector2 pos, Vector2 size) {
        SceneObject* o = SceneObject::Create(name, root->transform(), true);
        auto* rt = dynamic_cast<RectTransform*>(o->transform());
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return o;
    };
    SceneObject* strip = node("Strip", {640, 360}, {756, 100});
    strip->AddComponent<Image>()->SetColor(Color(1, 0.85f, 0.35f, 0.3f));
    auto* shine = strip->AddComponent<rk::ImageShineCommon>();
    shine->m_ShareMaterial = std::make_shared<Material>(kShaderUIShine);
    auto* hole = node("Mask", {640, 360}, {1280, 720})->AddComponent<rk::HoleMask>();
    hole->SetHoleInfo(1, 62, 124, 124);
    hole->SetMaskColor(Color(0, 0, 0, 0.65f));
    Texture target(1280, 720);
    auto frame = [&](int i) {
        shine->Percent = float(i % 40) / 40.0f;
        engine.Frame();
        canvas->RebuildGraphics();
        canvas->Draw(target);
    };
    frame(0);
    frame(1);
    const int64_t before = g_allocations.load();
    int64_t frames = 0;
    for (auto _ : state) frame(int(++frames));
    g_effectAllocations = frames ? (g_allocations.load() - before) / frames : 0;
}
BENCHMARK(BM_FrameWithShineAndHole)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return rk::bench::RunBenchmarks(argc, argv, [] {
        std::printf("frame with a shine and a hole mask: %lld allocations per frame (goal 0)\n",
                    static_cast<long long>(g_effectAllocations));
    });
}
