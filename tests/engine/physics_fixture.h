/*
 * Runs a small engine on a virtual clock and turns the contact messages of its objects into lines
 * of text that tests can compare. A test builds its scene from logged objects with colliders and
 * bodies, then runs frames one at a time. During a frame the physics world calls the logs, and
 * they append to the one journal shared by the whole test, so its order is the order of delivery.
 * Each run of a frame empties the journal first, so messages sent between frames must be read
 * before the next.
 */
#pragma once
// Contact tests: an engine whose frames each run exactly one fixed step, and a component that
// writes the contact messages it gets into a journal ("A:TriggerEnter2D(B)").
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsWorld.h"
#include "support/TestSupport.h"

namespace rk::engine::test {

class ContactLog : public Component {
    RK_COMPONENT(ContactLog)

    explicit ContactLog(std::vector<std::string>* journal = nullptr) : journal(journal) {}

    // Not owned, and it may be null, in which case nothing is written but the hook still runs.
    std::vector<std::string>* journal;
    // Runs after each message is noted (to destroy or disable things from inside a callback).
    std::function<void(const std::string& what)> after;
    // Read only by the 2-D trigger enter; the other callbacks ignore it.
    bool throwOnEnter = false;
    // Overwritten by each 2-D collision message, exits included. Trigger messages leave it alone.
    Collision2D last2D;
    Collision last3D;

protected:
    static std::string NameOf(const Component* c) {
        return c && c->sceneObject() ? c->sceneObject()->Name() : "null";
    }
    void Note(const std::string& what, const std::string& other) {
        const std::string line = sceneObject()->Name() + ":" + what + "(" + other + ")";
        if (journal) journal->push_back(line);
        // The hook comes last, so the line is already in the journal when it destroys or disables
        // something.
        if (after) after(line);
    }
    void OnTriggerEnter2D(Collider2D* o) override {
        Note("TriggerEnter2D", NameOf(o));
        // Thrown after noting, so a failing receiver still leaves its line.
        if (throwOnEnter) throw std::runtime_error("enter failed");
    }
    void OnTriggerStay2D(Collider2D* o) override { Note("TriggerStay2D", NameOf(o)); }
    void OnTriggerExit2D(Collider2D* o) override { Note("TriggerExit2D", NameOf(o)); }
    void OnCollisionEnter2D(const Collision2D& c) override {
        // Stored before noting, so the hook can already read the new contact.
        last2D = c;
        Note("CollisionEnter2D", NameOf(c.collider));
    }
    void OnCollisionStay2D(const Collision2D& c) override {
        last2D = c;
        Note("CollisionStay2D", NameOf(c.collider));
    }
    void OnCollisionExit2D(const Collision2D& c) override {
        last2D = c;
        Note("CollisionExit2D", NameOf(c.collider));
    }
    void OnTriggerEnter(Collider* o) override { Note("TriggerEnter", NameOf(o)); }
    void OnTriggerStay(Collider* o) override { Note("TriggerStay", NameOf(o)); }
    void OnTriggerExit(Collider* o) override { Note("TriggerExit", NameOf(o)); }
    void OnCollisionEnter(const Collision& c) override {
        last3D = c;
        Note("CollisionEnter", NameOf(c.collider));
    }
    void OnCollisionStay(const Collision& c) override {
        last3D = c;
        Note("CollisionStay", NameOf(c.collider));
    }
    void OnCollisionExit(const Collision& c) override {
        last3D = c;
        Note("CollisionExit", NameOf(c.collider));
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    static Engine::Options OneStepPerFrame() {
        Engine::Options o;
        o.virtualClock = true;
        // The frame and the fixed step are both 0.02 s long, which gives one step per frame.
        o.fixedDt = 0.02;
        o.fixedStep = 0.02;
        return o;
    }

    // The journal of one frame (one fixed step).
    std::vector<std::string> Step() {
        journal.clear();
        engine.Frame();
        // Returns a copy, so later messages don't alter a result the test has kept.
        return journal;
    }

    SceneObject* Object(const std::string& name, Vector3 position = {}) {
        SceneObject* o = SceneObject::Create(name);
        o->transform()->SetPosition(position);
        o->AddComponent<ContactLog>(&journal);
        return o;
    }
    template <class T>
    T* Add(SceneObject* o) {
        return o->AddComponent<T>();
    }

    PhysicsWorld& World() { return engine.GetPhysics(); }

    rk::test::LogCapture log;
    std::vector<std::string> journal;
    // Declared last, so it is destroyed first, while the journal that the logs point to still
    // exists.
    Engine engine{OneStepPerFrame()};
};

using Lines = std::vector<std::string>;

}  // namespace rk::engine::test
