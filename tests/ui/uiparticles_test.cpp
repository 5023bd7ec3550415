// Particles among UI elements: sorting orders from nested layers, the effect proxy, and the UI
// graphic's quads (billboards, stretched quads, sheet tiles, seeds), with a coin-shower golden.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/engine_fixture.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "support/Golden.h"
#include "ui/UIParticles.h"

namespace rk::test {
namespace {

using engine::Canvas;
using engine::Color;
using engine::MinMaxCurve;
using engine::ParticleBurst;
using engine::ParticleSystem;
using engine::ParticleSystemRenderer;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;
using engine::Vertex;

// These tests build small object trees, advance particle systems by Simulate or by whole frames,
// and check sorting orders, proxy state or the vertices a UI graphic makes from the particles.
// After Simulate a test calls Rebuild itself before reading the mesh; after frames it reads what
// the graphic rebuilt on its own. Quiet sets up a system without randomness, so that positions and
// counts can be worked out by hand. The last test renders a seeded shower and compares it with a
// stored picture.
class UiParticles : public engine::test::EngineTest {
protected:
    // The final argument asks for a RectTransform, which several tests cast to and use without a
    // null check.
    SceneObject* Object(const char* name, SceneObject* parent = nullptr) {
        return SceneObject::Create(name, parent ? parent->transform() : nullptr, true);
    }
    // A system that emits one burst of `count` at its start, straight up at `speed`.
    static ParticleSystem* Quiet(SceneObject* o, int count = 0, float speed = 0) {
        // Nothing moves until a test calls Play or Simulate. With the rate at zero the burst is
        // the only source, and a lifetime of 10 s outlasts the tests that keep it, so particle
        // counts stay exact.
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->main.playOnAwake = false;
        ps->main.startLifetime = 10.0f;
        ps->main.startSpeed = speed;
        ps->main.startSize = 10.0f;
        ps->emission.rateOverTime = 0.0f;
        if (count) ps->emission.bursts = {ParticleBurst(0.0f, count)};
        // An edge of radius 0 shrinks to a point, so the particles share one start position and
        // one direction, up.
        ps->shape.shapeType = engine::ParticleSystemShapeType::SingleSidedEdge;
        ps->shape.radius = 0.0f;
        return ps;
    }
    // Each particle takes four vertices in a row. For an unrotated quad, 0 is the lower left, 1
    // the upper left and 2 the upper right.
    static std::vector<Vertex> Vertices(const engine::Graphic& g) {
        std::vector<Vertex> out;
        for (int i = 0; i < g.mesh().currentVertCount(); ++i) {
            Vertex v;
            g.mesh().GetVertex(i, v);
            out.push_back(v);
        }
        return out;
    }
};

TEST_F(UiParticles, LayersAddToTheNearestSortingCanvasAndNest) {
    SceneObject* root = Object("root");
    root->AddComponent<Canvas>();
    SceneObject* sorted = Object("sorted", root);
    auto* canvas = sorted->AddComponent<Canvas>();
    // The root canvas does not override sorting, so the search upwards from `fx` settles on this
    // one and its order of 10.
    canvas->overrideSorting = true;
    canvas->sortOrder = 10;
    SceneObject* fx = Object("fx", sorted);
    auto* own = fx->AddComponent<ParticleSystemRenderer>();
    SceneObject* child = Object("child", fx);
    auto* childRenderer = child->AddComponent<ParticleSystemRenderer>();
    SceneObject* grandchild = Object("grandchild", child);
    auto* deep = grandchild->AddComponent<ParticleSystemRenderer>();
    SceneObject* nested = Object("nested", fx);
    auto* nestedRenderer = nested->AddComponent<ParticleSystemRenderer>();
    SceneObject* nestedChild = Object("nestedChild", nested);
    auto* nestedChildRenderer = nestedChild->AddComponent<ParticleSystemRenderer>();

    // The inner layer comes first so that the outer one's updates find it. Both offsets are set
    // after the components' first enable, so the explicit update below is what applies them.
    auto* inner = nested->AddComponent<UIParticlesLayer>();
    inner->layer = 5;
    auto* layer = fx->AddComponent<UIParticlesLayer>();  // updates once on first enable
    layer->layer = 2;
    // A base of 0 means "search for the canvas". The search gives 10, so `fx` and its plain
    // descendants get 10 + 2 = 12.
    layer->UpdateParticleLayer(0);
    EXPECT_EQ(layer->BaseLayer(), 10);
    EXPECT_EQ(own->sortingOrder, 12);
    EXPECT_EQ(childRenderer->sortingOrder, 12);
    EXPECT_EQ(deep->sortingOrder, 12);
    // The nested layer starts from the base and not from the outer result: 10 + 5 = 15, without
    // the outer 2. Its own child follows it.
    EXPECT_EQ(nestedRenderer->sortingOrder, 15) << "the nested layer adds its own offset";
    EXPECT_EQ(nestedChildRenderer->sortingOrder, 15);

    layer->UpdateParticleLayer(7);
    EXPECT_EQ(layer->BaseLayer(), 7) << "a given base is used without searching";
    // The same rule with base 7: 7 + 2 = 9 for the outer renderers and 7 + 5 = 12 for the nested
    // ones.
    EXPECT_EQ(own->sortingOrder, 9);
    EXPECT_EQ(nestedChildRenderer->sortingOrder, 12);
}

TEST_F(UiParticles, WithoutASortingCanvasTheOrdersAreTheLayers) {
    SceneObject* fx = Object("fx");
    auto* renderer = fx->AddComponent<ParticleSystemRenderer>();
    SceneObject* child = Object("child", fx);
    auto* childRenderer = child->AddComponent<ParticleSystemRenderer>();
    auto* layer = fx->AddComponent<UIParticlesLayer>();
    // The layer is still 0 at the first enable and no canvas is found, so the order is 0 + 0. The
    // offset of 3 set next is written by the explicit update.
    EXPECT_EQ(renderer->sortingOrder, 0) << "updated on first enable";
    layer->layer = 3;
    layer->UpdateParticleLayer(0);
    EXPECT_EQ(renderer->sortingOrder, 3);
    EXPECT_EQ(childRenderer->sortingOrder, 3);
}

TEST_F(UiParticles, ProxyDrivesTheSystemsOfItsChildren) {
    SceneObject* effect = Object("effect");
    SceneObject* a = Object("a", effect);
    SceneObject* b = Object("b", effect);
    SceneObject* bChild = Object("bChild", b);
    ParticleSystem* psA = Quiet(a, 3);
    ParticleSystem* psB = Quiet(b, 2);
    ParticleSystem* psBChild = Quiet(bChild, 1);
    Object("plain", effect);  // no system: skipped
    // The proxy is added last because it gathers the systems as it is added; its counts are
    // checked straight away, without a frame.
    auto* proxy = effect->AddComponent<ParticleSystemProxy>();
    EXPECT_TRUE(proxy->Enabled());
    // `a` and `b` are the top level. `bChild` counts only among all systems, yet the settings
    // below must reach it too.
    EXPECT_EQ(proxy->TopLevelCount(), 2u);
    EXPECT_EQ(proxy->AllCount(), 3u);
    // Idle is a state of its own: before the first command the proxy does not even report itself
    // stopped.
    EXPECT_FALSE(proxy->IsPlaying() || proxy->IsPaused() || proxy->IsStopped()) << "idle first";

    proxy->SetLoop(false);
    EXPECT_FALSE(psBChild->main.loop);
    EXPECT_FALSE(proxy->Loop());
    proxy->SetPrewarm(true);
    EXPECT_TRUE(psA->main.prewarm && psB->main.prewarm && psBChild->main.prewarm);

    proxy->Play();
    EXPECT_TRUE(proxy->IsPlaying());
    EXPECT_TRUE(psA->isPlaying() && psB->isPlaying() && psBChild->isPlaying());
    engine.Frame();
    // Each burst fired once: 3 + 2 + 1.
    EXPECT_EQ(psA->particleCount() + psB->particleCount() + psBChild->particleCount(), 6);
    proxy->Pause();
    EXPECT_TRUE(proxy->IsPaused() && !proxy->IsPlaying() && !proxy->IsStopped());
    EXPECT_TRUE(psBChild->isPaused());
    proxy->Resume();
    EXPECT_TRUE(proxy->IsPlaying());
    EXPECT_TRUE(psBChild->isPlaying());
    EXPECT_EQ(psBChild->particleCount(), 1) << "resuming keeps the particles";
    proxy->Stop();
    EXPECT_TRUE(proxy->IsStopped());
    // Stopping through the proxy also removes the living particles, unlike pausing.
    EXPECT_EQ(psA->particleCount() + psB->particleCount() + psBChild->particleCount(), 0);
    proxy->Restart();
    EXPECT_TRUE(proxy->IsPlaying());
    engine.Frame();
    // The burst at time 0 fires again, which shows that Restart begins from the start and does not
    // resume.
    EXPECT_EQ(psB->particleCount(), 2);
}

TEST_F(UiParticles, ProxyWithoutSystemsDisablesItselfAndSaysSo) {
    SceneObject* empty = Object("empty");
    Object("child", empty);
    auto* proxy = empty->AddComponent<ParticleSystemProxy>();
    // The proxy switches itself off while being added, so no frame is needed before this check.
    EXPECT_FALSE(proxy->Enabled());
    EXPECT_TRUE(log.Contains("没有找到任何粒子系统！"));
    proxy->Play();
    EXPECT_FALSE(proxy->IsPlaying()) << "no system: the flags stay idle";
}

TEST_F(UiParticles, WithoutASystemTheGraphicDrawsItsRectangle) {
    SceneObject* root = Object("canvas");
    root->AddComponent<Canvas>();
    SceneObject* o = Object("fx", root);
    // The rectangle is centred on its pivot, so a size of 40 x 20 gives corners at (-20, -10) and
    // (20, 10).
    dynamic_cast<RectTransform*>(o->transform())->SetSizeDelta({40, 20});
    auto* g = o->AddComponent<UIParticles>();
    g->Rebuild();
    const auto v = Vertices(*g);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].position, (Vector2{-20, -10}));
    EXPECT_EQ(v[2].position, (Vector2{20, 10}));
}

