// UIColliderTriggerListener: each of the twelve contact messages reaches its callback with the
// other party's object; failures are logged and the next callback still runs; Dispose, destroy
// and cloning leave no callbacks behind.
#include "ui/UIColliderTriggerListener.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/physics/Colliders.h"
#include "support/TestSupport.h"

namespace rk {
namespace {

using engine::SceneObject;

// Each test places two objects at the same spot so that their colliders overlap, steps the engine
// one frame at a time and compares the ordered callback records. Listen makes a listener write
// into the shared list, and Frame empties that list before stepping, so its result holds one
// frame's messages. Where a contact ends outside a frame, the test reads the list directly, and
// the last frame's entries still stand in front.
class UIColliderTriggerListenerTest : public ::testing::Test {
protected:
    // A frame as long as the physics step gives one step per Frame(). With a step of 0.01 a frame
    // would hold two, and enter and stay would land in one result.
    static engine::Engine::Options OneStepPerFrame() {
        engine::Engine::Options o;
        o.fixedDt = 0.02;
        o.fixedStep = 0.02;
        return o;
    }
    // Every callback of the listener writes "<field>(<other's name>)".
    void Listen(UIColliderTriggerListener* l) {
        // The inner lambda copies the pointer to a string literal, so it stays valid after `note`
        // is gone. A null object is written as "nil" and fails the comparison instead of crashing.
        auto note = [this](const char* field) {
            return [this, field](SceneObject* other) {
                calls.push_back(std::string(field) + "(" + (other ? other->Name() : "nil") + ")");
            };
        };
        // The 2D and 3D messages share these six callbacks, so a record does not tell the
        // dimension; the collider types a test adds do.
        l->onTriggerEnter = note("onTriggerEnter");
        l->onTriggerStay = note("onTriggerStay");
        l->onTriggerExit = note("onTriggerExit");
        l->onCollisionEnter = note("onCollisionEnter");
        l->onCollisionStay = note("onCollisionStay");
        l->onCollisionExit = note("onCollisionExit");
    }
    std::vector<std::string> Frame() {
        calls.clear();
        engine.Frame();
        return calls;
    }

