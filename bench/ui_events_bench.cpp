// Raycasting a pointer over a screen of 2,000 UI graphics (200 panels of 9 images each, a grid
// over 1280x720): raycast-all per pointer event, and a whole dispatch of one pointer move
// (input applied, raycast, enter / exit). The goal is under 0.2 ms per event.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"

namespace {

using namespace rk::engine;

constexpr int kPanels = 200;  // 20 x 10, each with 9 images below its own: 2,000 graphics

RectTransform* Element(Transform* parent, Vector2 pos, Vector2 size) {
    SceneObject* o = SceneObject::Create("e", parent, true);
    auto* rt = static_cast<RectTransform*>(o->transform());
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    o->AddComponent<Image>();
    return rt;
}

struct Scene {
    Engine engine;
    EventSystem* events = nullptr;
    Scene() {
        engine.GetScreen().SetResolution(1280, 720);
        events = SceneObject::Create("events")->AddComponent<EventSystem>();
        SceneObject* root = SceneObject::Create("canvas", nullptr, true);
        root->AddComponent<Canvas>();
        root->AddComponent<GraphicRaycaster>();
        for (int i = 0; i < kPanels; ++i) {
            const float x = -640 + 32 + 64 * float(i % 20), y = -360 + 36 + 72 * float(i / 20);
            RectTransform* panel = Element(root->transform(), {x, y}, {60, 68});
            if (i % 2 == 0) panel->sceneObject()->AddComponent<EventTrigger>();
            for (int k = 0; k < 9; ++k)
                Element(panel, {-18 + 18 * float(k % 3), -20 + 20 * float(k / 3)}, {16, 18});
        }
        engine.Frame();
    }
};

// Points spread over the screen, some on graphics and some between them.
Vector2 PointAt(int i) {
    return {float((i * 397) % 1280), float((i * 211) % 720)};
}

void BM_RaycastAll2000(benchmark::State& state) {
    Scene scene;
    std::vector<RaycastResult> hits;
    int i = 0;
    size_t total = 0;
    for (auto _ : state) {
        scene.events->RaycastAll(PointAt(i++), hits);
        total += hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits_per_event"] = double(total) / double(state.iterations());
}
BENCHMARK(BM_RaycastAll2000)->Unit(benchmark::kMicrosecond);

void BM_PointerMoveDispatch2000(benchmark::State& state) {
    Scene scene;
    Input& input = scene.engine.GetInput();
    int i = 0;
    for (auto _ : state) {
        input.QueuePointer(PointAt(i++));
        input.ApplyQueued();
        scene.events->Process();
    }
}
BENCHMARK(BM_PointerMoveDispatch2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