TEST_F(UiParticles, TakesTheRendererOverAndItsMaterial) {
    SceneObject* root = Object("canvas");
    root->AddComponent<Canvas>();
    SceneObject* o = Object("fx", root);
    ParticleSystem* ps = Quiet(o, 1);
    auto* renderer = o->AddComponent<ParticleSystemRenderer>();
    auto mat = std::make_shared<engine::Material>(engine::kShaderUIDefault);
    renderer->sharedMaterial = mat;
    // Mode and material are set before the graphic is added, because it takes both over from the
    // renderer at that moment.
    renderer->renderMode = engine::ParticleSystemRenderMode::Stretch;
    auto* g = o->AddComponent<UIParticles>();
    EXPECT_EQ(g->ParticleSystem(), ps);
    EXPECT_EQ(g->material(), mat);
    EXPECT_EQ(g->RenderMode(), UiParticleRenderMode::StreachedBillboard);
    // The renderer is checked only after a frame has run; while both were on, the particles would
    // be drawn twice.
    engine.Frame();
    EXPECT_FALSE(renderer->Enabled()) << "the graphic draws the particles instead";
    auto other = std::make_shared<engine::Material>(engine::kShaderUIDefault);
    g->SetMaterial(other);
    // A new material is passed on to the disabled renderer, so the two keep agreeing.
    EXPECT_EQ(renderer->sharedMaterial, other);
}

