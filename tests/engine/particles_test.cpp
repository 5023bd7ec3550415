// The particle system over virtual time: emission by rate and bursts, delay, loops, prewarm,
// playback, shapes, the over-lifetime modules, sheet tiles, seeds and the camera renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/engine_fixture.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"

namespace rk::engine::test {
namespace {

// Drives particle systems through frames of virtual time, or through Simulate, and checks the
// counts, positions and looks that result. MakeSystem gives a system that emits nothing, so a test
// switches on just the rate, burst or module it is about, then calls Play and steps the engine.
// Emission comes at the end of a step: a particle is born in one frame and first moves and ages in
// the next, which is why many tests run one frame before they start counting time. Live takes a
// snapshot by value, so a later frame needs a new call. The drawing tests build on the same
// fixture and add a camera and a small screen.
class Particles : public EngineTest {
protected:
    // A quiet system: nothing emitted unless a test asks, particles that live long, no shape.
    ParticleSystem* MakeSystem(const char* name = "ps", Transform* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name, parent);
        auto* ps = o->AddComponent<ParticleSystem>();
        // The tests start the system themselves, after their settings are in place.
        ps->main.playOnAwake = false;
        ps->main.startLifetime = 100.0f;
        ps->main.startSpeed = 0.0f;
        ps->main.duration = 10.0f;
        ps->emission.rateOverTime = 0.0f;
        ps->shape.enabled = false;
        return ps;
    }
    std::vector<Particle> Live(const ParticleSystem& ps) {
        std::vector<Particle> out(size_t(ps.particleCount()));
        // GetParticles fills the buffer it is given and returns how many it wrote; the resize
        // drops entries beyond that.
        out.resize(size_t(ps.GetParticles(out)));
        return out;
    }
};

TEST_F(Particles, RateOverTimeEmitsAlongVirtualTime) {
    ParticleSystem* ps = MakeSystem();
    ps->emission.rateOverTime = 10.0f;
    ps->Play();
    std::vector<int> counts;
    for (int i = 0; i < 6; ++i) {
        engine.Frame();  // 0.05 s each: half a particle a frame
        counts.push_back(ps->particleCount());
    }
    // The fraction has to carry over between frames. At 10 * 0.05 = 0.5 a frame, a particle is due
    // after frames 2, 4 and 6; rounding in each frame would give none or twice as many.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2, 2, 3}));
    // 6 + 14 frames make 20 * 0.05 = 1 s, so 10 particles in all.
    Frames(14);
    EXPECT_EQ(ps->particleCount(), 10);
}

TEST_F(Particles, BurstsFireAtTheirTimesAndRepeat) {
    ParticleSystem* ps = MakeSystem();
    // The second burst emits exactly 2, three times, 0.1 s apart. Its times 0.21, 0.31 and 0.41
    // fall inside frames and not on a multiple of 0.05, so float rounding cannot move them to a
    // neighbouring frame: 0.21 lies in the fifth, from 0.20 to 0.25.
    ps->emission.bursts = {ParticleBurst(0.0f, 3), ParticleBurst(0.21f, 2, 2, 3, 0.1f)};
    ps->Play();
    std::vector<int> counts;
    for (int i = 0; i < 10; ++i) {
        engine.Frame();
        counts.push_back(ps->particleCount());
    }
    // 0.05 s frames: 3 at once, then 2 at 0.21, 0.31 and 0.41 s, and no more.
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 3, 3, 5, 5, 7, 7, 9, 9}));
}

