/*
 * Runs coroutines step by step, each started one holding a numbered slot. Start runs the first
 * step at once; a co_await on a wait then files the slot in a wait list, and ResumeWaiting or
 * ResumeEndOfFrame resumes it when it is due. Awaiters find the scheduler through g_scheduler, so
 * it must outlive the routines it runs. A nested routine shares its parent's slot, where
 * `innermost` is the frame to resume and `root` the one to destroy. Free raises the slot's
 * generation, which makes old handles and wait entries stop matching.
 */
#include "engine/Routine.h"

#include <cassert>
#include <string>

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/TracedError.h"

namespace rk::engine {

namespace {
RoutineScheduler* g_scheduler = nullptr;

// Rethrown so that LogCurrentException is called with the exception active.
void ReportRoutineException(const Component* owner, std::exception_ptr e) {
    std::string where = owner ? std::string(owner->TypeName()) : std::string("engine");
    try {
        std::rethrow_exception(e);
    } catch (...) {
        LogCurrentException("Exception in routine of " + where);
    }
}
}  // namespace

// --- Routine --------------------------------------------------------------------------------

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (m_handle) m_handle.destroy();
        m_handle = o.m_handle;
        // Emptying the source leaves one owner, so the frame is destroyed once.
        o.m_handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (m_handle) m_handle.destroy();
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.parent) {
        // Back to the routine that awaited this one; it owns this frame and destroys it.
        if (g_scheduler && p.slot != kNoSlot) g_scheduler->SetInnermost(p.slot, p.parent);
        return p.parent;
    }
    // A routine without a parent gives control back to Resume, which finds root.done() and frees
    // the slot.
    return std::noop_coroutine();
}

void Routine::SchedulerAwaiter::await_suspend(Handle h) const {
    uint32_t slot = h.promise().slot;
    assert(g_scheduler && slot != kNoSlot && "routine awaited before it was started");
    switch (kind) {
        case Kind::NextFrame:
            g_scheduler->WaitNextFrame(slot);
            break;
        case Kind::EndOfFrame:
            g_scheduler->WaitEndOfFrame(slot);
            break;
        case Kind::Seconds:
            g_scheduler->WaitSeconds(slot, seconds);
            break;
    }
}

void Routine::AsyncAwaiter::await_suspend(Handle h) {
    assert(g_scheduler && h.promise().slot != kNoSlot);
    // The slot keeps the operation alive until the wait is over.
    g_scheduler->WaitAsync(h.promise().slot, std::move(op));
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) {
    promise_type& child = nested.m_handle.promise();
    child.parent = parent;
    // The child takes over the slot, so its own waits are filed under the routine that was
    // started.
    child.slot = parent.promise().slot;
    // Without this, the next Resume would continue the parent while the child is still waiting.
    if (g_scheduler && child.slot != kNoSlot)
        g_scheduler->SetInnermost(child.slot, nested.m_handle);
    return nested.m_handle;
}

void Routine::NestedAwaiter::await_resume() const {
    // Raises the child's exception at the parent's co_await, where the parent can catch it.
    if (nested.m_handle && nested.m_handle.promise().exception) {
        std::rethrow_exception(nested.m_handle.promise().exception);
    }
}

// --- RoutineScheduler -----------------------------------------------------------------------

RoutineScheduler::RoutineScheduler() {
    g_scheduler = this;
}

RoutineScheduler::~RoutineScheduler() {
    StopEverything();
    // Leaves the pointer alone when a newer scheduler has taken over.
    if (g_scheduler == this) g_scheduler = nullptr;
}

RoutineScheduler* RoutineScheduler::Current() {
    return g_scheduler;
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    if (!routine.Valid()) return {};
    uint32_t index;
    if (!m_freeSlots.empty()) {
        index = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& s = m_slots[index];
    // From here the slot owns the frame, and Free destroys it.
    s.root = s.innermost = routine.Release();
    s.root.promise().slot = index;
    s.live = true;
    s.owner = owner;
    s.wait = Wait::None;
    if (owner) {
        // Remembers the place in the owner's list, so DetachOwner needs no search.
        s.ownerPos = static_cast<uint32_t>(owner->m_routines.size());
        owner->m_routines.push_back(index);
    }
    ++m_running;
    // Made before the first step, which may already finish the routine and free the slot, or grow
    // m_slots and leave `s` dangling.
    RoutineHandle handle{index, s.generation};
    Resume(index);
    return handle;
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    if (h.index >= m_slots.size()) return false;
    const Slot& s = m_slots[h.index];
    return s.live && !s.stopRequested && s.generation == h.generation;
}

Component* RoutineScheduler::Owner(RoutineHandle h) const {
    return IsRunning(h) ? m_slots[h.index].owner : nullptr;
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!IsRunning(h)) return;
    Slot& s = m_slots[h.index];
    if (s.running) {
        // Stopped from inside its own step: the frame cannot be destroyed under itself, so it
        // goes when the step returns.
        s.stopRequested = true;
        DetachOwner(h.index);
        return;
    }
    Free(h.index);
}

void RoutineScheduler::StopAll(Component* owner) {
    if (!owner) return;
    while (!owner->m_routines.empty()) {
        uint32_t index = owner->m_routines.back();
        Stop({index, m_slots[index].generation});
        // A running routine was only detached; make sure the loop moves on either way.
        if (!owner->m_routines.empty() && owner->m_routines.back() == index) DetachOwner(index);
    }
}

