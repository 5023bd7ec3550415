#pragma once
// Stepped routines: C++20 coroutines returning Routine, started on a component with
// Component::StartRoutine (the first step runs inside that call) and resumed by the engine's
// RoutineScheduler at fixed points of the frame:
//   co_await WaitForNextFrame{}   step 5 of the next frame
//   co_await WaitForSeconds{s}    step 5 of the first later frame whose scaled time >= start + s
//   co_await WaitForEndOfFrame{}  step 10 of this frame (of the next one if begun in step 10)
//   co_await asyncOp              (std::shared_ptr<AsyncOperation or subclass>) not suspended if
//                                 already done, else step 5 of the first frame that sees it done
//   co_await OtherRoutine()       runs the nested routine to its end, then continues
// A routine ends when its body returns, when it throws (logged at error level), when stopped,
// when its component is destroyed or its object deactivated. Disabling a component does not stop
// its routines. Coroutine frames are allocated once at creation; resuming never allocates.
// Main thread only; a routine must be started through the scheduler before its first wait.
#include <atomic>
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

// clang 14 cannot emit the function-type check's prologue for a static coroutine split into
// parts ("Cannot represent a difference across sections"); such coroutines go without it.
#if defined(__clang__)
#define RK_COROUTINE_NO_FUNCTION_CHECK __attribute__((no_sanitize("function")))
#else
#define RK_COROUTINE_NO_FUNCTION_CHECK
#endif

namespace rk::engine {

class Component;

// An operation a routine can wait for. Subclasses (HTTP requests, asset loads) call Complete()
// on the main thread once the result is ready.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    float Progress() const { return IsDone() ? 1.0f : m_progress.load(std::memory_order_relaxed); }
    void SetProgress(float p) { m_progress.store(p, std::memory_order_relaxed); }
    void Complete() { m_done.store(true, std::memory_order_release); }

private:
    std::atomic<bool> m_done{false};
    std::atomic<float> m_progress{0.0f};
};

struct WaitForNextFrame {};
struct WaitForEndOfFrame {};
struct WaitForSeconds {
    float seconds = 0.0f;
};

// Names one started routine; stale (IsRunning false) once it has ended.
struct RoutineHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;
    static constexpr uint32_t kNoSlot = 0xffffffffu;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };
    struct SchedulerAwaiter {
        enum class Kind : uint8_t { NextFrame, EndOfFrame, Seconds } kind;
        float seconds;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) const;
        void await_resume() const noexcept {}
    };
    struct AsyncAwaiter {
        std::shared_ptr<AsyncOperation> op;
        bool await_ready() const noexcept { return !op || op->IsDone(); }
        void await_suspend(Handle h);
        void await_resume() const noexcept {}
    };
    struct NestedAwaiter;

    struct promise_type {
        uint32_t slot = kNoSlot;
        Handle parent;  // set while this routine runs nested inside another
        std::exception_ptr exception;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }

        SchedulerAwaiter await_transform(WaitForNextFrame) {
            return {SchedulerAwaiter::Kind::NextFrame, 0.0f};
        }
        SchedulerAwaiter await_transform(WaitForEndOfFrame) {
            return {SchedulerAwaiter::Kind::EndOfFrame, 0.0f};
        }
        SchedulerAwaiter await_transform(WaitForSeconds w) {
            return {SchedulerAwaiter::Kind::Seconds, w.seconds};
        }
        template <class T>
        requires std::derived_from<T, AsyncOperation> AsyncAwaiter
        await_transform(std::shared_ptr<T> op) {
            return {std::move(op)};
        }
        NestedAwaiter await_transform(Routine&& nested);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : m_handle(o.m_handle) { o.m_handle = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(m_handle); }
    // Hands the coroutine frame to the caller (the scheduler).
    Handle Release() {
        Handle h = m_handle;
        m_handle = {};
        return h;
    }

private:
    explicit Routine(Handle h) : m_handle(h) {}
    Handle m_handle;
};

struct Routine::NestedAwaiter {
    Routine nested;
    bool await_ready() const noexcept { return !nested.m_handle || nested.m_handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent);
    void await_resume() const;
};

inline Routine::NestedAwaiter Routine::promise_type::await_transform(Routine&& nested) {
    return {std::move(nested)};
}

// Owns every running routine's frame and the waiting lists. One per Engine.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    static RoutineScheduler* Current();

    // owner may be null (an engine-level routine). Runs the first step before returning.
    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(Component* owner);
    void StopEverything();
    bool IsRunning(RoutineHandle handle) const;
    // The component that started it; null for a stale handle or an engine-level routine.
    Component* Owner(RoutineHandle handle) const;
    size_t RunningCount() const { return m_running; }

    // Engine side.
    void SetNow(int64_t frame, double time) {
        m_frame = frame;
        m_time = time;
    }
    void ResumeWaiting();     // step 5
    void ResumeEndOfFrame();  // step 10

    // Awaiter side.
    void WaitNextFrame(uint32_t slot);
    void WaitEndOfFrame(uint32_t slot);
    void WaitSeconds(uint32_t slot, float seconds);
    void WaitAsync(uint32_t slot, std::shared_ptr<AsyncOperation> op);
    void SetInnermost(uint32_t slot, Routine::Handle h);

private:
    enum class Wait : uint8_t { None, NextFrame, EndOfFrame, Seconds, Async };
    struct Slot {
        Routine::Handle root;
        Routine::Handle innermost;  // the frame to resume (differs from root while nested)
        Component* owner = nullptr;
        uint32_t ownerPos = 0;
        uint32_t generation = 1;
        Wait wait = Wait::None;
        bool live = false;
        bool running = false;
        bool stopRequested = false;
        int64_t waitFrame = 0;
        double until = 0.0;
        std::shared_ptr<AsyncOperation> op;
    };
    struct Entry {
        uint32_t index;
        uint32_t generation;
    };
    // Each list drains through its own scratch vector, so the two swap buffers and keep their
    // capacity; a shared scratch would pass small buffers from list to list and reallocate.
    struct WaitList {
        std::vector<Entry> waiting;
        std::vector<Entry> draining;
    };

    Entry Register(uint32_t slot, Wait wait);
    bool Waiting(const Entry& e, Wait wait) const;
    void Resume(uint32_t slot);
    void Free(uint32_t slot);
    void DetachOwner(uint32_t slot);
    template <class Ready>
    void Drain(WaitList& list, Wait wait, Ready ready);

    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_freeSlots;
    WaitList m_nextFrame;
    WaitList m_endOfFrame;
    WaitList m_timed;
    WaitList m_async;
    size_t m_running = 0;
    int64_t m_frame = 0;
    double m_time = 0.0;
};

}  // namespace rk::engine