TEST_F(UiParticles, StretchedParticleMovingUpIsTallAndUnrotated) {
    SceneObject* root = Object("canvas");
    root->AddComponent<Canvas>();
    SceneObject* o = Object("fx", root);
    ParticleSystem* ps = Quiet(o, 1, 100.0f);
    auto* g = o->AddComponent<UIParticles>();
    g->SetRenderMode(UiParticleRenderMode::StreachedBillboard);
    // The tiny step is enough to fire the burst at time 0 while the particle moves only 100 x
    // 0.000001 = 0.0001, well inside the tolerance. The third argument restarts the system and the
    // last turns fixed steps off, so that so small a step is taken as it is.
    ps->Simulate(1e-6f, true, true, false);
    g->Rebuild();
    const auto v = Vertices(*g);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[2].position.x - v[1].position.x, 10.0f, 1e-3f) << "10 wide";
    EXPECT_NEAR(v[1].position.y - v[0].position.y, 110.0f, 1e-3f) << "10 + 1 x speed 100 high";
    EXPECT_NEAR(v[0].position.x, v[1].position.x, 1e-3f) << "unrotated";
    // One quad is two triangles, hence six indices.
    EXPECT_EQ(g->mesh().currentIndexCount(), 6);

    // Moving right, the long side lies along x.
    ps->shape.rotation = {0, 0, -90};
    // The restart matters here: it replaces the particle that was emitted upwards with one that
    // uses the turned shape.
    ps->Simulate(1e-6f, true, true, false);
    g->Rebuild();
    const auto r = Vertices(*g);
    // The edge from vertex 0 to 1 was the vertical side above and now runs along x. Its sign
    // depends on the direction of the turn, so only the length is compared.
    EXPECT_NEAR(std::abs(r[1].position.x - r[0].position.x), 110.0f, 1e-3f);
    EXPECT_NEAR(std::abs(r[1].position.y - r[0].position.y), 0.0f, 1e-3f);
}

