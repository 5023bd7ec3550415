/*
 * Pins down which callbacks a component gets, in what order and how often, from creation through
 * enabling, frames, pause and quit to destruction. Recorder components write named entries into
 * the fixture's journal; a test drives the engine and compares the journal with the sequence it
 * expects. Small local components add callbacks that throw and one that destroys itself inside its
 * own Update. Entries pile up over a test, so tests clear the journal where only later calls
 * matter.
 */
#include <stdexcept>

#include "engine_fixture.h"

namespace rk::engine::test {
namespace {

class Thrower : public Component {
    RK_COMPONENT(Thrower)
protected:
    void Update() override { throw std::runtime_error("boom"); }
};

int Count(const Journal& j, const std::string& s) {
    return static_cast<int>(std::count(j.begin(), j.end(), s));
}

TEST_F(EngineTest, AwakeAndOnEnableRunInsideAddComponentStartOnceBeforeFirstUpdate) {
    SceneObject* o = SceneObject::Create("o");
    auto* rec = o->AddComponent<Recorder>(&journal, "a");
    EXPECT_EQ(journal, (Journal{"a:Awake", "a:OnEnable"}));
    EXPECT_TRUE(rec->IsActiveAndEnabled());
    Frames(3);
    EXPECT_EQ(Count(journal, "a:Start"), 1);
    EXPECT_EQ(Count(journal, "a:Update"), 3);
    // Compares the positions of the first entries. The counts above make sure both exist, since a
    // missing one would be found at the end.
    EXPECT_LT(std::find(journal.begin(), journal.end(), "a:Start"),
              std::find(journal.begin(), journal.end(), "a:Update"));
}

// Regression: a component without frame calls never got OnDestroy, so a destroyed canvas left
// its frame hook behind and the next frame ran it on freed memory.
TEST_F(EngineTest, ComponentWithoutFrameCallsGetsOnDestroy) {
    // It opts out of frame calls in its constructor, so the expected journal has no Start or
    // Update although a frame runs.
    struct Quiet : Recorder {
        Quiet(Journal* j) : Recorder(j, "q") { SetNoFrameCalls(); }
    };
    for (const bool immediate : {true, false}) {
        journal.clear();
        SceneObject* o = SceneObject::Create("o");
        o->AddComponent<Quiet>(&journal);
        Frames(1);
        if (immediate) {
            DestroyImmediate(o);
        } else {
            // Destroy only marks the object; the callbacks come with the next frame, unlike
            // DestroyImmediate, which needs none.
            Destroy(o);
            Frames(1);
        }
        EXPECT_EQ(journal, (Journal{"q:Awake", "q:OnEnable", "q:OnDisable", "q:OnDestroy"}))
            << (immediate ? "DestroyImmediate" : "Destroy");
    }
}

TEST_F(EngineTest, DisabledComponentGetsNoFrameCallsUntilEnabled) {
    SceneObject* o = SceneObject::Create("o");
    auto* rec = o->AddComponent<Recorder>(&journal, "a");
    // Disabled before its first frame, so Start is held back rather than skipped: it runs in the
    // first frame after the component is enabled again.
    rec->SetEnabled(false);
    EXPECT_EQ(journal.back(), "a:OnDisable");
    Frames(2);
    EXPECT_EQ(rec->updates, 0);
    EXPECT_EQ(Count(journal, "a:Start"), 0);
    EXPECT_EQ(Count(journal, "a:FixedUpdate"), 0);
    rec->SetEnabled(true);
    EXPECT_EQ(journal.back(), "a:OnEnable");
    engine.Frame();
    EXPECT_EQ(Count(journal, "a:Start"), 1);
    EXPECT_EQ(rec->updates, 1);
}

TEST_F(EngineTest, InactiveParentBlocksChildrenAndSetActiveNotifies) {
    SceneObject* parent = SceneObject::Create("p");
    SceneObject* child = SceneObject::Create("c", parent->transform());
    SceneObject* grandchild = SceneObject::Create("g", child->transform());
    auto* rec = grandchild->AddComponent<Recorder>(&journal, "g");
    journal.clear();

    // Only the grandchild carries a component. Each object keeps its own ActiveSelf flag, while
    // ActiveInHierarchy also depends on all its ancestors, so one call here reaches two levels
    // down.
    parent->SetActive(false);
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_FALSE(grandchild->ActiveInHierarchy());
    EXPECT_EQ(journal, Journal{"g:OnDisable"});
    Frames(2);
    EXPECT_EQ(rec->updates, 0);

    // Turning the child off while the parent is off changes nothing visible...
    child->SetActive(false);
    // The child's own flag still blocks the grandchild, whose effective state does not change, so
    // no callback may fire.
    parent->SetActive(true);
    EXPECT_FALSE(grandchild->ActiveInHierarchy());
    EXPECT_EQ(journal, Journal{"g:OnDisable"});
    // ...until the child comes back.
    child->SetActive(true);
    EXPECT_TRUE(grandchild->ActiveInHierarchy());
    EXPECT_EQ(journal.back(), "g:OnEnable");
    engine.Frame();
    EXPECT_EQ(rec->updates, 1);

    // Moving under an inactive parent deactivates the subtree too.
    SceneObject* off = SceneObject::Create("off");
    off->SetActive(false);
    // Reparenting works out the active state again and sends the same OnDisable that
    // SetActive(false) would.
    child->transform()->SetParent(off->transform());
    EXPECT_FALSE(grandchild->ActiveInHierarchy());
    EXPECT_EQ(journal.back(), "g:OnDisable");
}

TEST_F(EngineTest, ExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
    SceneObject* o = SceneObject::Create("o");
    o->AddComponent<Thrower>();
    // Added after the thrower on the same object, so its update count shows that the pass goes on
    // past the exception.
    auto* after = o->AddComponent<Recorder>(&journal, "after");
    Frames(2);
    EXPECT_EQ(after->updates, 2);
    EXPECT_TRUE(log.Contains("Thrower.Update"));
    EXPECT_TRUE(log.Contains("boom"));
    // One error per frame: throwing does not disable the component, and it is called again in the
    // second frame.
    EXPECT_EQ(log.CountAtLeast(LogLevel::Error), 2u);
    EXPECT_EQ(Count(journal, "after:LateUpdate"), 2);
}

TEST_F(EngineTest, PauseAndQuitReachEveryLiveComponent) {
    SceneObject* o = SceneObject::Create("o");
    o->AddComponent<Recorder>(&journal, "a");
    auto* b = o->AddComponent<Recorder>(&journal, "b");
    // A disabled component still hears pause and quit. At teardown it gets OnDestroy but no second
    // OnDisable.
    b->SetEnabled(false);
    engine.Frame();
    journal.clear();

    engine.SetPaused(true);
    engine.SetPaused(false);
    EXPECT_EQ(journal,
              (Journal{"a:Pause(true)", "b:Pause(true)", "a:Pause(false)", "b:Pause(false)"}));
    journal.clear();
    engine.Quit();
    // Both components hear Quit before either is torn down, so a quit handler still finds the
    // others alive.
    EXPECT_EQ(journal, (Journal{"a:Quit", "b:Quit", "a:OnDisable", "a:OnDestroy", "b:OnDestroy"}));
    engine.Quit();  // once only
    EXPECT_EQ(Count(journal, "a:Quit"), 1);
    EXPECT_EQ(engine.ObjectCount(), 0u);

    // Regression: an object made after Quit was never torn down.
    SceneObject::Create("late")->AddComponent<Recorder>(&journal, "late");
    // Quit has already run here, so Shutdown must still tear down whatever was created since.
    engine.Shutdown();
    EXPECT_EQ(journal.back(), "late:OnDestroy");
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(EngineTest, ComponentsAddedDuringUpdateStartNextFrame) {
    SceneObject* o = SceneObject::Create("o");
    auto* adder = o->AddComponent<Recorder>(&journal, "adder");
    std::vector<Recorder*> added;
    adder->onUpdate = [&](Recorder& self) {
        // Adds only once; without this guard the second frame would add another hundred.
        if (!added.empty()) return;
        // Enough to make the engine's component list grow mid-pass.
        for (int i = 0; i < 100; ++i) {
            added.push_back(self.sceneObject()->AddComponent<Recorder>(nullptr, "n"));
        }
    };
    engine.Frame();
    ASSERT_EQ(added.size(), 100u);
    // A pass does not reach components added while it runs; their first Update comes in the next
    // frame.
    for (Recorder* r : added) EXPECT_EQ(r->updates, 0);
    engine.Frame();
    for (Recorder* r : added) EXPECT_EQ(r->updates, 1);
}

TEST_F(EngineTest, DestroyDuringUpdate) {
    SceneObject* o = SceneObject::Create("o");
    auto* killer = o->AddComponent<Recorder>(&journal, "killer");
    auto* deferred = o->AddComponent<Recorder>(&journal, "deferred");
    auto* immediate = o->AddComponent<Recorder>(&journal, "immediate");
    Ref<Recorder> deferredRef(deferred), immediateRef(immediate);
    killer->onUpdate = [&](Recorder& self) {
        // The counter already includes the current call, so this acts in the second frame, after
        // all three have updated once.
        if (self.updates != 2) return;
        Destroy(deferred);
        DestroyImmediate(immediate);
        Destroy(&self);
    };
    Frames(2);
    // The deferred one still ran this frame; the immediate one was gone before its turn.
    EXPECT_EQ(Count(journal, "deferred:Update"), 2);
    EXPECT_EQ(Count(journal, "immediate:Update"), 1);
    EXPECT_FALSE(deferredRef);
    EXPECT_FALSE(immediateRef);
    EXPECT_EQ(o->ComponentCount(), 1u);  // the transform
    // A further frame shows that the killer, which destroyed itself, is not updated a third time.
    engine.Frame();
    EXPECT_EQ(Count(journal, "killer:Update"), 2);
}

class BadAwake : public Component {
    RK_COMPONENT(BadAwake)
protected:
    void Awake() override { throw std::logic_error("no awake"); }
};

TEST_F(EngineTest, ExceptionInAwakeIsLoggedAndTheComponentStays) {
    SceneObject* o = SceneObject::Create("o");
    // The exception is caught inside AddComponent, which still returns the component; the log
    // names the type, the callback and the message.
    auto* c = o->AddComponent<BadAwake>();
    EXPECT_TRUE(log.Contains("BadAwake.Awake: no awake"));
    EXPECT_EQ(o->GetComponent<BadAwake>(), c);
}

// Regression: a component that destroyed itself at once freed the memory its own Update was
// still running in. The handle dies at once; the memory goes at the end of the frame.
class SelfDestroyer : public Component {
    RK_COMPONENT(SelfDestroyer)
public:
    int after = 0;
    bool* handleDeadInside = nullptr;

protected:
    void Update() override {
        Ref<SelfDestroyer> self(this);
        DestroyImmediate(static_cast<Component*>(this));
        // The handle was taken before the destruction, so it reads as dead here although the code
        // is still running in the object.
        if (handleDeadInside) *handleDeadInside = !self;
        ++after;  // still this component's memory
    }
};

TEST_F(EngineTest, AComponentDestroyingItselfAtOnceKeepsRunningSafely) {
    auto* o = SceneObject::Create("o");
    auto* c = o->AddComponent<SelfDestroyer>();
    bool dead = false;
    c->handleDeadInside = &dead;
    Ref<SelfDestroyer> ref(c);
    Frames(1);
    EXPECT_TRUE(dead);
    EXPECT_FALSE(ref);
    EXPECT_EQ(o->GetComponent<SelfDestroyer>(), nullptr);
    // By now the component's memory is gone, so this frame would show a leftover entry in the
    // engine's update list.
    Frames(1);
}

TEST_F(EngineTest, AnObjectDestroyedFromItsOwnComponentIsGoneAtOnce) {
    auto* o = SceneObject::Create("o");
    auto* r = o->AddComponent<Recorder>(&journal, "r");
    Ref<SceneObject> ref(o);
    // Destroys the whole object from inside one of its components, so the recorder loses its owner
    // while its own Update is still on the stack.
    r->onUpdate = [&](Recorder& self) {
        DestroyImmediate(self.sceneObject());
        self.value = 1;  // the memory is still there until the frame ends
    };
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(SceneObject::Find("o"), nullptr);
    // OnDestroy runs once, with the immediate destruction, and not again when the memory is
    // released at the end of the frame.
    EXPECT_EQ(Count(journal, "r:OnDestroy"), 1);
}

}  // namespace
}  // namespace rk::engine::test
