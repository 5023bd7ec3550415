// One 1280x720 UI screen of 500 elements (a full-screen raw image, sliced panels, masked
// scrolling lists of sliced rows laid out by vertical groups, icon grids, radial fills), on one
// thread: a full rebuild (every layout and mesh) plus the draw, and an unchanged frame (the
// rebuild step finding nothing to do, then the draw), and the unchanged frame with a backend
// that draws no pixels (the toolkit's own share). Sprites are mostly drawn at their own size, as
// screens usually are; sliced centres and fills stretch. The unchanged frame's goal is under
// 2 ms; it must allocate nothing (printed after the run as allocations per frame).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "bench_main.h"
#include "engine/Engine.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask2D.h"

namespace {

using namespace rk::engine;

constexpr int kWidth = 1280, kHeight = 720;

std::shared_ptr<Texture> Pattern(int w, int h, uint32_t seed) {
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const bool edge = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
            t->SetPixel(x, y, edge ? 0x203060ffu : ((seed >> 8) | 0xffu));
        }
    return t;
}

RectTransform* Element(Transform* parent, Vector2 pos, Vector2 size) {
    SceneObject* o = SceneObject::Create("e", parent, true);
    auto* rt = dynamic_cast<RectTransform*>(o->transform());
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

struct Screen500 {
    Engine engine;
    Canvas* canvas = nullptr;
    std::vector<Graphic*> graphics;
    std::vector<LayoutComponent*> layouts;
    Texture target{kWidth, kHeight};
    int elements = 0;

    Screen500() {
        engine.GetScreen().SetResolution(kWidth, kHeight);
        SceneObject* root = SceneObject::Create("Canvas", nullptr, true);
        canvas = root->AddComponent<Canvas>();
        Transform* top = root->transform();
        auto frameTex = Pattern(24, 24, 7);
        auto frame = Sprite::Create(frameTex, {0, 0, 24, 24}, {0.5f, 0.5f}, 100, {6, 6, 6, 6});
        auto atlas = Pattern(256, 256, 11);
        auto icon = Sprite::Create(atlas, {0, 0, 40, 40}, {0.5f, 0.5f}, 100);
        auto round = Sprite::Create(atlas, {64, 64, 32, 32}, {0.5f, 0.5f}, 100);

        auto add = [&](Graphic* g) {
            graphics.push_back(g);
            ++elements;
            return g;
        };
        auto* bg = Element(top, {0, 0}, {kWidth, kHeight})->sceneObject()->AddComponent<RawImage>();
        bg->SetTexture(Pattern(kWidth, kHeight, 3));
        add(bg);

        // Four panels, each a sliced frame over a masked list of 60 sliced rows scrolled so that
        // part of the list is out of view.
        for (int p = 0; p < 4; ++p) {
            RectTransform* panel = Element(top, {20.0f + p * 310.0f, 60}, {300, 400});
            auto* pimg = panel->sceneObject()->AddComponent<Image>();
            pimg->SetSprite(frame);
            pimg->SetType(Image::Type::Sliced);
            add(pimg);
            RectTransform* view = Element(panel, {10, 10}, {280, 380});
            view->sceneObject()->AddComponent<RectMask2D>();
            ++elements;
            RectTransform* content = Element(view, {0, -900.0f + p * 120}, {280, 1});
            auto* group = content->sceneObject()->AddComponent<VerticalLayoutGroup>();
            group->SetSpacing(4);
            group->SetChildForceExpandHeight(false);
            auto* fitter = content->sceneObject()->AddComponent<ContentSizeFitter>();
            fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
            layouts.push_back(group);
            layouts.push_back(fitter);
            for (int r = 0; r < 60; ++r) {
                RectTransform* row = Element(content, {0, 0}, {1, 1});
                auto* img = row->sceneObject()->AddComponent<Image>();
                img->SetSprite(frame);
                img->SetType(Image::Type::Sliced);
                row->sceneObject()->AddComponent<LayoutElement>()->SetPreferredHeight(24);
                add(img);
            }
        }
        // A faded grid of icons along the top, and radial fills along the bottom.
        RectTransform* bar = Element(top, {20, 480}, {1240, 220});
        bar->sceneObject()->AddComponent<CanvasGroup>()->SetAlpha(0.8f);
        for (int i = 0; i < 200; ++i) {
            auto* img = Element(bar, {float(i % 28) * 44.0f, float(i / 28) * 30.0f}, {40, 40})
                            ->sceneObject()->AddComponent<Image>();
            img->SetSprite(icon);
            add(img);
        }
        for (int i = 0; i < 40; ++i) {
            auto* img = Element(top, {20.0f + i * 31.0f, 10}, {28, 28})
                            ->sceneObject()->AddComponent<Image>();
            img->SetSprite(round);
            img->SetType(Image::Type::Filled);
            img->SetFillAmount(0.1f + 0.02f * float(i));
            add(img);
        }
        while (elements < 500) {
            const int i = elements;
            auto* raw = Element(top, {float(i % 10) * 40.0f + 840, 470}, {8, 8})
                            ->sceneObject()->AddComponent<RawImage>();
            raw->SetTexture(atlas);
            raw->SetUvRect({0, 0, 0.25f, 0.25f});
            add(raw);
        }
        canvas->RebuildGraphics();
        canvas->Draw(target);
    }

    void Frame() {
        canvas->RebuildGraphics();
        canvas->Draw(target);
    }
};

Screen500& TheScreen() {
    static Screen500 screen;
    return screen;
}

void BM_FullRebuildAndDraw(benchmark::State& state) {
    Screen500& s = TheScreen();
    for (auto _ : state) {
        for (LayoutComponent* l : s.layouts) l->SetLayoutDirty();
        for (Graphic* g : s.graphics) g->SetVerticesDirty();
        s.Frame();
    }
    state.counters["elements"] = s.elements;
}
BENCHMARK(BM_FullRebuildAndDraw)->Unit(benchmark::kMillisecond);

int64_t g_unchangedAllocations = -1;

void BM_UnchangedFrame(benchmark::State& state) {
    Screen500& s = TheScreen();
    s.Frame();
    const int64_t before = g_allocations.load();
    int64_t frames = 0;
    for (auto _ : state) {
        s.Frame();
        ++frames;
    }
    g_unchangedAllocations = frames ? (g_allocations.load() - before) / frames : 0;
    state.counters["elements"] = s.elements;
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMillisecond);

// The toolkit's own share of an unchanged frame: the same walk, transforms and batches, handed
// to a backend that draws nothing.
void BM_UnchangedFrameWithoutPixels(benchmark::State& state) {
    struct NoPixels final : RenderBackend {
        void Clear(Texture&, Color) override {}
        void DrawTriangles(Texture&, std::span<const Vertex>, std::span<const uint32_t>,
                           const DrawState&) override {
            ++draws;
        }
        void Copy(const Texture&, RectInt, Texture&, int, int) override {}
        int64_t draws = 0;
    };
    Screen500& s = TheScreen();
    auto backend = std::make_unique<NoPixels>();
    NoPixels* counted = backend.get();
    SetRenderBackend(std::move(backend));
    for (auto _ : state) s.Frame();
    state.counters["draw_calls"] =
        benchmark::Counter(double(counted->draws), benchmark::Counter::kAvgIterations);
    SetRenderBackend(nullptr);
}
BENCHMARK(BM_UnchangedFrameWithoutPixels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return rk::bench::RunBenchmarks(argc, argv, [] {
        std::printf("unchanged frame: %lld allocations per frame (goal 0)\n",
                    static_cast<long long>(g_unchangedAllocations));
    });
}
