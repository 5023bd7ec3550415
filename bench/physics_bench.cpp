// One contact step over 1,000 2-D colliders (boxes and circles, turned at random; 10% of them
// overlap another) beside Box2D 2.4.1 stepping the same scene, timed alternately in one run (the
// "ratio" counter is our step's time / Box2D's).
//
// The peer: every shape is a sensor fixture on a dynamic body of its own (Box2D creates contacts
// only where a dynamic body takes part), zero gravity, sleeping off so that every step re-tests
// every touching pair as ours does, a contact listener counting begin / end, and
// b2World::Step(1/50, 8, 3), which is Box2D's one public way to update contacts. Ours: each
// shape a trigger collider on an object with a body, plus a component that counts the enter /
// stay / exit messages it receives (Box2D reports no stays for sensors; we send them).
// moving:0: nothing moves between steps; moving:1: every shape moves by a small step before
// each step (Box2D: SetTransform, which also moves its broad-phase proxy). box2d_sleeps:1 lets
// Box2D's resting bodies sleep, so it skips their contacts: a figure for reference, not the
// same work as ours.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "box2d_scene.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using rk::engine::Vector3;
using SteadyClock = std::chrono::steady_clock;

using Shape = rk::engine::test::Box2DShape;

// A grid of cells 3 units apart holds one shape each (every shape is under 1.6 across), except
// that every twentieth shape sits on top of the one before it: 100 of 1,000 overlap.
std::vector<Shape> Scene(int count) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> size(0.4f, 1.1f), angle(0.0f, 360.0f),
        jitter(-0.2f, 0.2f);
    std::vector<Shape> out;
    const int side = 40;
    for (int i = 0; i < count; ++i) {
        Shape s;
        s.box = i % 2 == 0;
        s.x = (i % side) * 3.0f + jitter(rng);
        s.y = (i / side) * 3.0f + jitter(rng);
        if (i % 20 == 19) {
            s.x = out.back().x + 0.15f;
            s.y = out.back().y;
        }
        s.angleDeg = angle(rng);
        s.w = size(rng);
        s.h = size(rng);
        s.r = size(rng) * 0.5f;
        out.push_back(s);
    }
    return out;
}

class Counter : public rk::engine::Component {
    RK_COMPONENT(Counter)
    int64_t* messages = nullptr;

protected:
    void OnTriggerEnter2D(rk::engine::Collider2D*) override { ++*messages; }
    void OnTriggerStay2D(rk::engine::Collider2D*) override { ++*messages; }
    void OnTriggerExit2D(rk::engine::Collider2D*) override { ++*messages; }
};

struct Listener : b2ContactListener {
    int64_t begins = 0, ends = 0;
    void BeginContact(b2Contact*) override { ++begins; }
    void EndContact(b2Contact*) override { ++ends; }
};

struct Ours {
    std::unique_ptr<rk::engine::Engine> engine;
    std::vector<rk::engine::Transform*> transforms;
    int64_t messages = 0;

    explicit Ours(const std::vector<Shape>& scene) {
        rk::engine::Engine::Options o;
        o.fixedStep = 1000.0;  // the frames below run no step of their own
        engine = std::make_unique<rk::engine::Engine>(o);
        for (const Shape& s : scene) {
            auto* obj = rk::engine::SceneObject::Create("s");
            obj->transform()->SetPosition({s.x, s.y, 0.0f});
            obj->transform()->SetEulerAngles({0.0f, 0.0f, s.angleDeg});
            obj->AddComponent<rk::engine::Rigidbody2D>();
            obj->AddComponent<Counter>()->messages = &messages;
            if (s.box) {
                auto* b = obj->AddComponent<rk::engine::BoxCollider2D>();
                b->size = {s.w, s.h};
                b->isTrigger = true;
            } else {
                auto* c = obj->AddComponent<rk::engine::CircleCollider2D>();
                c->radius = s.r;
                c->isTrigger = true;
            }
            transforms.push_back(obj->transform());
        }
    }
    void Move(float dx) {
        for (auto* t : transforms) {
            Vector3 p = t->LocalPosition();
            p.x += dx;
            t->SetLocalPosition(p);
        }
    }
    void Step() { engine->GetPhysics().Step(); }
    size_t Touching() const { return engine->GetPhysics().Contacts(true).size(); }
};

struct Theirs {
    b2World world{b2Vec2(0.0f, 0.0f)};
    Listener listener;
    std::vector<b2Body*> bodies;

    Theirs(const std::vector<Shape>& scene, bool allowSleeping) {
        world.SetAllowSleeping(allowSleeping);
        world.SetContactListener(&listener);
        bodies = rk::engine::test::AddSensorBodies(world, scene);
    }
    void Move(float dx) {
        for (b2Body* b : bodies) {
            b2Vec2 p = b->GetPosition();
            p.x += dx;
            b->SetTransform(p, b->GetAngle());
        }
    }
    void Step() { world.Step(1.0f / 50.0f, 8, 3); }
    size_t Touching() {
        size_t n = 0;
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) n += c->IsTouching();
        return n;
    }
};

template <class World>
double TimeStep(World& w, bool moving, float& dx) {
    if (moving) {
        w.Move(dx);
    }
    const auto t0 = SteadyClock::now();
    w.Step();
    return std::chrono::duration<double>(SteadyClock::now() - t0).count();
}

void BM_ContactStep(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    const bool sleeping = state.range(1) != 0;
    const std::vector<Shape> scene = Scene(1000);
    Ours ours(scene);
    Theirs theirs(scene, sleeping);
    ours.Step();
    theirs.Step();
    // Long enough for Box2D's bodies to fall asleep where they may (0.5 s of steps).
    for (int i = 0; i < 40; ++i) {
        ours.Step();
        theirs.Step();
    }
    if (ours.Touching() != theirs.Touching()) {
        state.SkipWithError("the two worlds disagree on the touching pairs");
        return;
    }
    double oursTime = 0.0, theirsTime = 0.0;
    float dxOurs = 0.01f, dxTheirs = 0.01f;
    int64_t steps = 0;
    for (auto _ : state) {
        // Moves go back and forth so the scene stays the same on average.
        oursTime += TimeStep(ours, moving, dxOurs);
        theirsTime += TimeStep(theirs, moving, dxTheirs);
        if (moving && (++steps % 10) == 0) {
            dxOurs = -dxOurs;
            dxTheirs = -dxTheirs;
        }
    }
    state.counters["pairs"] = double(ours.Touching());
    state.counters["ours_us"] = oursTime / double(state.iterations()) * 1e6;
    state.counters["box2d_us"] = theirsTime / double(state.iterations()) * 1e6;
    state.counters["ratio"] = oursTime / theirsTime;
    benchmark::DoNotOptimize(ours.messages);
    benchmark::DoNotOptimize(theirs.listener.begins);
}
BENCHMARK(BM_ContactStep)
    ->ArgNames({"moving", "box2d_sleeps"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
