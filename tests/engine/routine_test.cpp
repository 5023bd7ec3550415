/*
 * Checks when component-owned coroutines resume, stop, fail and release their frames. The Stepper
 * component supplies small coroutine bodies that write to a journal, and the fixture puts a new
 * Stepper on a new object for each test. A test passes one of these bodies to StartRoutine,
 * advances the engine frame by frame, then inspects the journal, the log, the running count or a
 * flag set on frame destruction. The journal pointer must be set before a Stepper runs a body or
 * gets LateUpdate, because Note dereferences it unchecked.
 */
#include <stdexcept>

#include "engine_fixture.h"

namespace rk::engine::test {
namespace {

// Sets a flag when the coroutine frame holding it is destroyed.
struct FrameGuard {
    // Written by the destructor, so the pointed-to bool must outlive the coroutine frame. Tests
    // with a local bool therefore end the routine before returning.
    bool* destroyed;
    ~FrameGuard() { *destroyed = true; }
};

class Stepper : public Component {
    RK_COMPONENT(Stepper)
    Journal* journal = nullptr;

    void Note(const std::string& s) { journal->push_back(s); }

    Routine Steps() {
        Note("step1");
        co_await WaitForNextFrame{};
        Note("step2");
        co_await WaitForNextFrame{};
        Note("step3");
    }
    Routine Seconds(float s) {
        co_await WaitForSeconds{s};
        Note("elapsed");
    }
    Routine EndOfFrame() {
        co_await WaitForEndOfFrame{};
        Note("endOfFrame");
    }
    // The shared_ptr is taken by value, so the coroutine frame holds its own reference to the
    // operation while suspended.
    Routine Await(std::shared_ptr<AsyncOperation> op) {
        Note("before");
        co_await op;
        Note("after");
    }
    Routine Forever(bool* destroyed) {
        // The guard is constructed when the body first runs, and the loop below never exits. The
        // flag can therefore turn true only when the suspended frame is destroyed from outside.
        FrameGuard guard{destroyed};
        for (;;) co_await WaitForNextFrame{};
    }
    Routine Throws() {
        // Suspending first moves the throw out of StartRoutine and into a later engine frame.
        co_await WaitForNextFrame{};
        throw std::runtime_error("step broke");
    }
    Routine Counting(int* count, float wait) {
        for (;;) {
            ++*count;
            co_await WaitForSeconds{wait};
        }
    }
    Routine Inner() {
        Note("inner1");
        co_await WaitForNextFrame{};
        Note("inner2");
    }
    Routine Outer() {
        Note("outer1");
        co_await Inner();
        Note("outer2");
    }
    Routine InnerThrows() {
        co_await WaitForNextFrame{};
        throw std::runtime_error("inner broke");
    }
    Routine OuterOfThrowing() {
        co_await InnerThrows();
        Note("never");
    }
    Routine StopsItself() {
        co_await WaitForNextFrame{};
        // Called while this very coroutine is executing, so its frame has to stay alive until the
        // next suspension. The Note below proves that it does.
        StopAllRoutines();
        Note("rest of step runs");
        co_await WaitForNextFrame{};
        Note("never");
    }

protected:
    // Adds entries to the same journal as the routines. Tests that have advanced frames therefore
    // search for an entry instead of comparing the whole journal.
    void LateUpdate() override { Note("LateUpdate"); }
};

// Starts endless routines from both teardown callbacks, the moments when a new routine could be
// left behind by its component.
class StartsOnDestroy : public Component {
    RK_COMPONENT(StartsOnDestroy)
    Routine Wait() {
        for (;;) co_await WaitForNextFrame{};
    }

protected:
    void OnDisable() override { StartRoutine(Wait()); }
    void OnDestroy() override { StartRoutine(Wait()); }
};

class RoutineTest : public EngineTest {
protected:
    RoutineTest() {
        object = SceneObject::Create("r");
        stepper = object->AddComponent<Stepper>();
        stepper->journal = &journal;
    }
    // Matches a whole entry exactly and says nothing about order or repeats.
    bool Saw(const std::string& s) const {
        return std::find(journal.begin(), journal.end(), s) != journal.end();
    }

public:  // table cases reach these
    // Public because the table lambdas take a RoutineTest&. Code in a TEST_F class, which derives
    // from the fixture, cannot reach protected members through a base reference.
    SceneObject* object;
    Stepper* stepper;
};

TEST_F(RoutineTest, FirstStepRunsInsideStartThenOneStepPerFrame) {
    RoutineHandle h = stepper->StartRoutine(stepper->Steps());
    EXPECT_EQ(journal, Journal{"step1"});
    EXPECT_TRUE(engine.Routines().IsRunning(h));
    engine.Frame();
    EXPECT_TRUE(Saw("step2"));
    EXPECT_FALSE(Saw("step3"));
    engine.Frame();
    EXPECT_TRUE(Saw("step3"));
    EXPECT_FALSE(engine.Routines().IsRunning(h));
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

struct SecondsCase {
    double timeScale;
    int framesUntilElapsed;  // 0: never within 20 frames
};

TEST_F(RoutineTest, WaitForSecondsUsesScaledTime) {
    // With 0.25 s per frame, a 1 s wait at scale 0.5 gains 0.125 s a frame and needs 8 frames. At
    // scale 2.0 it gains 0.5 s and needs 2. At scale 0.0 scaled time stands still, so the loop
    // gives up at 20 frames and the result is reported as 0.
    const SecondsCase cases[] = {{1.0, 4}, {0.5, 8}, {2.0, 2}, {0.0, 0}};
    engine.GetClock().SetVirtual(0.25);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.timeScale);
        journal.clear();
        engine.GetClock().SetTimeScale(c.timeScale);
        RoutineHandle h = stepper->StartRoutine(stepper->Seconds(1.0f));
        int frames = 0;
        while (!Saw("elapsed") && frames < 20) {
            engine.Frame();
            ++frames;
        }
        EXPECT_EQ(Saw("elapsed") ? frames : 0, c.framesUntilElapsed);
        // In the zero-scale case the routine is still waiting here; in the others the handle
        // belongs to one that has already finished.
        stepper->StopRoutine(h);
    }
}

TEST_F(RoutineTest, ZeroSecondWaitLastsOneFrame) {
    int count = 0;
    stepper->StartRoutine(stepper->Counting(&count, 0.0f));
    // The first increment happens inside StartRoutine, before any frame. Three frames then add one
    // each, giving 4, so a zero wait still suspends but never runs the loop twice in one frame.
    EXPECT_EQ(count, 1);
    Frames(3);
    EXPECT_EQ(count, 4);
}

TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
    auto* rec = object->AddComponent<Recorder>(&journal, "rec");
    rec->onUpdate = [this](Recorder&) { stepper->StartRoutine(stepper->EndOfFrame()); };
    Frames(2);  // frame 1 starts the recorder; its Update starts the routine
    auto late = std::find(journal.begin(), journal.end(), "LateUpdate");
    auto eof = std::find(journal.begin(), journal.end(), "endOfFrame");
    ASSERT_NE(eof, journal.end());
    // Compares the first entry of each kind. If LateUpdate were missing, late would equal end()
    // and the check would fail too.
    EXPECT_LT(late, eof);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "endOfFrame"), 2);
}

