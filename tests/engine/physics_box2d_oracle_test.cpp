// Box2D 2.4.1 as the oracle of 2-D contacts: the same random scene of turned boxes and circles
// built in both worlds gives the same set of touching pairs. Box2D rounds polygons by a skin of
// b2_polygonRadius, so its boxes are made that much smaller; a pair may then differ only where
// the two shapes are within a hair of touching (checked by growing and shrinking ours).
#include <box2d/box2d.h>

#include <random>
#include <set>

#include "box2d_scene.h"
#include "physics_fixture.h"

namespace rk::engine::test {
namespace {

using Body = Box2DShape;

std::vector<Body> RandomScene(uint32_t seed, int count, float area) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0.0f, area), size(0.3f, 2.0f), angle(0.0f, 360.0f);
    std::vector<Body> out;
    for (int i = 0; i < count; ++i) {
        Body b;
        b.box = i % 2 == 0;
        b.x = pos(rng);
        b.y = pos(rng);
        b.angleDeg = angle(rng);
        b.w = size(rng);
        b.h = size(rng);
        b.r = size(rng) * 0.5f;
        out.push_back(b);
    }
    return out;
}

using PairSet = std::set<std::pair<int, int>>;

PairSet Box2DPairs(const std::vector<Body>& scene) {
    b2World world(b2Vec2(0.0f, 0.0f));
    AddSensorBodies(world, scene);
    world.Step(1.0f / 50.0f, 8, 3);
    PairSet pairs;
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
        if (!c->IsTouching()) continue;
        const int a = int(c->GetFixtureA()->GetUserData().pointer);
        const int b = int(c->GetFixtureB()->GetUserData().pointer);
        pairs.insert(std::minmax(a, b));
    }
    return pairs;
}

class PhysicsBox2DOracle : public PhysicsTest {
protected:
    std::vector<ColliderBase*> Build(const std::vector<Body>& scene, float grow = 0.0f) {
        std::vector<ColliderBase*> colliders;
        for (const Body& s : scene) {
            SceneObject* o = SceneObject::Create("b");
            o->transform()->SetPosition({s.x, s.y, 0.0f});
            o->transform()->SetEulerAngles({0.0f, 0.0f, s.angleDeg});
            o->AddComponent<Rigidbody2D>();
            ColliderBase* c;
            if (s.box) {
                auto* box = o->AddComponent<BoxCollider2D>();
                box->size = {s.w + 2 * grow, s.h + 2 * grow};
                c = box;
            } else {
                auto* circle = o->AddComponent<CircleCollider2D>();
                circle->radius = s.r + grow;
                c = circle;
            }
            c->isTrigger = true;
            colliders.push_back(c);
        }
        return colliders;
    }
    PairSet Ours(const std::vector<Body>& scene, float grow) {
        const std::vector<ColliderBase*> colliders = Build(scene, grow);
        std::map<ColliderBase*, int> index;
        for (size_t i = 0; i < colliders.size(); ++i) index[colliders[i]] = int(i);
        engine.Frame();
        PairSet pairs;
        for (const auto& p : World().Contacts(true))
            pairs.insert(std::minmax(index[p.a], index[p.b]));
        engine.LoadScene();
        return pairs;
    }
};

TEST_F(PhysicsBox2DOracle, SameSceneGivesTheSameTouchingPairs) {
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        const std::vector<Body> scene = RandomScene(seed, 600, 40.0f);
        const PairSet theirs = Box2DPairs(scene);
        const PairSet ours = Ours(scene, 0.0f);
        const PairSet grown = Ours(scene, 0.005f);
        const PairSet shrunk = Ours(scene, -0.005f);
        ASSERT_GT(theirs.size(), 100u) << "a scene with contacts to compare";
        int borderline = 0;
        for (const auto& p : theirs) {
            if (ours.count(p)) continue;
            const bool hair = grown.count(p) && !shrunk.count(p);
            EXPECT_TRUE(hair) << "seed " << seed << ": Box2D only: " << p.first << "-" << p.second;
            ++borderline;
        }
        for (const auto& p : ours) {
            if (theirs.count(p)) continue;
            const bool hair = grown.count(p) && !shrunk.count(p);
            EXPECT_TRUE(hair) << "seed " << seed << ": ours only: " << p.first << "-" << p.second;
            ++borderline;
        }
        // Near misses are rare: at most one pair in a hundred.
        EXPECT_LE(borderline * 100, int(theirs.size())) << "seed " << seed;
    }
}

}  // namespace
}  // namespace rk::engine::test