TEST_F(Particles, BurstsRepeatEveryLoopAndStopWithTheCycleOtherwise) {
    ParticleSystem* looping = MakeSystem("loop");
    looping->main.duration = 0.5f;
    looping->emission.bursts = {ParticleBurst(0.1f, 4)};
    ParticleSystem* once = MakeSystem("once");
    once->main.duration = 0.5f;
    once->main.loop = false;
    // Shorter than the cycle: born at about 0.1 s, the particles are gone by about 0.4 s, before
    // the cycle ends at 0.5 s. The system can then stop within the 1 s run.
    once->main.startLifetime = 0.3f;
    once->emission.bursts = {ParticleBurst(0.1f, 4)};
    looping->Play();
    once->Play();
    Frames(20);  // 1 s: two cycles
    // The burst fires at 0.1 s and again at 0.5 + 0.1 = 0.6 s. With 100 s lives both groups of 4
    // are still there.
    EXPECT_EQ(looping->particleCount(), 8);
    EXPECT_EQ(once->particleCount(), 0);
    EXPECT_TRUE(once->isStopped()) << "a finished one-shot system stops by itself";
    EXPECT_FALSE(once->IsAlive());
    EXPECT_TRUE(looping->isPlaying());
}

TEST_F(Particles, StartDelayHoldsEmissionBack) {
    ParticleSystem* ps = MakeSystem();
    ps->main.startDelay = 0.5f;
    ps->emission.bursts = {ParticleBurst(0.0f, 5)};
    ps->Play();
    // 9 frames reach 0.45 s, still inside the delay, and the two below reach 0.55 s. The count is
    // not read at exactly 0.5 s, where rounding would decide. The system's own time stays 0 until
    // the delay is over.
    Frames(9);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FLOAT_EQ(ps->time(), 0.0f);
    Frames(2);
    EXPECT_EQ(ps->particleCount(), 5);
    EXPECT_GT(ps->time(), 0.0f);
}

TEST_F(Particles, PrewarmStartsAsAfterOneWholeCycle) {
    ParticleSystem* ps = MakeSystem();
    ps->main.duration = 2.0f;
    ps->main.prewarm = true;
    ps->main.startLifetime = 2.0f;
    ps->emission.rateOverTime = 10.0f;
    // The count is read straight after Play, so the particles must come from the prewarm inside
    // that call.
    ps->Play();
    // A cycle of 2 s at 10 a second with 2 s lives: about 20 alive, before any frame ran.
    EXPECT_GE(ps->particleCount(), 19);
    // 10 * 2 = 20 are emitted in the cycle; the oldest may just have reached its end, hence 19 or
    // 20.
    EXPECT_LE(ps->particleCount(), 20);
    ParticleSystem* cold = MakeSystem("cold");
    cold->main.prewarm = true;
    cold->main.loop = false;  // prewarm only applies to looping systems
    cold->emission.rateOverTime = 10.0f;
    cold->Play();
    EXPECT_EQ(cold->particleCount(), 0);
}

TEST_F(Particles, MaxParticlesCapsEmission) {
    ParticleSystem* ps = MakeSystem();
    ps->main.maxParticles = 7;
    ps->emission.bursts = {ParticleBurst(0.0f, 50)};
    ps->Play();
    engine.Frame();
    // The burst is cut down to the room left and not dropped as a whole.
    EXPECT_EQ(ps->particleCount(), 7);
}