TEST_F(UiParticles, SheetTilesRunOverOneCycle) {
    SceneObject* root = Object("canvas");
    root->AddComponent<Canvas>();
    SceneObject* o = Object("fx", root);
    ParticleSystem* ps = Quiet(o, 1);
    // Eight seconds over 4 x 2 tiles gives each tile one second.
    ps->main.startLifetime = 8.0f;
    ps->textureSheetAnimation.enabled = true;
    ps->textureSheetAnimation.numTilesX = 4;
    ps->textureSheetAnimation.numTilesY = 2;
    auto* g = o->AddComponent<UIParticles>();
    std::vector<Vector2> lowerLeft;
    ps->Simulate(1e-6f, true, true, false);
    for (int tile = 0; tile < 8; ++tile) {
        // The first half second and then whole seconds put the particle at ages 0.5, 1.5 and so on
        // up to 7.5. Staying half a second from each change of tile keeps rounding from choosing a
        // neighbour. Without a restart it is the same particle throughout.
        ps->Simulate(tile == 0 ? 0.5f : 1.0f, true, false, false);  // to the middle of tile k
        g->Rebuild();
        lowerLeft.push_back(Vertices(*g)[0].uv);
    }
    // The tiles run left to right, upper row first, so v begins at 0.5. Quarters and halves are
    // exact in floating point, which allows an exact comparison.
    EXPECT_EQ(lowerLeft, (std::vector<Vector2>{{0, 0.5f},
                                               {0.25f, 0.5f},
                                               {0.5f, 0.5f},
                                               {0.75f, 0.5f},
                                               {0, 0},
                                               {0.25f, 0},
                                               {0.5f, 0},
                                               {0.75f, 0}}));
    const auto v = Vertices(*g);
    // The last tile starts at (0.75, 0), and adding its size of 0.25 x 0.5 leads to this corner.
    EXPECT_EQ(v[2].uv, (Vector2{1.0f, 0.5f})) << "the four corners span one tile";
}

TEST_F(UiParticles, SameSeedGivesAnIdenticalMesh) {
    SceneObject* root = Object("canvas");
    root->AddComponent<Canvas>();
    auto mesh = [&](uint32_t seed) {
        SceneObject* o = Object("fx", root);
        ParticleSystem* ps = Quiet(o);
        // The seed has to be in place before Simulate draws the random speeds, sizes, rotations
        // and directions.
        ps->randomSeed = seed;
        ps->shape.shapeType = engine::ParticleSystemShapeType::Cone;
        ps->shape.rotation = {-90, 0, 0};
        ps->main.startSpeed = MinMaxCurve(50, 150);
        ps->main.startSize = MinMaxCurve(4, 12);
        ps->main.startRotation = MinMaxCurve(0, 6.28f);
        ps->main.gravityModifier = 10.0f;
        ps->emission.rateOverTime = 40.0f;
        auto* g = o->AddComponent<UIParticles>();
        ps->Simulate(1.5f);
        g->Rebuild();
        auto v = Vertices(*g);
        // The vertices are already copied, so the object can go; each run then starts with a fresh
        // system.
        engine::DestroyImmediate(o);
        return v;
    };
    const auto a = mesh(9), b = mesh(9), c = mesh(10);
    // 1.5 s at 40 per second makes 60 particles, none of which reaches its 10 s lifetime, and 60 x
    // 4 = 240 vertices.
    ASSERT_EQ(a.size(), 240u);
    // Must stop the test on failure, because the loop indexes `b` with positions from `a`.
    ASSERT_EQ(a.size(), b.size());
    bool same = true, differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        same = same && a[i].position == b[i].position && a[i].uv == b[i].uv &&
               a[i].color == b[i].color;
        // The mesh of the other seed may be shorter, so the size is tested before the index is
        // used. One differing vertex is enough.
        differs = differs || i >= c.size() || !(a[i].position == c[i].position);
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(differs);
}