void RoutineScheduler::StopEverything() {
    for (uint32_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].live) Stop({i, m_slots[i].generation});
    }
}

// Removes by moving the last element into the gap. From [4, 7, 9], detaching slot 4 at position 0
// gives [9, 7], and slot 9's ownerPos becomes 0. A second call does nothing, as the owner is null
// by then.
void RoutineScheduler::DetachOwner(uint32_t index) {
    Slot& s = m_slots[index];
    if (!s.owner) return;
    auto& list = s.owner->m_routines;
    uint32_t last = list.back();
    list[s.ownerPos] = last;
    m_slots[last].ownerPos = s.ownerPos;
    list.pop_back();
    s.owner = nullptr;
}

void RoutineScheduler::Free(uint32_t index) {
    DetachOwner(index);
    Slot& s = m_slots[index];
    Routine::Handle root = s.root;
    s.root = s.innermost = {};
    s.live = false;
    s.running = false;
    s.stopRequested = false;
    s.wait = Wait::None;
    s.op.reset();
    // Skips 0 when the counter wraps.
    if (++s.generation == 0) s.generation = 1;
    m_freeSlots.push_back(index);
    --m_running;
    // Last: destroying the frame runs destructors of its locals, which may call back in here.
    if (root) root.destroy();
}

void RoutineScheduler::Resume(uint32_t index) {
    Routine::Handle h;
    {
        Slot& s = m_slots[index];
        s.wait = Wait::None;
        s.running = true;
        // Copied out, because the reference to the slot may dangle once the step runs.
        h = s.innermost;
    }
    h.resume();                // promise_type catches everything, so nothing escapes here
    Slot& s = m_slots[index];  // re-read: the step may have started routines and grown m_slots
    s.running = false;
    // Asks the root, not `h`: a nested routine that ends has already passed control on to its
    // parent within this step.
    if (s.root.done()) {
        // Reported before Free, since the exception is held in the frame that Free destroys.
        if (s.root.promise().exception) ReportRoutineException(s.owner, s.root.promise().exception);
        Free(index);
    } else if (s.stopRequested) {
        Free(index);
    }
}

RoutineScheduler::Entry RoutineScheduler::Register(uint32_t index, Wait wait) {
    Slot& s = m_slots[index];
    s.wait = wait;
    s.waitFrame = m_frame;
    return {index, s.generation};
}

// An entry counts only while its slot is live, of the same generation and still in that kind of
// wait. Stopping a routine therefore needs no search through the wait lists.
bool RoutineScheduler::Waiting(const Entry& e, Wait wait) const {
    const Slot& s = m_slots[e.index];
    return s.live && !s.stopRequested && s.generation == e.generation && s.wait == wait;
}

void RoutineScheduler::WaitNextFrame(uint32_t index) {
    m_nextFrame.waiting.push_back(Register(index, Wait::NextFrame));
}

void RoutineScheduler::WaitEndOfFrame(uint32_t index) {
    m_endOfFrame.waiting.push_back(Register(index, Wait::EndOfFrame));
}

void RoutineScheduler::WaitSeconds(uint32_t index, float seconds) {
    m_timed.waiting.push_back(Register(index, Wait::Seconds));
    // At time 10.0 a wait of 0.5 is due at 10.5.
    m_slots[index].until = m_time + static_cast<double>(seconds);
}

void RoutineScheduler::WaitAsync(uint32_t index, std::shared_ptr<AsyncOperation> op) {
    m_async.waiting.push_back(Register(index, Wait::Async));
    m_slots[index].op = std::move(op);
}

void RoutineScheduler::SetInnermost(uint32_t index, Routine::Handle h) {
    if (index < m_slots.size()) m_slots[index].innermost = h;
}

template <class Ready>
void RoutineScheduler::Drain(WaitList& list, Wait wait, Ready ready) {
    // Swapped out so routines that wait again land in the emptied list for a later pass.
    list.draining.swap(list.waiting);
    // Resume may add to list.waiting but not to the list walked here, so the iteration stays
    // valid.
    for (const Entry& e : list.draining) {
        if (!Waiting(e, wait)) continue;  // stopped, or the slot was reused
        if (ready(m_slots[e.index])) {
            Resume(e.index);
        } else {
            list.waiting.push_back(e);
        }
    }
    list.draining.clear();
}

void RoutineScheduler::ResumeWaiting() {
    // A wait begun in this frame ends in a later one, so WaitForSeconds{0} in a loop cannot spin.
    int64_t frame = m_frame;
    double time = m_time;
    // A wait registered in frame 7 is passed over while m_frame is 7 and resumed in frame 8.
    Drain(m_nextFrame, Wait::NextFrame, [frame](const Slot& s) { return s.waitFrame < frame; });
    Drain(m_timed, Wait::Seconds,
          [frame, time](const Slot& s) { return s.waitFrame < frame && time >= s.until; });
    // There is no frame test here: a routine resumed by a Drain above that awaits a finished
    // operation goes on within the same call. A null operation counts as done.
    Drain(m_async, Wait::Async, [](const Slot& s) { return !s.op || s.op->IsDone(); });
}

void RoutineScheduler::ResumeEndOfFrame() {
    // Waits begun earlier in the same frame end here; one begun during this pass stays for the
    // next call.
    Drain(m_endOfFrame, Wait::EndOfFrame, [](const Slot&) { return true; });
}

}  // namespace rk::engine