TEST_F(Particles, PausePlayStopAndClear) {
    ParticleSystem* ps = MakeSystem();
    // With the shape off, particles fly along +z, so z alone shows whether they move.
    ps->main.startSpeed = 1.0f;
    ps->emission.bursts = {ParticleBurst(0.0f, 2)};
    ps->Play();
    engine.Frame();
    // Taken after the frame that emitted the particles; the later checks measure from here.
    const float z = Live(*ps)[0].position.z;
    ps->Pause();
    EXPECT_TRUE(ps->isPaused());
    Frames(4);
    EXPECT_FLOAT_EQ(Live(*ps)[0].position.z, z) << "paused particles hold still";
    // Play after a pause goes on where the system was. A restart would lose the old position, and
    // z would not be one step of 1 * 0.05 further on.
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    engine.Frame();
    EXPECT_NEAR(Live(*ps)[0].position.z, z + 0.05f, 1e-5f);
    ps->Stop(true, ParticleSystemStopBehavior::StopEmitting);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_EQ(ps->particleCount(), 2) << "stopping emission keeps the particles alive";
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    // After StopEmitting the system counts as stopped once no particles are left, and this is
    // checked after a frame. StopEmittingAndClear further down is stopped at once.
    engine.Frame();
    EXPECT_TRUE(ps->isStopped());
    ps->Play();
    engine.Frame();
    EXPECT_EQ(ps->particleCount(), 2) << "play after stop starts over, bursts included";
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_TRUE(ps->isStopped());
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Particles, CommandsWithChildrenReachTheSubtree) {
    ParticleSystem* parent = MakeSystem("parent");
    ParticleSystem* child = MakeSystem("child", parent->transform());
    ParticleSystem* grandchild = MakeSystem("grandchild", child->transform());
    for (ParticleSystem* ps : {parent, child, grandchild}) ps->emission.rateOverTime = 10.0f;
    // The list begins with the object's own system and then goes down the hierarchy.
    EXPECT_EQ(ParticleSystem::InChildren(parent->sceneObject()),
              (std::vector<ParticleSystem*>{parent, child, grandchild}));
    // By default Simulate restarts the systems and takes the children along. None of the three was
    // played before, and 1 s at 10 a second gives 10 in each.
    parent->Simulate(1.0f);
    for (ParticleSystem* ps : {parent, child, grandchild}) {
        EXPECT_EQ(ps->particleCount(), 10) << ps->sceneObject()->Name();
        EXPECT_TRUE(ps->isPaused()) << "simulate leaves the systems paused";
    }
    // The second argument includes the children, the third turns the restart off, so 0.5 s adds 5
    // to the 10 already there.
    parent->Simulate(0.5f, true, false);
    EXPECT_EQ(grandchild->particleCount(), 15) << "without restart, simulation goes on";
    parent->Play(false);
    EXPECT_TRUE(parent->isPlaying());
    EXPECT_TRUE(child->isPaused()) << "without children only the own system plays";
    parent->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    // Stop must also reach the two systems that are still paused, not only the playing parent.
    for (ParticleSystem* ps : {parent, child, grandchild}) EXPECT_TRUE(ps->isStopped());
}

TEST_F(Particles, GravityAndVelocityOverLifetimeMoveParticles) {
    ParticleSystem* ps = MakeSystem();
    ps->main.gravityModifier = 1.0f;
    ps->velocityOverLifetime.enabled = true;
    ps->velocityOverLifetime.x = 2.0f;
    ps->emission.bursts = {ParticleBurst(0.0f, 1)};
    ps->Play();
    engine.Frame();  // emitted at the end of the first frame
    Frames(20);      // 1 s
    const Particle p = Live(*ps)[0];
    EXPECT_NEAR(p.velocity.y, -9.81f, 1e-3f);
    EXPECT_NEAR(p.position.x, 2.0f, 1e-4f) << "velocity over lifetime moves without being kept";
    // The module's velocity is added while moving but not stored in the particle, so only gravity
    // shows in p.velocity.
    EXPECT_FLOAT_EQ(p.velocity.x, 0.0f);
    // Semi-implicit steps of 0.05 s: y = -g * dt^2 * (1 + 2 + ... + 20).
    EXPECT_NEAR(p.position.y, -9.81f * 0.05f * 0.05f * 210.0f, 1e-3f);
}