TEST_F(UiParticles, IgnoringTimescaleStillMovesWhenTimeStands) {
    SceneObject* root = Object("canvas");
    root->AddComponent<Canvas>();
    SceneObject* o = Object("fx", root);
    ParticleSystem* ps = Quiet(o, 1, 10.0f);
    auto* g = o->AddComponent<UIParticles>();
    g->m_IgnoreTimescale = true;
    ps->Play();
    // With scaled time standing still, movement can come only from the graphic advancing the
    // system by real time.
    engine.GetClock().SetTimeScale(0.0f);
    Frames(5);
    // Stops the test before `p[0]` is read when no particle was emitted.
    ASSERT_EQ(ps->particleCount(), 1);
    std::vector<engine::Particle> p(1);
    ps->GetParticles(p);
    // At a speed of 10, passing 1 takes more than 0.1 s of real time.
    EXPECT_GT(p[0].position.y, 1.0f) << "advanced by real frame time";
}

TEST_F(UiParticles, RealTimeEffectThatFinishedStaysStopped) {
    // Advancing by real time must not start a finished one-shot effect again.
    SceneObject* root = Object("canvas");
    root->AddComponent<Canvas>();
    SceneObject* o = Object("fx", root);
    ParticleSystem* ps = Quiet(o, 2);
    ps->main.loop = false;
    // The burst fires at 0 and both the emission and its particles end at 0.2 s. A second start
    // would bring two particles back, so the zero count below would catch it.
    ps->main.duration = 0.2f;
    ps->main.startLifetime = 0.2f;
    auto* g = o->AddComponent<UIParticles>();
    g->m_IgnoreTimescale = true;
    ps->Play();
    Frames(20);
    EXPECT_TRUE(ps->isStopped());
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Play();
    ps->Pause();
    // Stopping scaled time leaves real time as the only thing that could move the paused system
    // on.
    engine.GetClock().SetTimeScale(0.0f);
    Frames(3);
    EXPECT_TRUE(ps->isPaused()) << "a paused effect stays paused";
}

TEST_F(UiParticles, ClearedSystemIsRedrawnEmpty) {
    // A system stopped and cleared from a script is no longer playing, and its last quads must
    // not stay on screen.
    SceneObject* root = Object("canvas");
    root->AddComponent<Canvas>();
    SceneObject* o = Object("fx", root);
    ParticleSystem* ps = Quiet(o, 4);
    auto* g = o->AddComponent<UIParticles>();
    ps->Play();
    Frames(2);
    // Four particles with four vertices each.
    EXPECT_EQ(g->mesh().currentVertCount(), 16);
    ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    // No Rebuild is called by hand: the graphic itself has to notice that the system became empty.
    Frames(1);
    EXPECT_EQ(g->mesh().currentVertCount(), 0);
}

// 16 x 8: two 8 x 8 tiles of a gold coin, face on and turned edge on.
std::shared_ptr<engine::Texture> CoinSheet() {
    auto t = std::make_shared<engine::Texture>(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const int tile = x / 8;
            // The offset from the tile's centre to the pixel's centre: column 0 gives -3.5 and
            // column 7 gives 3.5. The remainder makes both tiles use the same range.
            const float cx = (x % 8) + 0.5f - 4.0f, cy = y + 0.5f - 4.0f;
            // Both coins are equally high; only the horizontal radius shrinks for the one turned
            // edge on.
            const float rx = tile == 0 ? 3.8f : 1.6f;
            // The ellipse equation: up to 1 is inside. On the first tile (3.5, 0.5) gives about
            // 0.87, which is above 0.55 and so takes the rim colour, while (3.5, 3.5) gives about
            // 1.70 and stays empty.
            const float d = (cx * cx) / (rx * rx) + (cy * cy) / (3.8f * 3.8f);
            uint32_t c = 0x00000000u;
            if (d <= 1.0f) c = d > 0.55f ? 0xb07010ffu : 0xffd040ffu;
            if (d <= 1.0f && cx < -0.5f && cy < -0.5f && tile == 0 && d < 0.3f) c = 0xfff0b0ffu;
            t->SetPixel(x, y, c);
        }
    return t;
}

