// The stepped-routine host: delayed calls, keys, cancellation.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/CoroutineHelper.h"
#include "scheduling_fixture.h"

namespace rk::test {
namespace {

class CoroutineHelperTest : public SchedulingTest {
protected:
    // Runs after the base fixture is built, since root is a member of the base.
    CoroutineHelper* ch = root->AddComponent<CoroutineHelper>();

    script::OnCallBack Note(std::string tag) {
        // The frame number is read when the callback runs, not when Note is called, so next@2
        // means it ran in frame 2.
        return [this, tag] { journal.push_back(tag + "@" + std::to_string(FrameCount())); };
    }
};

TEST_F(CoroutineHelperTest, EachWaitCallsBackAtItsPoint) {
    EXPECT_EQ(CoroutineHelper::Instance(), ch);
    Frames(1);
    EXPECT_EQ(ch->StartWaitForNextFrame(Note("next")), 1) << "keys start at 1";
    EXPECT_EQ(ch->StartWaitForFrame(Note("one"), 1), 2);
    ch->StartWaitForFrame(Note("three"), 3);
    ch->StartWaitForSecond(Note("sec"), 0.25f);  // four frames of 1/16 s
    ch->WaitForEndOfFrame(Note("end"));
    EXPECT_EQ(journal, std::vector<std::string>{}) << "nothing runs during the start calls";
    Frames(5);
    // Started between frames, the end-of-frame wait ends the next frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"next@2", "one@2", "end@2", "three@4", "sec@5"}));
    EXPECT_EQ(ch->PendingCallbacks(), 0u);
    EXPECT_EQ(ch->RecordedRoutines(), 0u);
}

TEST_F(CoroutineHelperTest, EndOfFrameFromInsideAFrameEndsThatFrame) {
    ch->StartWaitForNextFrame([&] {
        journal.push_back("next@" + std::to_string(FrameCount()));
        ch->WaitForEndOfFrame(Note("end"));
    });
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"next@1", "end@1"}));
}

TEST_F(CoroutineHelperTest, ZeroOrNegativeFrameCountCallsBackDuringTheStartCall) {
    for (int count : {0, -3}) {
        journal.clear();
        // The callback has already run when the key comes back, so it has no way to use its own
        // key.
        int32_t key = ch->StartWaitForFrame(Note("now"), count);
        EXPECT_EQ(journal.size(), 1u);
        EXPECT_EQ(ch->PendingCallbacks(), 0u);
        EXPECT_EQ(ch->RecordedRoutines(), 1u) << "the finished routine stays recorded";
        ch->StopCoroutine(key);
        EXPECT_EQ(ch->RecordedRoutines(), 0u);
    }
}

TEST_F(CoroutineHelperTest, StopCoroutineCancelsOneKey) {
    int32_t a = ch->StartWaitForFrame(Note("a"), 2);
    ch->StartWaitForFrame(Note("b"), 2);
    ch->StopCoroutine(a);
    ch->StopCoroutine(a);    // again: nothing
    ch->StopCoroutine(999);  // never existed: nothing
    Frames(3);
    EXPECT_EQ(journal, std::vector<std::string>{"b@2"});
}

TEST_F(CoroutineHelperTest, ClearCancelsEverythingAndLaterKeysRunNormally) {
    ch->StartWaitForNextFrame(Note("a"));
    ch->StartWaitForSecond(Note("b"), 0.1f);
    ch->Clear();
    int32_t c = ch->StartWaitForNextFrame(Note("c"));
    // Keys 1 and 2 went to the two cancelled waits.
    EXPECT_EQ(c, 3) << "keys are not reused";
    Frames(3);
    EXPECT_EQ(journal, std::vector<std::string>{"c@1"});
}

TEST_F(CoroutineHelperTest, StopAllStopsRoutinesButKeepsTheKeys) {
    int32_t a = ch->StartWaitForNextFrame(Note("a"));
    // Another unit's routine on the same host stops too.
    bool otherFinished = false;
    // A coroutine lambda reads its captures through the closure object, so the closure is kept in
    // a named local that lives longer than the routine's use of it.
    auto other = [&]() -> engine::Routine {
        co_await engine::WaitForNextFrame{};
        otherFinished = true;
    };
    ch->StartRoutine(other());
    ch->OnStopAllCoroutines();
    Frames(2);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(otherFinished);
    // Stopping the routines leaves the bookkeeping behind: the callback will not run, yet its key
    // still counts until StopCoroutine removes it.
    EXPECT_EQ(ch->PendingCallbacks(), 1u);
    EXPECT_EQ(ch->RecordedRoutines(), 1u);
    ch->StopCoroutine(a);
    EXPECT_EQ(ch->PendingCallbacks(), 0u);
}

TEST_F(CoroutineHelperTest, ThrowingCallbackEndsItsRoutineAndKeepsTheKey) {
    int32_t key = ch->StartWaitForNextFrame([] { throw std::runtime_error("bad call"); });
    ch->StartWaitForNextFrame(Note("fine"));
    Frames(1);
    EXPECT_TRUE(log.Contains("bad call"));
    EXPECT_EQ(journal, std::vector<std::string>{"fine@1"});
    // The exception ends just this routine, since fine still runs in the same frame, but the entry
    // of the failed one stays until its key is stopped.
    EXPECT_EQ(ch->PendingCallbacks(), 1u);
    ch->StopCoroutine(key);
    EXPECT_EQ(ch->PendingCallbacks(), 0u);
}

TEST_F(CoroutineHelperTest, CallbackMayStartAndCancelKeys) {
    // Declared first and captured by reference, because its key is known only after the first wait
    // has been started. Both waits are due in frame 1, and the one started first runs first, so it
    // can still cancel the other.
    int32_t victim = 0;
    ch->StartWaitForNextFrame([&] {
        journal.push_back("first");
        ch->StopCoroutine(victim);
        ch->StartWaitForNextFrame(Note("chained"));
    });
    victim = ch->StartWaitForNextFrame(Note("victim"));
    Frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "chained@2"}));
}

}  // namespace
}  // namespace rk::test
