// Timers: phases, firing order, staging, the sweep and the free list, pause and tags, faults.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/TimerManager.h"
#include "scheduling_fixture.h"

namespace rk::test {
namespace {

// The values also serve as the phase index passed to StagingCount and ActiveCount.
enum PhaseKind { kUpdate = 0, kLate = 1, kFixedPhase = 2 };

// Builds timers whose callbacks add a tag to the journal, so a test can compare the firing order
// as one string. Make and MakeWith only create a timer and return its handle; it stays idle until
// OnStartTimer, which Started calls as well.
class TimersTest : public SchedulingTest {
protected:
    TimerManager* tm = root->AddComponent<TimerManager>();

    int32_t Make(PhaseKind phase, float delay, std::string tag, bool once = false,
                 bool frame = false, bool scaled = true) {
        script::OnCallBackFloat cb = [this, tag](float) { journal.push_back(tag); };
        return MakeWith(phase, delay, std::move(cb), once, frame, scaled);
    }
    // delay is in seconds, or in engine frames when frame is true. For seconds, scaled chooses
    // between game time, which follows the time scale, and real time.
    int32_t MakeWith(PhaseKind phase, float delay, script::OnCallBackFloat cb, bool once = false,
                     bool frame = false, bool scaled = true) {
        switch (phase) {
            case kUpdate:
                return tm->GetUpdateTimer(delay, std::move(cb), once, frame, scaled);
            case kLate:
                return tm->GetLateUpdateTimer(delay, std::move(cb), once, frame, scaled);
            default:
                return tm->GetFixedUpdateTimer(delay, std::move(cb), once, frame, scaled);
        }
    }
    int32_t Started(PhaseKind phase, float delay, std::string tag, bool once = false,
                    bool frame = false) {
        int32_t h = Make(phase, delay, std::move(tag), once, frame);
        tm->OnStartTimer(h);
        return h;
    }
    // Joins the tags and empties the journal, so each call reports only what fired since the last
    // one.
    std::string Fired() {
        std::string s;
        for (auto& j : journal) s += j;
        journal.clear();
        return s;
    }
};

TEST_F(TimersTest, HandlesStartAtOneAndGrowOverAllPhases) {
    EXPECT_EQ(TimerManager::Instance(), tm);
    EXPECT_EQ(Make(kUpdate, 1, "a"), 1);
    EXPECT_EQ(Make(kLate, 1, "b"), 2);
    EXPECT_EQ(Make(kFixedPhase, 1, "c"), 3);
    EXPECT_FALSE(tm->IsTimerRunning(2)) << "created timers are not started";
    tm->OnStartTimer(2);
    EXPECT_TRUE(tm->IsTimerRunning(2));
    EXPECT_FALSE(tm->IsTimerRunning(99));
    tm->OnStopTimer(99);  // unknown handles are ignored
    tm->SetTimerID(99, 5);
}

TEST_F(TimersTest, EachPhaseRunsAtItsPointOfTheFrame) {
    // Frame phase in Update, late phase in LateUpdate, fixed phase once per fixed step (two).
    Frames(1);  // the manager's first frame has no fixed steps: it is not started before them
    Started(kUpdate, 0, "U");
    Started(kLate, 0, "L");
    Started(kFixedPhase, 0, "F");
    Frames(1);
    // A 1/16 s frame holds two 1/32 s fixed steps, and these run before Update and LateUpdate: F,
    // F, U, L.
    EXPECT_EQ(Fired(), "FFUL");
}

TEST_F(TimersTest, FiringFollowsInsertionOrderAndReusedSlots) {
    Started(kUpdate, 0, "a");
    int32_t b = Started(kUpdate, 0, "b");
    Started(kUpdate, 0, "c");
    Frames(1);
    EXPECT_EQ(Fired(), "abc");
    tm->OnStopTimer(b);
    Frames(1);  // b is swept at the start of this pass
    EXPECT_EQ(Fired(), "ac");
    Started(kUpdate, 0, "d");  // takes the slot b left
    Frames(1);
    // Firing follows the slots and not the age of the timers: d is the newest but sits in the
    // middle slot, ahead of c.
    EXPECT_EQ(Fired(), "adc");
}

TEST_F(TimersTest, TimerMadeInACallbackWaitsForTheNextPassOfItsPhase) {
    bool made = false;
    int32_t h = MakeWith(kUpdate, 0, [&](float) {
        journal.push_back("a");
        if (!made) {
            made = true;
            Started(kUpdate, 0, "n");
        }
    });
    tm->OnStartTimer(h);
    Frames(1);
    EXPECT_EQ(Fired(), "a");
    // The new timer is already started but waits in staging, so the pass that created it neither
    // fires nor counts it as active. The next pass takes it in behind a.
    EXPECT_EQ(tm->StagingCount(kUpdate), 1u);
    Frames(1);
    EXPECT_EQ(Fired(), "an");
}

TEST_F(TimersTest, TimerStoppedDuringThePassIsNotCalledAndLeavesAtTheNextPass) {
    int32_t later = 0;
    // later is captured by reference and gets its handle only after this timer is made. That puts
    // this timer ahead of b in the pass, so it can stop b before b's turn.
    int32_t first = MakeWith(kUpdate, 0, [&](float) {
        journal.push_back("a");
        tm->OnStopTimer(later);
    });
    tm->OnStartTimer(first);
    later = Started(kUpdate, 0, "b");
    Frames(1);
    EXPECT_EQ(Fired(), "a");
    EXPECT_EQ(tm->ActiveCount(kUpdate), 2u) << "only flagged during the pass";
    EXPECT_FALSE(tm->IsTimerRunning(later));
    Frames(1);
    EXPECT_EQ(Fired(), "a");
    EXPECT_EQ(tm->ActiveCount(kUpdate), 1u);
    EXPECT_EQ(tm->GetSaveTimer(later), nullptr) << "a swept handle refers to nothing";
}

TEST_F(TimersTest, LongFrameFiresOncePerPassUntilTheDebtIsPaid) {
    std::vector<float> deltas;
    int32_t h = MakeWith(kUpdate, 0.125f, [&](float t) { deltas.push_back(t); });
    tm->OnStartTimer(h);
    // 0.125 - 0.5 leaves -0.375, and the single firing of this pass adds one period back, giving
    // -0.25. The rest of the debt is carried into the following frames instead of firing in a
    // burst.
    engine.GetClock().SetVirtual(0.5);  // four periods in one frame
    Frames(1);
    engine.GetClock().SetVirtual(kFrame);
    std::vector<int> perFrame;
    for (int i = 0; i < 8; ++i) {
        size_t before = deltas.size();
        Frames(1);
        perFrame.push_back(static_cast<int>(deltas.size() - before));
    }
    // After the long frame: -0.375 left; each pass takes 1/16 and pays one period.
    // -0.3125 +.125 -> -0.1875; -0.25 -> -0.125; -0.1875 -> -0.0625; -0.125 -> 0 (due: <= 0)
    // 0 - 1/16 -> fires -> 0.0625; 0 -> fires -> 0.125; 0.0625 no; 0 fires.
    EXPECT_EQ(perFrame, (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 1}));
    EXPECT_FLOAT_EQ(deltas.front(), 0.5f) << "called with the pass delta, not the period";
}

TEST_F(TimersTest, TimeModeDelaysCountTheRightClock) {
    struct Case {
        const char* name;
        PhaseKind phase;
        float delay;
        bool scaled;
        double timeScale;
        int frames;
        int fires;
    };
    // A period of 1/8 s is due every second frame, so 8 frames give 4 firings; 4 frames hold 8
    // fixed steps, so a 1/32 s timer fires 8 times. The fixed row must not come first, because the
    // manager's first frame has no fixed steps.
    const Case cases[] = {
        {"delay 0 fires every pass", kUpdate, 0, true, 1, 5, 5},
        {"1/8 s at 1/16 per frame", kUpdate, 0.125f, true, 1, 8, 4},
        {"late phase the same", kLate, 0.125f, true, 1, 8, 4},
        {"fixed phase counts fixed steps", kFixedPhase, 1.0f / 32, true, 1, 4, 8},
        {"scaled time stops at scale 0", kUpdate, 0.125f, true, 0, 8, 0},
        {"real time runs at scale 0", kUpdate, 0.125f, false, 0, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one engine, so each has to set its own scale or it would inherit the
        // previous row's.
        engine.GetClock().SetTimeScale(c.timeScale);
        int fires = 0;
        int32_t h = MakeWith(
            c.phase, c.delay, [&](float) { ++fires; }, false, false, c.scaled);
        tm->OnStartTimer(h);
        Frames(c.frames);
        // The callback refers to fires, which lives only for this turn of the loop, so the timer
        // must be stopped before the next row runs frames.
        tm->OnStopTimer(h);
        EXPECT_EQ(fires, c.fires);
    }
}

TEST_F(TimersTest, FrameModeCountsEngineFrames) {
    // Gets the manager past its first frame, which has no fixed steps. Without this the fixed
    // timer would have no step to fire in during the first of the nine frames.
    Frames(1);
    int every = 0, third = 0, fixedOne = 0;
    tm->OnStartTimer(MakeWith(
        kUpdate, 1, [&](float) { ++every; }, false, true));
    tm->OnStartTimer(MakeWith(
        kUpdate, 3, [&](float) { ++third; }, false, true));
    // All fixed steps of a frame share its frame number: at most one firing per frame.
    tm->OnStartTimer(MakeWith(
        kFixedPhase, 1, [&](float) { ++fixedOne; }, false, true));
    Frames(9);
    EXPECT_EQ(every, 9);
    EXPECT_EQ(third, 3);
    // Nine frames hold 18 fixed steps, so a count of 9 shows that the second step of a frame does
    // not fire again.
    EXPECT_EQ(fixedOne, 9);
}

TEST_F(TimersTest, PauseKeepsTimeModeRemainderAndFrameModeKeepsCounting) {
    int timeFires = 0, frameFires = 0;
    int32_t tmode = MakeWith(kUpdate, 0.25f, [&](float) { ++timeFires; });
    int32_t fmode = MakeWith(
        kUpdate, 4, [&](float) { ++frameFires; }, false, true);
    tm->OnStartTimer(tmode);
    tm->OnStartTimer(fmode);
    Frames(2);  // time mode: 0.125 left
    tm->OnPauseTimer(tmode);
    tm->OnPauseTimer(fmode);
    EXPECT_FALSE(tm->IsTimerRunning(tmode));
    Frames(6);
    EXPECT_EQ(timeFires, 0);
    EXPECT_EQ(frameFires, 0);
    // The frame timer was due at the fourth frame, which passed during the pause, so it fires in
    // the next pass. The time timer stood still at 0.125 s: one frame leaves 0.0625, the second
    // brings it to 0 and it fires.
    tm->OnResumeTimer(tmode);
    tm->OnResumeTimer(fmode);
    Frames(1);
    EXPECT_EQ(frameFires, 1) << "its target frame passed while paused";
    EXPECT_EQ(timeFires, 0);
    Frames(1);
    EXPECT_EQ(timeFires, 1) << "resumed with the 1/8 s it had left";
}

TEST_F(TimersTest, StartingARunningTimerDoesNotRestartIt) {
    int fires = 0;
    int32_t h = MakeWith(kUpdate, 0.25f, [&](float) { ++fires; });
    tm->OnStartTimer(h);
    Frames(3);
    // 0.25 s is four frames. If this call restarted the countdown, the timer would be due at the
    // seventh frame and fires would still be 0 after the fourth.
    tm->OnStartTimer(h);
    Frames(1);
    EXPECT_EQ(fires, 1);
}

TEST_F(TimersTest, TagWideOperationsSelectByTagOrEverything) {
    // No frame runs before the checks below, so none of the three timers has been through a pass
    // yet.
    int32_t a = Started(kUpdate, 0, "a");
    int32_t b = Started(kLate, 0, "b");
    int32_t c = Make(kFixedPhase, 0, "c");  // still staged
    tm->OnStartTimer(c);
    tm->SetTimerID(a, 7);
    tm->SetTimerID(c, 7);
    tm->PauseAllTimer(7);
    EXPECT_FALSE(tm->IsTimerRunning(a));
    EXPECT_TRUE(tm->IsTimerRunning(b));
    EXPECT_FALSE(tm->IsTimerRunning(c)) << "staged timers are paused too";
    tm->ResumeAllTimer(7);
    EXPECT_TRUE(tm->IsTimerRunning(a));
    // -1 selects every timer whatever its tag, so b, which was never given one, is paused as well.
    tm->PauseAllTimer(-1);
    EXPECT_FALSE(tm->IsTimerRunning(a) || tm->IsTimerRunning(b) || tm->IsTimerRunning(c));
    tm->ResumeAllTimer(-1);
    tm->StopAllTimmer(7);
    EXPECT_FALSE(tm->IsTimerRunning(a));
    EXPECT_TRUE(tm->IsTimerRunning(b));
    EXPECT_FALSE(tm->IsTimerRunning(c));
    Frames(1);
    EXPECT_EQ(Fired(), "b");
    EXPECT_EQ(tm->GetSaveTimer(a), nullptr);
}

TEST_F(TimersTest, StoppedRecordsAreReusedLastSweptFirstButFiredOneShotsAreNot) {
    int32_t x = Started(kUpdate, 0, "x");
    int32_t y = Started(kUpdate, 0, "y");
    int32_t once = Started(kUpdate, 0, "o", true);
    tm->SetTimerID(once, 9);
    // The records are kept only to compare addresses later and are not read through after the
    // sweep.
    Timer* rx = tm->GetSaveTimer(x);
    Timer* ry = tm->GetSaveTimer(y);
    Frames(1);  // the one-shot fires and is over, still started
    tm->OnStopTimer(x);
    tm->OnStopTimer(y);
    Frames(1);  // x, y and the one-shot are swept
    EXPECT_EQ(tm->GetSaveTimer(once), nullptr);
    // Three timers were swept, but only the two that were stopped gave their records back.
    EXPECT_EQ(tm->FreeListSize(), 2u);
    int32_t n1 = Make(kUpdate, 1, "n");
    int32_t n2 = Make(kUpdate, 1, "n");
    EXPECT_EQ(tm->GetSaveTimer(n1), ry) << "the most recently swept record first";
    EXPECT_EQ(tm->GetSaveTimer(n2), rx);
    // The free list is empty now; the next record comes fresh, not with the fired one-shot's
    // state (its tag, its frame count).
    int32_t n3 = Make(kUpdate, 1, "n");
    Timer* r3 = tm->GetSaveTimer(n3);
    EXPECT_EQ(r3->ID, -1);
    EXPECT_EQ(r3->start_frame_count, FrameCount());
    EXPECT_FALSE(r3->isStarted);
}

TEST_F(TimersTest, OneShotStoppedFromItsCallbackGivesItsRecordBack) {
    // Declared before the lambda that captures it by reference, so the callback sees the handle
    // assigned afterwards.
    int32_t h = 0;
    h = MakeWith(
        kUpdate, 0.125f, [&](float) { tm->OnStopTimer(h); }, true);
    tm->OnStartTimer(h);
    Timer* record = tm->GetSaveTimer(h);
    // The timer is due at the second frame and stops itself there; the third frame sweeps it. The
    // explicit stop is what returns the record, unlike a one-shot that merely fires.
    Frames(3);
    EXPECT_EQ(tm->FreeListSize(), 1u);
    EXPECT_EQ(tm->GetSaveTimer(Make(kUpdate, 1, "n")), record);
}

TEST_F(TimersTest, CallbackThatEndsItsOwnTimerIsNotDestroyedWhileItRuns) {
    // Owners stop their timer from its callback; the callable (and what it captured) must live
    // until the call returns, then go.
    struct Case {
        const char* name;
        std::function<void(TimerManager&, int32_t)> end;
    };
    const Case cases[] = {
        {"OnStopTimer", [](TimerManager& m, int32_t h) { m.OnStopTimer(h); }},
        {"StopAllTimmer", [](TimerManager& m, int32_t) { m.StopAllTimmer(-1); }},
        {"Dispose", [](TimerManager& m, int32_t) { m.Dispose(); }},
        {"Dispose and reuse the record",
         [](TimerManager& m, int32_t) {
             // Asking for a timer straight after Dispose would hand out a record just given back,
             // and so replace its callback while the old one is still running.
             m.Dispose();
             m.GetUpdateTimer(1, nullptr, false, false, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool destroyed = false;
        // Starts as true so that the test also fails if the callback never runs.
        bool destroyedDuringCall = true;
        auto sentinel = std::shared_ptr<int>(new int(0), [&](int* p) {
            delete p;
            destroyed = true;
        });
        int32_t h = 0;
        h = MakeWith(kUpdate, 0, [&, sentinel](float) {
            c.end(*tm, h);
            destroyedDuringCall = destroyed;
        });
        // Leaves the copy held by the timer's callback as the last owner, so the deleter runs
        // exactly when that callable is destroyed.
        sentinel.reset();
        tm->OnStartTimer(h);
        Frames(1);
        EXPECT_FALSE(destroyedDuringCall);
        EXPECT_TRUE(destroyed) << "dropped once the call has returned";
        // The reuse row leaves a new timer behind; this removes it.
        tm->Dispose();
    }
}

TEST_F(TimersTest, CallbackExceptionIsLoggedAndThePassGoesOn) {
    int fires = 0;
    int32_t bad = MakeWith(kUpdate, 0.125f, [&](float) {
        ++fires;
        throw std::runtime_error("boom");
    });
    tm->OnStartTimer(bad);
    Started(kUpdate, 0.125f, "next");
    // Both timers are due at the second frame, and the throwing one comes first in the pass. The
    // tag of the other shows that the pass went on after the exception.
    Frames(2);
    EXPECT_TRUE(log.Contains("error: timer callBackboom"));
    EXPECT_EQ(Fired(), "next");
    Frames(2);
    EXPECT_EQ(fires, 2) << "the repeating timer kept its schedule";
    EXPECT_TRUE(tm->IsTimerRunning(bad));
}

TEST_F(TimersTest, TimerWithoutCallbackEndsQuietlyWhenDue) {
    // The timer is a repeating one, but with nothing to call it ends at its first due frame, here
    // after 1/16 s. The next pass sweeps it.
    int32_t h = MakeWith(kUpdate, 0.0625f, nullptr);
    tm->OnStartTimer(h);
    Frames(1);
    EXPECT_FALSE(tm->IsTimerRunning(h));
    Frames(1);
    EXPECT_EQ(tm->GetSaveTimer(h), nullptr);
    EXPECT_EQ(log.CountAtLeast(engine::LogLevel::Warning), 0u);
}

TEST_F(TimersTest, DisposeDropsEverythingWithoutFiringAndHandlesStayDead) {
    int32_t a = Started(kUpdate, 0, "a");
    Started(kLate, 0, "b");
    int32_t c = Make(kFixedPhase, 0, "c");
    tm->Dispose();
    Frames(2);
    EXPECT_EQ(Fired(), "");
    EXPECT_EQ(tm->GetSaveTimer(a), nullptr);
    EXPECT_EQ(tm->GetSaveTimer(c), nullptr);
    // Handles 1 to 3 were given out before Dispose. Starting again at 1 would let an old handle
    // refer to a new timer.
    EXPECT_EQ(Make(kUpdate, 0, "d"), 4) << "the counter goes on";
}

TEST_F(TimersTest, DisposeFromACallbackEndsThePass) {
    MakeWith(kUpdate, 0, [&](float) {
        journal.push_back("a");
        tm->Dispose();
    });
    // The handle returned above was not kept, but a new manager's first handle is 1.
    tm->OnStartTimer(1);
    Started(kUpdate, 0, "b");
    Frames(2);
    // b stood behind the disposing timer in the same pass and must not fire there. The second
    // frame shows that neither timer comes back.
    EXPECT_EQ(Fired(), "a");
}

}  // namespace
}  // namespace rk::test