TEST_F(Particles, OverLifetimeModulesShapeSizeColourAndSpin) {
    ParticleSystem* ps = MakeSystem();
    ps->main.startLifetime = 1.0f;
    ps->main.startSize = 4.0f;
    ps->main.startColor = Color{1, 0, 0, 1};
    ps->sizeOverLifetime.enabled = true;
    // The curve is a factor on the start size: at half the life it gives 0.5, and 4 * 0.5 = 2. The
    // start size itself stays 4.
    ps->sizeOverLifetime.size = MinMaxCurve(1.0f, ParticleCurve::Linear(1.0f, 0.0f));
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.color =
        MinMaxGradient(ParticleGradient{{{0.0f, Color{1, 1, 1, 1}}, {1.0f, Color{1, 1, 1, 0}}}});
    ps->rotationOverLifetime.enabled = true;
    ps->rotationOverLifetime.z = 3.14159265f;  // half a turn a second
    ps->emission.bursts = {ParticleBurst(0.0f, 1)};
    ps->Play();
    // Emits the particle at age 0, so the 10 frames below bring it to 0.5 s of its 1 s life.
    engine.Frame();
    Frames(10);  // half the life
    const Particle p = Live(*ps)[0];
    EXPECT_NEAR(p.size3D.x, 2.0f, 1e-4f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(p.color.r, 1.0f);
    // The gradient multiplies the start colour: white times red stays red, and only alpha falls to
    // 0.5.
    EXPECT_FLOAT_EQ(p.color.g, 0.0f);
    // The module turns in radians a second while the particle reports degrees: pi * 0.5 s is 90.
    EXPECT_NEAR(p.rotation3D.z, 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p.startSize, 4.0f);
}

TEST_F(Particles, RandomBetweenTwoStaysInsideAndVaries) {
    ParticleSystem* ps = MakeSystem();
    ps->main.startSize = MinMaxCurve(1.0f, 3.0f);
    ps->main.startColor = MinMaxGradient(Color{0, 0, 0, 1}, Color{1, 1, 1, 1});
    ps->emission.bursts = {ParticleBurst(0.0f, 200)};
    ps->Play();
    engine.Frame();
    // Both start on the wrong side of the 1 to 3 range, so the first particle replaces them. With
    // no particles at all, the checks on lo and hi below fail.
    float lo = 10, hi = -10;
    for (const Particle& p : Live(*ps)) {
        lo = std::min(lo, p.startSize);
        hi = std::max(hi, p.startSize);
        EXPECT_GE(p.startColor.r, 0.0f);
        EXPECT_LE(p.startColor.r, 1.0f);
    }
    EXPECT_GE(lo, 1.0f);
    EXPECT_LE(hi, 3.0f);
    // The range 1 to 1.2 is a tenth of the whole. Out of 200 even draws, missing it has a chance
    // of 0.9^200, less than one in a billion; the same goes for 2.8 to 3.
    EXPECT_LT(lo, 1.2f);
    EXPECT_GT(hi, 2.8f);
}

// The lambdas capture nothing, which lets them convert to the plain function pointer. Their limits
// are therefore written out as numbers and must agree with the radius, angle and scale that the
// test sets in its loop.
struct ShapeCase {
    const char* name;
    ParticleSystemShapeType type;
    // Whether an emitted particle's position p and unit direction d fit the shape.
    bool (*fits)(Vector3 p, Vector3 d);
};

TEST_F(Particles, ShapesEmitFromTheirVolumeAlongTheirDirection) {
    const ShapeCase cases[] = {
        {"sphere", ParticleSystemShapeType::Sphere,
         [](Vector3 p, Vector3 d) {
             // The direction must point from the centre through the particle's position.
             return p.Magnitude() <= 2.0001f && (p.Normalized() - d).Magnitude() < 1e-3f;
         }},
        {"cone", ParticleSystemShapeType::Cone,
         [](Vector3 p, Vector3 d) {
             // 30 degrees at the rim, narrower inside, always forward.
             const float r = std::sqrt(p.x * p.x + p.y * p.y);
             // 0.5236 is 30 degrees in radians, so d.z may not fall below about 0.866. The
             // particles start on the flat base disc, at z = 0.
             return std::abs(p.z) < 1e-5f && r <= 2.0001f && d.z >= std::cos(0.5236f) - 1e-4f;
         }},
        {"box", ParticleSystemShapeType::Box,
         [](Vector3 p, Vector3 d) {
             // Half of the scale 2 by 4 by 1 set below, as the box is centred on the origin.
             return std::abs(p.x) <= 1.0f && std::abs(p.y) <= 2.0f && std::abs(p.z) <= 0.5f &&
                    d.z > 0.999f;
         }},
        {"circle", ParticleSystemShapeType::Circle,
         [](Vector3 p, Vector3 d) {
             // Close to the centre the normalized position says nothing about a direction, so the
             // outward check is left out there.
             return std::abs(p.z) < 1e-5f && p.Magnitude() <= 2.0001f && std::abs(d.z) < 1e-5f &&
                    (p.Magnitude() < 1e-4f || (p.Normalized() - d).Magnitude() < 1e-3f);
         }},
        {"edge", ParticleSystemShapeType::SingleSidedEdge,
         [](Vector3 p, Vector3 d) {
             // The radius is half the length of the edge, and particles leave along +y.
             return std::abs(p.x) <= 2.0f && p.y == 0.0f && p.z == 0.0f && d.y > 0.999f;
         }},
    };
    for (const ShapeCase& c : cases) {
        ParticleSystem* ps = MakeSystem(c.name);
        ps->shape.enabled = true;
        ps->shape.shapeType = c.type;
        ps->shape.radius = 2.0f;
        ps->shape.angle = 30.0f;
        if (c.type == ParticleSystemShapeType::Box) ps->shape.scale = {2.0f, 4.0f, 1.0f};
        // At speed 1 the velocity is the unit direction that the fits functions expect.
        ps->main.startSpeed = 1.0f;
        ps->emission.bursts = {ParticleBurst(0.0f, 100)};
        // No time passes, so even a burst at time 0 has not fired yet. The step of 1 ms that
        // follows restarts the system and fires it.
        ps->Simulate(0.0f);
        ASSERT_EQ(ps->particleCount(), 0) << c.name;
        ps->Simulate(1e-3f, true, true, false);
        ASSERT_EQ(ps->particleCount(), 100) << c.name;
        for (const Particle& p : Live(*ps)) {
            // Emitted at the end of the step: positions are where the shape put them.
            EXPECT_TRUE(c.fits(p.position, p.velocity))
                << c.name << " p=(" << p.position.x << "," << p.position.y << "," << p.position.z
                << ") d=(" << p.velocity.x << "," << p.velocity.y << "," << p.velocity.z << ")";
        }
    }
}

TEST_F(Particles, LocalParticlesFollowTheTransformWorldOnesStay) {
    ParticleSystem* local = MakeSystem("local");
    ParticleSystem* world = MakeSystem("world");
    world->main.simulationSpace = ParticleSystemSimulationSpace::World;
    for (ParticleSystem* ps : {local, world}) {
        // Moved before Play, so that both particles are born at x = 5; speed is 0 and the shape is
        // off.
        ps->transform()->SetPosition({5, 0, 0});
        ps->emission.bursts = {ParticleBurst(0.0f, 1)};
        ps->Play();
    }
    engine.Frame();
    // No frame runs between this move and the checks, so the local particle's place has to come
    // from the transform at the time of asking.
    for (ParticleSystem* ps : {local, world}) ps->transform()->SetPosition({10, 0, 0});
    EXPECT_FLOAT_EQ(local->WorldPosition(0).x, 10.0f);
    EXPECT_FLOAT_EQ(world->WorldPosition(0).x, 5.0f);
}

TEST_F(Particles, SameSeedGivesTheSameParticlesAndAnotherSeedOthers) {
    auto run = [&](uint32_t seed) {
        ParticleSystem* ps = MakeSystem();
        ps->randomSeed = seed;
        ps->shape.enabled = true;
        ps->shape.shapeType = ParticleSystemShapeType::Sphere;
        ps->main.startSpeed = MinMaxCurve(1.0f, 5.0f);
        ps->main.startSize = MinMaxCurve(0.5f, 1.5f);
        // The rate is random as well, so the seed can influence how many particles there are and
        // not only where they start.
        ps->emission.rateOverTime = MinMaxCurve(20.0f, 40.0f);
        ps->Simulate(2.0f);
        std::vector<float> values;
        for (const Particle& p : Live(*ps))
            values.insert(values.end(), {p.position.x, p.position.y, p.position.z, p.size3D.x});
        // The values are plain copies by now, so the object can go before the next run builds its
        // own.
        DestroyImmediate(ps->sceneObject());
        return values;
    };
    const std::vector<float> a = run(42), b = run(42), c = run(43);
    // Two empty lists would be equal too, so a and b are only worth comparing once there is
    // something in them.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(Particles, WarmFramesKeepTheirStorage) {
    ParticleSystem* ps = MakeSystem();
    ps->main.startLifetime = 0.5f;
    ps->emission.rateOverTime = 200.0f;
    ps->Play();
    // 1 s is two whole lives, so the count has levelled off near 200 * 0.5 = 100 and the arrays
    // should need no more room.
    Frames(20);
    // The address of the x positions stands in for the storage: growing the array would move it.
    // The 40 frames after this replace the particles about four times over.
    const float* before = ps->storage().px.data();
    Frames(40);
    EXPECT_EQ(ps->storage().px.data(), before) << "no arrays were reallocated once warm";
    EXPECT_GT(ps->particleCount(), 90);
}

// The age is time already lived; the test turns it into remaining time as life - age. The expected
// rectangle has y pointing up, so the first row of a two-row sheet is at y = 0.5.
struct SheetCase {
    int tilesX, tilesY, cycles;
    ParticleSystemAnimationType animation;
    int rowIndex;
    float life, age;
    Rect expected;
};

TEST_F(Particles, SheetTilesByAgeWithZeroCountsClamped) {
    using A = ParticleSystemAnimationType;
    const SheetCase cases[] = {
        // A 4 x 2 sheet over one cycle: tile k from k/8 of the life on; tile 5 sits at (0.25, 0).
        {4, 2, 1, A::WholeSheet, 0, 8.0f, 0.5f, {0.0f, 0.5f, 0.25f, 0.5f}},
        {4, 2, 1, A::WholeSheet, 0, 8.0f, 3.5f, {0.75f, 0.5f, 0.25f, 0.5f}},
        {4, 2, 1, A::WholeSheet, 0, 8.0f, 5.5f, {0.25f, 0.0f, 0.25f, 0.5f}},
        {4, 2, 1, A::WholeSheet, 0, 8.0f, 7.99f, {0.75f, 0.0f, 0.25f, 0.5f}},
        // Two cycles: the sheet runs twice.
        {4, 2, 2, A::WholeSheet, 0, 8.0f, 4.2f, {0.0f, 0.5f, 0.25f, 0.5f}},
        {4, 2, 2, A::WholeSheet, 0, 8.0f, 7.9f, {0.75f, 0.0f, 0.25f, 0.5f}},
        // Single row 1 (the lower one of two).
        {4, 2, 1, A::SingleRow, 1, 4.0f, 2.5f, {0.5f, 0.0f, 0.25f, 0.5f}},
        // Zero tiles, zero cycles, zero lifetime: read as 1, 1 and a tiny life, never NaN.
        {0, 0, 1, A::WholeSheet, 0, 1.0f, 0.5f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {2, 1, 0, A::WholeSheet, 0, 1.0f, 0.75f, {0.5f, 0.0f, 0.5f, 1.0f}},
        {2, 1, 1, A::WholeSheet, 0, 0.0f, 0.0f, {0.0f, 0.0f, 0.5f, 1.0f}},
    };
    for (const SheetCase& c : cases) {
        ParticleSystem::TextureSheetAnimationModule sheet;
        sheet.enabled = true;
        sheet.numTilesX = c.tilesX;
        sheet.numTilesY = c.tilesY;
        sheet.cycleCount = c.cycles;
        sheet.animation = c.animation;
        sheet.rowIndex = c.rowIndex;
        // SheetTile is static and needs no system. For two cycles at age 4.2 of 8: 4.2 / 8 * 2 =
        // 1.05, which is 0.05 into the second run and so tile 0 again.
        const Rect r = ParticleSystem::SheetTile(sheet, c.life, c.life - c.age, 7);
        SCOPED_TRACE(testing::Message() << c.tilesX << "x" << c.tilesY << " cycles " << c.cycles
                                        << " life " << c.life << " age " << c.age);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}

TEST_F(Particles, RandomSheetRowDependsOnTheParticleSeedOnly) {
    ParticleSystem::TextureSheetAnimationModule sheet;
    sheet.numTilesX = 2;
    sheet.numTilesY = 4;
    sheet.animation = ParticleSystemAnimationType::SingleRow;
    sheet.rowMode = ParticleSystemAnimationRowMode::Random;
    std::vector<float> rows;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        // The two calls are at birth and at nine tenths of the life. Only y is compared, since x
        // moves on with the frame while y holds the row.
        const Rect a = ParticleSystem::SheetTile(sheet, 1.0f, 1.0f, seed);
        const Rect b = ParticleSystem::SheetTile(sheet, 1.0f, 0.1f, seed);
        EXPECT_FLOAT_EQ(a.y, b.y) << "one row for the whole life";
        rows.push_back(a.y);
    }
    // std::unique drops equal neighbours only, so the rows have to be sorted first. What is left
    // is one y for each distinct row.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    EXPECT_EQ(rows.size(), 4u) << "every row gets used";
}

TEST_F(Particles, ZeroLifetimeParticlesAreClampedNotDividedByZero) {
    ParticleSystem* ps = MakeSystem();
    ps->main.startLifetime = 0.0f;
    ps->sizeOverLifetime.enabled = true;
    ps->textureSheetAnimation.enabled = true;
    ps->emission.bursts = {ParticleBurst(0.0f, 3)};
    // The step has to be tiny: the particles must still be alive to be looked at, although their
    // life is close to zero.
    ps->Simulate(1e-5f, true, true, false);
    ASSERT_EQ(ps->particleCount(), 3);
    for (const Particle& p : Live(*ps)) {
        EXPECT_GT(p.startLifetime, 0.0f);
        // The size module divides by the lifetime to get the age, so an unclamped zero would show
        // up here as NaN or infinity.
        EXPECT_TRUE(std::isfinite(p.size3D.x));
    }
    // Simulate left the system paused, so this resumes it without firing the burst again; a
    // restart would leave 3 new particles.
    ps->Play();
    engine.Frame();
    EXPECT_EQ(ps->particleCount(), 0) << "they die on the next step";
}

class ParticleDrawing : public Particles {
protected:
    void SetUp() override { engine.GetScreen().SetResolution(32, 32); }
    // The screen target is static and outlives the fixture, so it is reset for the tests that
    // follow.
    void TearDown() override { Graphics::SetScreenTarget(nullptr); }

    // An orthographic camera 32 units high looking down +Z at the origin.
    Camera* MakeCamera() {
        SceneObject* o = SceneObject::Create("camera");
        o->transform()->SetPosition({0, 0, -10});
        auto* cam = o->AddComponent<Camera>();
        cam->orthographic = true;
        // Half the height in units: 2 * 16 = 32 units on 32 pixels, so one unit is one pixel and
        // the origin lands at (16, 16).
        cam->orthographicSize = 16.0f;
        cam->backgroundColor = Color{0, 0, 0, 1};
        return cam;
    }
    // The transform alone places the particle, as the shape is off and the speed is 0. Simulate
    // emits it and leaves the system paused, so later frames draw it unchanged.
    ParticleSystem* OneParticleAt(Vector3 at, Color color, float size, int order) {
        ParticleSystem* ps = MakeSystem();
        ps->transform()->SetPosition(at);
        ps->main.startColor = color;
        ps->main.startSize = size;
        ps->emission.bursts = {ParticleBurst(0.0f, 1)};
        auto* r = ps->sceneObject()->AddComponent<ParticleSystemRenderer>();
        r->sortingOrder = order;
        ps->Simulate(1e-3f, true, true, false);
        return ps;
    }
    static uint32_t PixelAt(int x, int y) {
        auto shot = Graphics::ScreenTarget()->ReadPixels();
        // Flips the row: on a screen 32 high, y = 2 reads row 29.
        return shot->GetPixel(x, shot->height() - 1 - y);
    }
};

TEST_F(ParticleDrawing, BillboardsDrawThroughTheCameraBySortingOrder) {
    // Stays in scope until the end of the test, so it is there when engine.Frame() draws.
    FrameRenderer renderer(engine);
    Camera* cam = MakeCamera();
    // Red on top although made first: its order is higher.
    ParticleSystem* red = OneParticleAt({0, 0, 0}, Color{1, 0, 0, 1}, 8.0f, 5);
    // Blue covers x from 14 to 22 and red from 12 to 20. Pixel 16 therefore lies in both and pixel
    // 21 in blue only.
    OneParticleAt({2, 0, 0}, Color{0, 0, 1, 1}, 8.0f, 1);
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    red->sceneObject()->GetComponent<ParticleSystemRenderer>()->BuildMesh(*cam, v, idx);
    // Fatal, because the lines below index the corners. One particle makes a quad of 4 vertices
    // and two triangles.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(idx.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].position.x, 12.0f);  // centre 16, half size 4 (one unit a pixel)
    EXPECT_FLOAT_EQ(v[0].position.y, 12.0f);
    EXPECT_FLOAT_EQ(v[2].position.x, 20.0f);
    // The render is requested first, so that the frame that follows draws the picture PixelAt
    // reads.
    engine.RequestRender();
    engine.Frame();
    // Colours are packed as red, green, blue, alpha from the high byte down.
    EXPECT_EQ(PixelAt(16, 16), 0xff0000ffu) << "the higher sorting order draws over";
    EXPECT_EQ(PixelAt(21, 16), 0x0000ffffu);
    EXPECT_EQ(PixelAt(2, 2), 0x000000ffu);
}

TEST_F(ParticleDrawing, StretchedParticlesLieAlongTheirVelocity) {
    Camera* cam = MakeCamera();
    ParticleSystem* ps = MakeSystem();
    ps->shape.enabled = true;
    ps->shape.shapeType = ParticleSystemShapeType::SingleSidedEdge;
    // An edge of no length puts the particle exactly at the origin.
    ps->shape.radius = 0.0f;
    ps->shape.rotation = {0, 0, -90};  // the edge's up turned to the right
    ps->main.startSpeed = 10.0f;
    ps->main.startSize = 2.0f;
    ps->emission.bursts = {ParticleBurst(0.0f, 1)};
    auto* r = ps->sceneObject()->AddComponent<ParticleSystemRenderer>();
    r->renderMode = ParticleSystemRenderMode::Stretch;
    // lengthScale multiplies the size and velocityScale the speed; the length is the sum of the
    // two.
    r->lengthScale = 1.0f;
    r->velocityScale = 0.5f;
    ps->Simulate(1e-6f, true, true, false);
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    r->BuildMesh(*cam, v, idx);
    ASSERT_EQ(v.size(), 4u);
    // Moving right: 2 wide across, 2 + 0.5 * 10 = 7 long along x.
    const float xs[4] = {v[0].position.x, v[1].position.x, v[2].position.x, v[3].position.x};
    const float ys[4] = {v[0].position.y, v[1].position.y, v[2].position.y, v[3].position.y};
    EXPECT_NEAR(*std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4), 7.0f, 1e-3f);
    EXPECT_NEAR(*std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4), 2.0f, 1e-3f);
}

}  // namespace
}  // namespace rk::engine::test