TEST_F(RoutineTest, AsyncOperationResumesOnceCompleted) {
    auto op = std::make_shared<AsyncOperation>();
    stepper->StartRoutine(stepper->Await(op));
    Frames(3);
    EXPECT_FALSE(Saw("after"));
    op->SetProgress(0.5f);
    EXPECT_FLOAT_EQ(op->Progress(), 0.5f);
    // Completing the operation between frames does not itself have to resume the waiter; the test
    // looks for "after" once the next frame has run.
    op->Complete();
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    engine.Frame();
    EXPECT_TRUE(Saw("after"));
}

TEST_F(RoutineTest, AlreadyDoneAsyncOperationDoesNotSuspend) {
    auto op = std::make_shared<AsyncOperation>();
    op->Complete();
    stepper->StartRoutine(stepper->Await(op));
    EXPECT_EQ(journal, (Journal{"before", "after"}));
}

TEST_F(RoutineTest, StopOneDestroysItsFrameWhileWaiting) {
    bool aDead = false, bDead = false;
    RoutineHandle a = stepper->StartRoutine(stepper->Forever(&aDead));
    stepper->StartRoutine(stepper->Forever(&bDead));
    engine.Frame();
    stepper->StopRoutine(a);
    EXPECT_TRUE(aDead);
    EXPECT_FALSE(bDead);
    engine.Frame();  // the stale waiting entry is skipped
    EXPECT_EQ(engine.Routines().RunningCount(), 1u);
    stepper->StopAllRoutines();
    EXPECT_TRUE(bDead);
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, RoutinesStopWhenTheComponentGoes) {
    struct Case {
        const char* name;
        std::function<void(RoutineTest&)> end;
    };
    const Case cases[] = {
        {"Destroy", [](RoutineTest& t) { Destroy(t.stepper); }},
        {"DestroyImmediate", [](RoutineTest& t) { DestroyImmediate(t.stepper); }},
        {"object destroyed", [](RoutineTest& t) { Destroy(t.object); }},
        {"object deactivated", [](RoutineTest& t) { t.object->SetActive(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case ends or deactivates its object, so each one needs a fresh pair.
        object = SceneObject::Create("r");
        stepper = object->AddComponent<Stepper>();
        stepper->journal = &journal;
        bool dead = false;
        stepper->StartRoutine(stepper->Forever(&dead));
        c.end(*this);
        // Destruction is checked only after a full frame, so the table accepts both immediate and
        // deferred teardown.
        engine.Frame();
        EXPECT_TRUE(dead);
        EXPECT_EQ(engine.Routines().RunningCount(), 0u);
    }
}

TEST_F(RoutineTest, NotStartedOnAnInactiveObject) {
    object->SetActive(false);
    RoutineHandle h = stepper->StartRoutine(stepper->Steps());
    EXPECT_FALSE(h);
    // Calling Steps() only creates the coroutine; its body waits for StartRoutine to run it, which
    // is refused here.
    EXPECT_TRUE(journal.empty());  // the body never ran
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
    EXPECT_TRUE(log.Contains("inactive"));
}

// Regression: a routine started from OnDestroy kept a pointer to the deleted component.
TEST_F(RoutineTest, NoRoutineOutlivesItsComponent) {
    SceneObject* o = SceneObject::Create("o");
    o->AddComponent<StartsOnDestroy>();
    DestroyImmediate(o);
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
    // One more frame would resume a leftover routine whose component is already gone.
    engine.Frame();
}

TEST_F(RoutineTest, ExceptionInAStepIsLoggedAndEndsOnlyThatRoutine) {
    bool dead = false;
    stepper->StartRoutine(stepper->Throws());
    stepper->StartRoutine(stepper->Forever(&dead));
    engine.Frame();
    EXPECT_TRUE(log.Contains("Stepper"));
    EXPECT_TRUE(log.Contains("step broke"));
    EXPECT_EQ(log.CountAtLeast(LogLevel::Error), 1u);
    EXPECT_EQ(engine.Routines().RunningCount(), 1u);
    EXPECT_FALSE(dead);
    stepper->StopAllRoutines();  // before `dead` goes out of scope
    EXPECT_TRUE(dead);
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
    stepper->StartRoutine(stepper->Outer());
    EXPECT_EQ(journal, (Journal{"outer1", "inner1"}));
    // A single frame finishes Inner and carries on into Outer, so returning from a nested routine
    // costs no extra frame.
    engine.Frame();
    EXPECT_TRUE(Saw("inner2"));
    EXPECT_TRUE(Saw("outer2"));
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, NestedExceptionReachesTheOuterAndIsLogged) {
    stepper->StartRoutine(stepper->OuterOfThrowing());
    engine.Frame();
    EXPECT_TRUE(log.Contains("inner broke"));
    // The exception resurfaces at the co_await in OuterOfThrowing, which skips the Note after it.
    EXPECT_FALSE(Saw("never"));
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

// Regression: stopping the running routine from inside its own step destroyed the frame under it.
TEST_F(RoutineTest, StoppingItselfFinishesTheStepThenEnds) {
    stepper->StartRoutine(stepper->StopsItself());
    // The first frame runs the step that stops itself; the other two would expose a routine that
    // was still being resumed.
    Frames(3);
    EXPECT_TRUE(Saw("rest of step runs"));
    EXPECT_FALSE(Saw("never"));
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

}  // namespace
}  // namespace rk::engine::test