    // Members are destroyed in reverse order, so the log and the list outlive the engine, whose
    // objects hold callbacks that write to the list.
    rk::test::LogCapture log;
    std::vector<std::string> calls;
    engine::Engine engine{OneStepPerFrame()};
};

using Calls = std::vector<std::string>;

TEST_F(UIColliderTriggerListenerTest, TwoDimensionalTriggersReportTheOtherCollidersObject) {
    SceneObject* self = SceneObject::Create("Self");
    self->AddComponent<engine::BoxCollider2D>()->isTrigger = true;
    self->AddComponent<engine::Rigidbody2D>()->isKinematic = true;
    Listen(self->AddComponent<UIColliderTriggerListener>());
    SceneObject* coin = SceneObject::Create("Coin");
    coin->AddComponent<engine::CircleCollider2D>();
    EXPECT_EQ(Frame(), Calls{"onTriggerEnter(Coin)"});
    EXPECT_EQ(Frame(), Calls{"onTriggerStay(Coin)"});
    // Moved clear of the box at the origin, the coin gives an exit in the next step and no further
    // stay.
    coin->transform()->SetPosition({5, 0, 0});
    EXPECT_EQ(Frame(), Calls{"onTriggerExit(Coin)"});
}

TEST_F(UIColliderTriggerListenerTest, CollisionsReportTheOtherBodysObject) {
    SceneObject* self = SceneObject::Create("Self");
    self->AddComponent<engine::BoxCollider>();
    Listen(self->AddComponent<UIColliderTriggerListener>());
    SceneObject* body = SceneObject::Create("Body");
    body->AddComponent<engine::Rigidbody>();
    // The collider sits on the child and the rigid body on its parent; the expected name is the
    // parent's.
    SceneObject* part = SceneObject::Create("Part", body->transform());
    auto* sphere = part->AddComponent<engine::SphereCollider>();
    EXPECT_EQ(Frame(), Calls{"onCollisionEnter(Body)"});
    EXPECT_EQ(Frame(), Calls{"onCollisionStay(Body)"});
    sphere->SetEnabled(false);  // the exit comes at once
    // Frame() would clear the list first and lose the exit, so `calls` is read as it stands.
    EXPECT_EQ(calls, (Calls{"onCollisionStay(Body)", "onCollisionExit(Body)"}));
}

TEST_F(UIColliderTriggerListenerTest, ThreeDimensionalTriggersAndTwoDimensionalCollisions) {
    SceneObject* self = SceneObject::Create("Self");
    self->AddComponent<engine::SphereCollider>()->isTrigger = true;
    self->AddComponent<engine::BoxCollider2D>();
    self->AddComponent<engine::Rigidbody>();
    self->AddComponent<engine::Rigidbody2D>();
    Listen(self->AddComponent<UIColliderTriggerListener>());
    SceneObject* other = SceneObject::Create("Other");
    other->AddComponent<engine::BoxCollider>();
    other->AddComponent<engine::BoxCollider2D>();
    // Within one frame the 2D collision arrives before the 3D trigger.
    EXPECT_EQ(Frame(), (Calls{"onCollisionEnter(Other)", "onTriggerEnter(Other)"}));
    engine::DestroyImmediate(other);
    // Both exits arrive during the destruction, while the object's name can still be read; `other`
    // must not be used afterwards.
    EXPECT_EQ(calls, (Calls{"onCollisionEnter(Other)", "onTriggerEnter(Other)",
                            "onTriggerExit(Other)", "onCollisionExit(Other)"}));
}

TEST_F(UIColliderTriggerListenerTest, AFailingCallbackIsLoggedAndOthersStillRun) {
    SceneObject* self = SceneObject::Create("Self");
    self->AddComponent<engine::BoxCollider2D>()->isTrigger = true;
    self->AddComponent<engine::Rigidbody2D>();
    auto* listener = self->AddComponent<UIColliderTriggerListener>();
    listener->onTriggerEnter = [](SceneObject*) { throw std::runtime_error("script broke"); };
    // The second listener sits on the same object, so its record shows that the exception stopped
    // inside the first one.
    auto* second = self->AddComponent<UIColliderTriggerListener>();
    Listen(second);
    SceneObject::Create("A")->AddComponent<engine::BoxCollider2D>();
    EXPECT_EQ(Frame(), Calls{"onTriggerEnter(A)"});
    EXPECT_TRUE(log.Contains("UIColliderTriggerListener.onTriggerEnter"));
    EXPECT_TRUE(log.Contains("script broke"));
    EXPECT_EQ(Frame(), Calls{"onTriggerStay(A)"});
}

TEST_F(UIColliderTriggerListenerTest, UnsetCallbacksAreSkippedAndDisposeClearsAll) {
    SceneObject* self = SceneObject::Create("Self");
    self->AddComponent<engine::BoxCollider2D>();
    self->AddComponent<engine::Rigidbody2D>();
    auto* listener = self->AddComponent<UIColliderTriggerListener>();
    listener->onCollisionStay = [this](SceneObject*) { calls.push_back("stay"); };
    SceneObject::Create("A")->AddComponent<engine::BoxCollider2D>();
    EXPECT_EQ(Frame(), Calls{});  // no enter callback set
    EXPECT_EQ(Frame(), Calls{"stay"});
    // The contact goes on after Dispose; the next frame is silent because the callbacks are empty.
    listener->Dispose();
    EXPECT_FALSE(listener->onCollisionStay);
    EXPECT_EQ(Frame(), Calls{});
}

TEST_F(UIColliderTriggerListenerTest, ACallbackMayClearItselfWhileRunning) {
    SceneObject* self = SceneObject::Create("Self");
    self->AddComponent<engine::BoxCollider2D>();
    self->AddComponent<engine::Rigidbody2D>();
    auto* listener = self->AddComponent<UIColliderTriggerListener>();
    std::string captured = "kept alive by the copy being called";
    listener->onCollisionEnter = [this, listener, captured](SceneObject*) {
        // This empties the very function that is running. The next line still reads `captured`,
        // which works only if the caller invokes a copy.
        listener->Dispose();
        calls.push_back(captured);
    };
    SceneObject::Create("A")->AddComponent<engine::BoxCollider2D>();
    EXPECT_EQ(Frame(), Calls{"kept alive by the copy being called"});
}

TEST_F(UIColliderTriggerListenerTest, DestroyAndCloneLeaveNoCallbacks) {
    SceneObject* self = SceneObject::Create("Self");
    auto* listener = self->AddComponent<UIColliderTriggerListener>();
    Listen(listener);
    SceneObject* copy = SceneObject::Instantiate(*self);
    auto* cloned = copy->GetComponent<UIColliderTriggerListener>();
    ASSERT_NE(cloned, nullptr);
    EXPECT_FALSE(cloned->onTriggerEnter);
    EXPECT_TRUE(listener->onTriggerEnter);
    // Called directly, without destroying the component, so that the listener can still be read
    // below.
    listener->OnDestroy();
    EXPECT_FALSE(listener->onTriggerEnter);
    EXPECT_FALSE(listener->onCollisionExit);
}

}  // namespace
}  // namespace rk
