// Contact messages over fixed steps: enter / stay / exit, triggers against collisions, bodies,
// the layer matrix, disabling and destroying, failing callbacks, and the broad phase against a
// plain all-pairs check.
#include <random>
#include <set>

#include "engine/Log.h"
#include "physics_fixture.h"

namespace rk::engine::test {
namespace {

// A's box spans -0.5..0.5 and B's circle, centred at 0.5, spans 0..1, so they overlap from the
// first step. One body on either side is enough for trigger messages, and a kinematic one will do.
TEST_F(PhysicsTest, TriggerEntersStaysAndExitsOverFixedSteps) {
    SceneObject* a = Object("A");
    Add<BoxCollider2D>(a)->isTrigger = true;
    Add<Rigidbody2D>(a)->isKinematic = true;
    SceneObject* b = Object("B", {0.5f, 0.0f, 0.0f});
    Add<CircleCollider2D>(b);

    EXPECT_EQ(Step(), (Lines{"A:TriggerEnter2D(B)", "B:TriggerEnter2D(A)"}));
    EXPECT_EQ(Step(), (Lines{"A:TriggerStay2D(B)", "B:TriggerStay2D(A)"}));
    EXPECT_EQ(Step(), (Lines{"A:TriggerStay2D(B)", "B:TriggerStay2D(A)"}));
    // At x = 3 the circle spans 2.5..3.5, clear of the box. The move itself sends nothing to check
    // here; the next step notices that the pair has parted.
    b->transform()->SetPosition({3.0f, 0.0f, 0.0f});
    EXPECT_EQ(Step(), (Lines{"A:TriggerExit2D(B)", "B:TriggerExit2D(A)"}));
    // An exit is sent once, so a step after it stays silent.
    EXPECT_EQ(Step(), Lines{});
}

TEST_F(PhysicsTest, MessagesComeOncePerFixedStepNotPerFrame) {
    // The time step must be set before the frame runs. One Step() call then holds two fixed steps,
    // and its journal shows the enter of the first followed by the stay of the second.
    engine.GetClock().SetFixedDeltaTime(0.01);  // two fixed steps in each 0.02 s frame
    SceneObject* a = Object("A");
    Add<BoxCollider2D>(a)->isTrigger = true;
    Add<Rigidbody2D>(a);
    Add<BoxCollider2D>(Object("B"));
    EXPECT_EQ(Step(), (Lines{"A:TriggerEnter2D(B)", "B:TriggerEnter2D(A)", "A:TriggerStay2D(B)",
                             "B:TriggerStay2D(A)"}));
}

// Which message two overlapping colliders exchange, by bodies and trigger flags.
TEST_F(PhysicsTest, TriggerOrCollisionFollowsBodiesAndFlags) {
    // None means that no body component is added at all, which differs from a kinematic body: it
    // decides whether a trigger reports anything.
    enum Body { None, Dynamic, Kinematic };
    struct Case {
        Body bodyA;
        bool triggerA;
        Body bodyB;
        bool triggerB;
        const char* expected;  // the message A receives, "" for none
    };
    // The rows follow two rules. If either collider is a trigger, the pair sends trigger messages
    // as long as one side has a body of either kind. If neither is a trigger, one side must have a
    // dynamic body; kinematic against static or kinematic gives nothing.
    const Case cases[] = {
        {None, false, None, false, ""},
        {None, true, None, false, ""},  // static trigger against a static collider
        {Dynamic, false, None, false, "CollisionEnter2D(B)"},
        {Kinematic, false, None, false, ""},  // kinematic against static: no collision
        {Kinematic, false, Kinematic, false, ""},
        {Kinematic, false, Dynamic, false, "CollisionEnter2D(B)"},
        {Kinematic, true, None, false, "TriggerEnter2D(B)"},
        {None, true, Kinematic, false, "TriggerEnter2D(B)"},
        {Dynamic, true, Dynamic, true, "TriggerEnter2D(B)"},
        {Dynamic, false, Dynamic, true, "TriggerEnter2D(B)"},
    };
    for (const Case& c : cases) {
        SceneObject* a = Object("A");
        // The circle's centre (0.2, 0.2) lies inside A's box, so the shapes overlap in each row
        // and only bodies and flags decide the outcome.
        SceneObject* b = Object("B", {0.2f, 0.2f, 0.0f});
        Add<BoxCollider2D>(a)->isTrigger = c.triggerA;
        Add<CircleCollider2D>(b)->isTrigger = c.triggerB;
        if (c.bodyA != None) Add<Rigidbody2D>(a)->isKinematic = c.bodyA == Kinematic;
        if (c.bodyB != None) Add<Rigidbody2D>(b)->isKinematic = c.bodyB == Kinematic;
        const Lines got = Step();
        const std::string expected = c.expected;
        Lines want;
        if (!expected.empty()) {
            want.push_back("A:" + expected);
            // B hears the same message naming A, so "CollisionEnter2D(B)" becomes
            // "CollisionEnter2D(A)". A non-empty expected text must contain "(B)", or find gives
            // npos and replace throws.
            std::string mirrored = expected;
            mirrored.replace(mirrored.find("(B)"), 3, "(A)");
            want.push_back("B:" + mirrored);
        }
        // c is a reference into the array, so subtracting the array's start gives the row number
        // for the failure text.
        EXPECT_EQ(got, want) << "case " << (&c - cases);
        // Both objects must go before the next row builds its own pair in the same place, or the
        // old colliders would add messages of their own.
        DestroyImmediate(a);
        DestroyImmediate(b);
        Step();
    }
}

// A carries colliders of both kinds, while B and C have only 3-D ones, so no "2D" message may
// appear. B and C are about 1.27 apart with radii of 0.5 each, so they don't meet.
TEST_F(PhysicsTest, ThreeDimensionalContactsAreSeparateFromTwoDimensionalOnes) {
    SceneObject* a = Object("A");
    Add<BoxCollider>(a);
    Add<Rigidbody>(a);
    Add<BoxCollider2D>(a);
    SceneObject* b = Object("B", {0.0f, 0.9f, 0.0f});
    Add<SphereCollider>(b)->isTrigger = true;
    SceneObject* c = Object("C", {0.0f, 0.0f, 0.9f});  // overlaps A in 3-D only
    Add<SphereCollider>(c);
    EXPECT_EQ(Step(), (Lines{"A:TriggerEnter(B)", "B:TriggerEnter(A)", "A:CollisionEnter(C)",
                             "C:CollisionEnter(A)"}));
    // Only B leaves. One step must report the end of A's contact with B and the continuing contact
    // with C, each in its own message kind.
    b->transform()->SetPosition({0.0f, 5.0f, 0.0f});
    EXPECT_EQ(Step(), (Lines{"A:TriggerExit(B)", "B:TriggerExit(A)", "A:CollisionStay(C)",
                             "C:CollisionStay(A)"}));
}

TEST_F(PhysicsTest, CollisionReportsTheOtherBodysObject) {
    SceneObject* body = Object("Body");
    Add<Rigidbody2D>(body);
    // The part has no body of its own, so its collider belongs to the body on its parent. It is
    // made without the fixture's helper and therefore has no log.
    SceneObject* part = SceneObject::Create("Part", body->transform());
    Add<BoxCollider2D>(part);
    SceneObject* wall = Object("Wall", {0.9f, 0.0f, 0.0f});
    Add<BoxCollider2D>(wall);
    Step();
    // The wall's log is read because the wall is the side that sees the compound object, where the
    // collider's object and the body's object differ.
    ContactLog* wallLog = wall->GetComponent<ContactLog>();
    EXPECT_EQ(wallLog->last2D.sceneObject, body);  // the body's object, not the collider's
    EXPECT_EQ(wallLog->last2D.collider->sceneObject(), part);
    EXPECT_EQ(wallLog->last2D.rigidbody, body->GetComponent<Rigidbody2D>());
    // The other body is the one on the receiver's own side, and the wall has none.
    EXPECT_EQ(wallLog->last2D.otherRigidbody, nullptr);
    EXPECT_EQ(wallLog->last2D.transform(), body->transform());
}

// The box and the sphere sit in the same place and would collide if they counted as separate
// things. The child has no body, so both belong to the parent's.
TEST_F(PhysicsTest, CollidersOfOneBodyDoNotTouchEachOther) {
    SceneObject* body = Object("Body");
    Add<Rigidbody>(body);
    Add<BoxCollider>(body);
    SceneObject* child = Object("Child");
    child->transform()->SetParent(body->transform());
    Add<SphereCollider>(child);
    EXPECT_EQ(Step(), Lines{});
}

TEST_F(PhysicsTest, LayerMatrixDecidesWhichLayersTouch) {
    SceneObject* a = Object("A");
    a->SetLayer(8);
    Add<BoxCollider2D>(a);
    Add<Rigidbody2D>(a);
    SceneObject* b = Object("B");
    b->SetLayer(9);
    Add<BoxCollider2D>(b);
    // The pair is set as (9, 8) and read back as (8, 9), since the matrix must not depend on the
    // order of the layers.
    World().Matrix2D().Ignore(9, 8);
    EXPECT_TRUE(World().Matrix2D().IsIgnored(8, 9));
    EXPECT_EQ(Step(), Lines{});
    // The 3-D matrix is its own.
    EXPECT_FALSE(World().Matrix3D().IsIgnored(8, 9));
    // Passing false lifts the ignore. The colliders have overlapped all along, but the contact
    // begins only now, so the step reports an enter and not a stay.
    World().Matrix2D().Ignore(8, 9, false);
    EXPECT_EQ(Step(), (Lines{"A:CollisionEnter2D(B)", "B:CollisionEnter2D(A)"}));
    // Ignoring them while they touch ends the contact at the next step.
    World().Matrix2D().Ignore(8, 9);
    EXPECT_EQ(Step(), (Lines{"A:CollisionExit2D(B)", "B:CollisionExit2D(A)"}));
    // Layer numbers run from 0 to 31. 32 and -1 are just outside that range and must throw, for
    // writing as well as for reading.
    EXPECT_THROW(World().Matrix2D().Ignore(8, 32), std::invalid_argument);
    EXPECT_THROW(World().Matrix3D().IsIgnored(-1, 0), std::invalid_argument);
}

TEST_F(PhysicsTest, DisablingAColliderSendsExitAtOnce) {
    SceneObject* a = Object("A");
    Add<BoxCollider2D>(a)->isTrigger = true;
    Add<Rigidbody2D>(a);
    SceneObject* b = Object("B");
    auto* bc = Add<BoxCollider2D>(b);
    Step();
    // The first step left its enter lines in the journal. They are cleared because the next check
    // reads the journal directly, without a Step() that would clear it.
    journal.clear();
    // The exit goes out inside this call, so both lines are present before another step runs.
    bc->SetEnabled(false);
    EXPECT_EQ(journal, (Lines{"A:TriggerExit2D(B)", "B:TriggerExit2D(A)"}));
    // The contact was already ended by the disabling, so the step must not report its end again.
    EXPECT_EQ(Step(), Lines{});
    // Enabling starts afresh: the step finds the pair as a new contact and sends an enter.
    bc->SetEnabled(true);
    EXPECT_EQ(Step(), (Lines{"A:TriggerEnter2D(B)", "B:TriggerEnter2D(A)"}));
}

// Switching off the whole object acts like disabling its collider: the exit comes at once. B still
// exists, so it hears its own exit although it is inactive.
TEST_F(PhysicsTest, DeactivatingTheObjectSendsExit) {
    SceneObject* a = Object("A");
    Add<SphereCollider>(a);
    Add<Rigidbody>(a);
    SceneObject* b = Object("B");
    Add<SphereCollider>(b)->isTrigger = true;
    Step();
    journal.clear();
    b->SetActive(false);
    EXPECT_EQ(journal, (Lines{"A:TriggerExit(B)", "B:TriggerExit(A)"}));
}

TEST_F(PhysicsTest, DestroyingAnObjectSendsExitToTheOtherSideOnly) {
    SceneObject* a = Object("A");
    Add<BoxCollider>(a);
    Add<Rigidbody>(a);
    SceneObject* b = Object("B");
    Add<BoxCollider>(b);
    Step();
    // The object lives on until the frame's end, so the frame's fixed step still sends a stay to
    // both sides. B then goes, and only A is told of the exit.
    Destroy(b);  // at the end of the frame
    EXPECT_EQ(Step(), (Lines{"A:CollisionStay(B)", "B:CollisionStay(A)", "A:CollisionExit(B)"}));
    EXPECT_EQ(Step(), Lines{});
    // A's collider is the one left, which shows that destroying B also took its collider out of
    // the world.
    EXPECT_EQ(World().ColliderCount3D(), 1u);
}

TEST_F(PhysicsTest, DestroyingTheBodyTurnsCollisionsOff) {
    SceneObject* a = Object("A");
    Add<BoxCollider2D>(a);
    auto* body = Add<Rigidbody2D>(a);
    Add<BoxCollider2D>(Object("B"));
    Step();
    // The colliders remain and still overlap, but without a body neither can collide, so the next
    // step ends the contact for both sides.
    DestroyImmediate(body);
    EXPECT_EQ(Step(), (Lines{"A:CollisionExit2D(B)", "B:CollisionExit2D(A)"}));
}

TEST_F(PhysicsTest, TurningATriggerIntoAColliderEndsOneContactAndBeginsTheOther) {
    SceneObject* a = Object("A");
    auto* ac = Add<CircleCollider2D>(a);
    ac->isTrigger = true;
    Add<Rigidbody2D>(a);
    Add<CircleCollider2D>(Object("B"));
    Step();
    // The flag has already changed when the step runs, yet the old contact must end with the
    // message kind it began with. The exit comes before the enter of the new kind.
    ac->isTrigger = false;
    EXPECT_EQ(Step(), (Lines{"A:TriggerExit2D(B)", "B:TriggerExit2D(A)", "A:CollisionEnter2D(B)",
                             "B:CollisionEnter2D(A)"}));
}

TEST_F(PhysicsTest, AFailingCallbackIsLoggedAndTheOthersStillRun) {
    SceneObject* a = Object("A");
    Add<BoxCollider2D>(a)->isTrigger = true;
    Add<Rigidbody2D>(a);
    // The flag is set while the object has one log, so it is the first receiver that throws and
    // the second that must still be called.
    a->GetComponent<ContactLog>()->throwOnEnter = true;
    a->AddComponent<ContactLog>(&journal);  // a second receiver on the same object
    Add<BoxCollider2D>(Object("B"));
    // The log notes its line before it throws, so both receivers on A appear, and B gets its
    // message as well.
    EXPECT_EQ(Step(), (Lines{"A:TriggerEnter2D(B)", "A:TriggerEnter2D(B)", "B:TriggerEnter2D(A)"}));
    EXPECT_TRUE(log.Contains("OnTriggerEnter2D"));
    EXPECT_TRUE(log.Contains("enter failed"));
}

TEST_F(PhysicsTest, DisabledComponentsStillHearTheirObjectsContacts) {
    SceneObject* a = Object("A");
    Add<BoxCollider2D>(a);
    Add<Rigidbody2D>(a);
    // Only the listening component is switched off. The collider and body stay enabled, so the
    // contact forms, and messages go to disabled components too.
    a->GetComponent<ContactLog>()->SetEnabled(false);
    Add<BoxCollider2D>(Object("B"));
    EXPECT_EQ(Step(), (Lines{"A:CollisionEnter2D(B)", "B:CollisionEnter2D(A)"}));
}

TEST_F(PhysicsTest, DestroyingTheOtherObjectInsideEnterSkipsTheRest) {
    SceneObject* a = Object("A");
    Add<BoxCollider2D>(a)->isTrigger = true;
    Add<Rigidbody2D>(a);
    SceneObject* b = Object("B");
    Add<BoxCollider2D>(b);
    SceneObject* c = Object("C");
    Add<BoxCollider2D>(c);
    // The hook runs inside A's callback, before B has been told of the enter. Comparing the whole
    // line keeps the nested exit message from destroying B a second time.
    a->GetComponent<ContactLog>()->after = [&](const std::string& what) {
        if (what == "A:TriggerEnter2D(B)") DestroyImmediate(b);
    };
    const Lines got = Step();
    // B's exit is sent while it goes; B hears nothing more, A and C carry on.
    EXPECT_EQ(got, (Lines{"A:TriggerEnter2D(B)", "A:TriggerExit2D(B)", "A:TriggerEnter2D(C)",
                          "C:TriggerEnter2D(A)"}));
    // The pair of A and C was begun in the interrupted step and carries on as usual, with no trace
    // left of B.
    EXPECT_EQ(Step(), (Lines{"A:TriggerStay2D(C)", "C:TriggerStay2D(A)"}));
}

TEST_F(PhysicsTest, DisablingAColliderInsideStaySkipsItsStaleMessages) {
    SceneObject* a = Object("A");
    Add<BoxCollider>(a)->isTrigger = true;
    Add<Rigidbody>(a);
    SceneObject* b = Object("B");
    auto* bc = Add<BoxCollider>(b);
    SceneObject* c = Object("C");
    Add<BoxCollider>(c);
    Step();
    // The hook disables B's collider between A's stay and B's stay. Both sides get the exit at
    // once, B's stay is dropped because the contact is over, and the pair with C goes on.
    a->GetComponent<ContactLog>()->after = [&](const std::string& what) {
        if (what == "A:TriggerStay(B)") bc->SetEnabled(false);
    };
    EXPECT_EQ(Step(), (Lines{"A:TriggerStay(B)", "A:TriggerExit(B)", "B:TriggerExit(A)",
                             "A:TriggerStay(C)", "C:TriggerStay(A)"}));
}

TEST_F(PhysicsTest, AClonedColliderJoinsTheWorld) {
    SceneObject* a = Object("A");
    Add<CircleCollider2D>(a)->radius = 2.0f;
    Add<Rigidbody2D>(a);
    SceneObject* copy = SceneObject::Instantiate(*a);
    copy->SetName("Copy");
    // The clone is counted before any step has run, so copying a collider is enough to register
    // it.
    EXPECT_EQ(World().ColliderCount2D(), 2u);
    // The centres are 3 apart and the radii add up to 4. With a default radius of 0.5 on the copy
    // they would reach only 2.5, so the contact also proves that the radius was copied.
    copy->transform()->SetPosition({3.0f, 0.0f, 0.0f});
    EXPECT_EQ(Step(), (Lines{"A:CollisionEnter2D(Copy)", "Copy:CollisionEnter2D(A)"}));
}

TEST_F(PhysicsTest, ScaleAndOffsetMoveTheShape) {
    SceneObject* a = Object("A");
    auto* box = Add<BoxCollider2D>(a);
    box->offset = {2.0f, 0.0f};
    Add<Rigidbody2D>(a);
    SceneObject* b = Object("B", {2.9f, 0.0f, 0.0f});
    Add<CircleCollider2D>(b)->radius = 0.3f;
    EXPECT_EQ(Step(), Lines{});                         // box spans 1.5..2.5, circle 2.6..3.2
    // Only the transform changes between the two steps; the collider's own fields stay as they
    // were. The world shape must therefore follow the scale, which stretches the offset as well as
    // the size.
    a->transform()->SetLocalScale({1.5f, 1.0f, 1.0f});  // offset 3, box 2.25..3.75
    EXPECT_EQ(Step(), (Lines{"A:CollisionEnter2D(B)", "B:CollisionEnter2D(A)"}));
}

// The sweep finds exactly the pairs an all-pairs check finds, in 2-D and 3-D, with moves.
TEST_F(PhysicsTest, BroadPhaseFindsThePairsAllPairsTestingFinds) {
    for (const bool twoD : {true, false}) {
        // Fixed seeds keep the scene the same from run to run, so a failure can be repeated.
        std::mt19937 rng(twoD ? 7 : 11);
        std::uniform_real_distribution<float> pos(0.0f, 30.0f), size(0.2f, 2.0f), angle(0, 360);
        std::vector<ColliderBase*> colliders;
        std::vector<SceneObject*> objects;
        for (int i = 0; i < 400; ++i) {
            SceneObject* o = SceneObject::Create("o" + std::to_string(i));
            // The braces evaluate left to right, which keeps the order of the random draws fixed.
            // In 3-D the depth is squeezed to 0..6, so the objects stay crowded enough to overlap.
            o->transform()->SetPosition({pos(rng), pos(rng), twoD ? 0.0f : pos(rng) * 0.2f});
            o->transform()->SetEulerAngles({twoD ? 0.0f : angle(rng), 0.0f, angle(rng)});
            // Objects 0, 3, 6 and so on get a body. The all-pairs check below repeats this rule by
            // index, so the two must change together.
            if (i % 3 == 0) {
                if (twoD)
                    o->AddComponent<Rigidbody2D>();
                else
                    o->AddComponent<Rigidbody>();
            }
            ColliderBase* c;
            if (twoD) {
                if (i % 2) {
                    auto* b = o->AddComponent<BoxCollider2D>();
                    b->size = {size(rng), size(rng)};
                    c = b;
                } else {
                    auto* r = o->AddComponent<CircleCollider2D>();
                    r->radius = size(rng) * 0.5f;
                    c = r;
                }
            } else {
                if (i % 2) {
                    auto* b = o->AddComponent<BoxCollider>();
                    b->size = {size(rng), size(rng), size(rng)};
                    c = b;
                } else {
                    auto* s = o->AddComponent<SphereCollider>();
                    s->radius = size(rng) * 0.5f;
                    c = s;
                }
            }
            // Triggers are mixed in because the contact list holds both kinds. The bodies here are
            // dynamic, so a pair with at least one body counts either way.
            c->isTrigger = i % 5 == 0;
            colliders.push_back(c);
            objects.push_back(o);
        }
        for (int round = 0; round < 3; ++round) {
            // The world is stepped directly, without an engine frame. The shapes are then compared
            // before anything is moved again, so both sides see the same positions.
            World().Step();
            std::set<std::pair<ColliderBase*, ColliderBase*>> expected, got;
            for (size_t i = 0; i < colliders.size(); ++i)
                for (size_t j = i + 1; j < colliders.size(); ++j) {
                    if (i % 3 != 0 && j % 3 != 0) continue;  // neither has a body
                    const auto sa = colliders[i]->WorldShape();
                    const auto sb = colliders[j]->WorldShape();
                    if (twoD ? physics::Overlap2D(sa, sb) : physics::Overlap3D(sa, sb))
                        expected.insert(std::minmax(colliders[i], colliders[j]));
                }
            // A contact may name its two colliders in either order. Sorting each pair by address,
            // here and in the expected set, makes the sets comparable.
            for (const auto& p : World().Contacts(twoD)) got.insert(std::minmax(p.a, p.b));
            EXPECT_EQ(got, expected) << (twoD ? "2-D" : "3-D") << " round " << round;
            // Without this check two empty sets would pass as equal.
            EXPECT_GT(expected.size(), 20u);
            for (SceneObject* o : objects) {
                const Vector3 p = o->transform()->Position();
                // The shift in x is between -1.5 and 1.5: a draw of 20 gives 2.0 - 1.5 = 0.5.
                // Later rounds thus test contacts that begin, last and end, not just a fresh
                // scene.
                o->transform()->SetPosition({p.x + pos(rng) * 0.1f - 1.5f, p.y, p.z});
            }
        }
        // The 2-D objects are removed before the 3-D pass. The vectors that point to them end with
        // this pass, so the stale pointers are not used again.
        for (SceneObject* o : objects) DestroyImmediate(o);
    }
}

}  // namespace
}  // namespace rk::engine::test