class CoinShowerGolden : public UiParticles {
protected:
    // The golden picture depends on this size: three cells of 64 x 64, one for each moment.
    void SetUp() override { engine.GetScreen().SetResolution(192, 64); }
    // The screen target is static and would otherwise carry over into the next test.
    void TearDown() override { engine::Graphics::SetScreenTarget(nullptr); }
};

TEST_F(CoinShowerGolden, ThreeMomentsOfOneShower) {
    engine::FrameRenderer renderer(engine);
    SceneObject* root = Object("canvas");
    root->AddComponent<Canvas>();
    SceneObject* back = Object("back", root);
    auto* rt = dynamic_cast<RectTransform*>(back->transform());
    // The backdrop fills the canvas and is the first child, so the coins are drawn over it.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({0, 0});
    back->AddComponent<engine::RawImage>()->SetColor(Color{0.10f, 0.08f, 0.25f, 1});
    auto mat = std::make_shared<engine::Material>(engine::kShaderUIDefault);
    mat->SetMainTexture(CoinSheet());
    // The same shower (one seed) at 0.3, 0.6 and 0.9 s, side by side.
    const float times[3] = {0.3f, 0.6f, 0.9f};
    for (int i = 0; i < 3; ++i) {
        SceneObject* o = Object("coins", root);
        // The x offsets are -64, 0 and 64, the centres of the three cells; -26 lies near the
        // bottom edge, leaving the height to the coins.
        dynamic_cast<RectTransform*>(o->transform())->SetAnchoredPosition({-64.0f + 64 * i, -26});
        ParticleSystem* ps = o->AddComponent<ParticleSystem>();
        ps->main.playOnAwake = false;
        // An equal seed makes the three systems throw the same coins, so the cells show one shower
        // at different ages.
        ps->randomSeed = 2024;
        ps->main.duration = 1.0f;
        ps->main.loop = false;
        ps->main.startLifetime = 1.2f;
        ps->main.startSpeed = MinMaxCurve(70, 110);
        ps->main.startSize = MinMaxCurve(7, 10);
        ps->main.gravityModifier = 15.0f;
        ps->emission.rateOverTime = 0.0f;
        // Both bursts fire before the earliest moment, and the lifetime of 1.2 s exceeds the
        // latest, so every cell holds 14 + 8 = 22 coins.
        ps->emission.bursts = {ParticleBurst(0.0f, 14), ParticleBurst(0.15f, 8)};
        ps->shape.shapeType = engine::ParticleSystemShapeType::Cone;
        ps->shape.angle = 16.0f;
        ps->shape.radius = 3.0f;
        ps->shape.rotation = {-90, 0, 0};  // the cone's forward turned up the screen
        ps->textureSheetAnimation.enabled = true;
        ps->textureSheetAnimation.numTilesX = 2;
        // Three cycles in 1.2 s make 0.4 s per turn and 0.2 s per tile. A coin from the first
        // burst is edge on at 0.3 s and face on at 0.9 s, while the later burst is 0.15 s behind.
        ps->textureSheetAnimation.cycleCount = 3;
        auto* g = o->AddComponent<UIParticles>();
        g->SetMaterial(mat);
        // Each system is brought to its own moment here, so a single rendered frame can show all
        // three.
        ps->Simulate(times[i]);
    }
    // The render is requested before the frame that should draw it; the pixels are read back only
    // after that frame.
    engine.RequestRender();
    engine.Frame();
    auto shot = engine::Graphics::ScreenTarget()->ReadPixels();
    EXPECT_TRUE(MatchesGolden(*shot, "ui_coin_shower"));
}

}  // namespace
}  // namespace rk::test
