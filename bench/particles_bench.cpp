// 10,000 live particles on one thread: one frame's simulation step plus the mesh for a camera
// (billboards with size, colour and rotation over lifetime and sheet tiles), the same step plus
// the UI graphic's mesh, and the simulation step alone, each against a plain loop that only
// integrates positions over the same arrays (the limit). Goal: at most 4x that loop per
// particle; the mesh's own writes, timed alone, show how near that goal a mesh can get. After the
// run: nanoseconds per particle, the ratios, and allocations per frame (goal 0 once warm).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "bench_main.h"
#include "engine/Engine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "ui/UIParticles.h"

namespace {

using namespace rk::engine;

constexpr int kParticles = 10000;
constexpr float kDt = 1.0f / 60.0f;

struct Scene {
    Engine engine;
    ParticleSystem* ps = nullptr;
    ParticleSystemRenderer* renderer = nullptr;
    Camera* camera = nullptr;
    rk::UIParticles* ui = nullptr;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;

    Scene() {
        engine.GetScreen().SetResolution(1280, 720);
        SceneObject* cam = SceneObject::Create("camera");
        cam->transform()->SetPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 360;
        SceneObject* canvas = SceneObject::Create("canvas", nullptr, true);
        canvas->AddComponent<Canvas>();
        SceneObject* o = SceneObject::Create("fx", canvas->transform(), true);
        ps = o->AddComponent<ParticleSystem>();
        ps->main.playOnAwake = false;
        ps->main.maxParticles = kParticles;
        ps->main.duration = 1e6f;
        ps->main.startLifetime = 1e6f;  // nobody dies while timing
        ps->main.startSpeed = MinMaxCurve(10, 100);
        ps->main.startSize = MinMaxCurve(4, 12);
        ps->main.startRotation = MinMaxCurve(0, 6.28f);
        ps->main.gravityModifier = 1.0f;
        ps->emission.rateOverTime = 0.0f;
        ps->emission.bursts = {ParticleBurst(0.0f, kParticles)};
        ps->shape.shapeType = ParticleSystemShapeType::Circle;
        ps->shape.radius = 200;
        ps->rotationOverLifetime.enabled = true;
        ps->sizeOverLifetime.enabled = true;
        ps->colorOverLifetime.enabled = true;
        ps->colorOverLifetime.color = MinMaxGradient(
            ParticleGradient{{{0.0f, Color{1, 1, 1, 1}}, {1.0f, Color{1, 0.5f, 0, 0}}}});
        ps->textureSheetAnimation.enabled = true;
        ps->textureSheetAnimation.numTilesX = 4;
        ps->textureSheetAnimation.numTilesY = 2;
        renderer = o->AddComponent<ParticleSystemRenderer>();
        ps->Play();
        ps->Advance(kDt);
        ui = o->AddComponent<rk::UIParticles>();
        // Warm: buffers at their full size.
        Frame();
        UiFrame();
    }
    void Frame() {
        ps->Advance(kDt);
        vertices.clear();
        indices.clear();
        renderer->BuildMesh(*camera, vertices, indices);
    }
    void UiFrame() {
        ps->Advance(kDt);
        ui->Rebuild();
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

double g_nsMesh = 0, g_nsUi = 0, g_nsSim = 0, g_nsPlain = 0, g_nsWrites = 0;
int64_t g_allocsPerFrame = -1, g_uiAllocsPerFrame = -1;

double NsPerParticle(const benchmark::State& state, double seconds) {
    return seconds * 1e9 / double(state.iterations()) / kParticles;
}

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The thread's CPU time over the timed loop: the machine is shared, so wall time would count
// other programs' turns.
template <class F>
double Time(benchmark::State& state, F f) {
    const double t0 = ThreadSeconds();
    for (auto _ : state) f();
    return ThreadSeconds() - t0;
}

void BM_SimulateAndMeshForCamera(benchmark::State& state) {
    Scene& s = TheScene();
    const int64_t before = g_allocations.load();
    const double secs = Time(state, [&] {
        s.Frame();
        benchmark::DoNotOptimize(s.vertices.data());
    });
    g_allocsPerFrame = (g_allocations.load() - before) / std::max<int64_t>(state.iterations(), 1);
    g_nsMesh = NsPerParticle(state, secs);
    state.counters["particles"] = s.ps->particleCount();
}
BENCHMARK(BM_SimulateAndMeshForCamera)->Unit(benchmark::kMicrosecond);

void BM_SimulateAndMeshForUi(benchmark::State& state) {
    Scene& s = TheScene();
    const int64_t before = g_allocations.load();
    g_nsUi = NsPerParticle(state, Time(state, [&] { s.UiFrame(); }));
    g_uiAllocsPerFrame = (g_allocations.load() - before) / std::max<int64_t>(state.iterations(), 1);
}
BENCHMARK(BM_SimulateAndMeshForUi)->Unit(benchmark::kMicrosecond);

void BM_SimulateOnly(benchmark::State& state) {
    Scene& s = TheScene();
    g_nsSim = NsPerParticle(state, Time(state, [&] { s.ps->Advance(kDt); }));
}
BENCHMARK(BM_SimulateOnly)->Unit(benchmark::kMicrosecond);

// The limit: positions integrated by velocity over the system's own arrays, nothing else.
void BM_PlainIntegrateLoop(benchmark::State& state) {
    Scene& s = TheScene();
    ParticleSystem::Storage& d = s.ps->storage();
    const size_t n = size_t(s.ps->particleCount());
    g_nsPlain = NsPerParticle(state, Time(state, [&] {
                                  float* px = d.px.data();
                                  float* py = d.py.data();
                                  float* pz = d.pz.data();
                                  const float* vx = d.vx.data();
                                  const float* vy = d.vy.data();
                                  const float* vz = d.vz.data();
                                  for (size_t i = 0; i < n; ++i) {
                                      px[i] += vx[i] * kDt;
                                      py[i] += vy[i] * kDt;
                                      pz[i] += vz[i] * kDt;
                                  }
                                  benchmark::ClobberMemory();
                              }));
}
BENCHMARK(BM_PlainIntegrateLoop)->Unit(benchmark::kMicrosecond);

// What the mesh's size alone costs: four vertices and six indices a particle written into
// buffers of their full size, the corners from the positions and nothing else computed.
void BM_QuadWritesOnly(benchmark::State& state) {
    Scene& s = TheScene();
    const ParticleSystem::Storage& d = s.ps->storage();
    const size_t n = size_t(s.ps->particleCount());
    std::vector<Vertex> vertices(n * 4);
    std::vector<uint32_t> indices(n * 6);
    g_nsWrites = NsPerParticle(state, Time(state, [&] {
                                   Vertex* q = vertices.data();
                                   uint32_t* t = indices.data();
                                   for (size_t i = 0; i < n; ++i, q += 4, t += 6) {
                                       const float x = d.px[i], y = d.py[i];
                                       q[0] = {{x - 1, y - 1}, Color::White(), {0, 0}};
                                       q[1] = {{x - 1, y + 1}, Color::White(), {0, 1}};
                                       q[2] = {{x + 1, y + 1}, Color::White(), {1, 1}};
                                       q[3] = {{x + 1, y - 1}, Color::White(), {1, 0}};
                                       const uint32_t b = uint32_t(i * 4);
                                       t[0] = b, t[1] = b + 1, t[2] = b + 2;
                                       t[3] = b + 2, t[4] = b + 3, t[5] = b;
                                   }
                                   benchmark::DoNotOptimize(vertices.data());
                                   benchmark::DoNotOptimize(indices.data());
                                   benchmark::ClobberMemory();
                               }));
}
BENCHMARK(BM_QuadWritesOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return rk::bench::RunBenchmarks(argc, argv, [] {
        if (g_nsPlain <= 0) return;
        std::printf("plain integrate loop:        %.2f ns/particle (the limit)\n", g_nsPlain);
        std::printf("simulate only:               %.2f ns/particle, %.1fx the loop\n", g_nsSim,
                    g_nsSim / g_nsPlain);
        std::printf("simulate + camera mesh:      %.2f ns/particle, %.1fx the loop (goal 4x)\n",
                    g_nsMesh, g_nsMesh / g_nsPlain);
        std::printf("simulate + UI graphic mesh:  %.2f ns/particle, %.1fx the loop (goal 4x)\n",
                    g_nsUi, g_nsUi / g_nsPlain);
        std::printf(
            "quad writes alone:           %.2f ns/particle, %.1fx the loop (the mesh's floor)\n",
            g_nsWrites, g_nsWrites / g_nsPlain);
        std::printf("allocations per frame (goal 0): camera %lld, UI graphic %lld\n",
                    static_cast<long long>(g_allocsPerFrame),
                    static_cast<long long>(g_uiAllocsPerFrame));
    });
}
