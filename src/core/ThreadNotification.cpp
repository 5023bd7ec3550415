#include "core/ThreadNotification.h"

#include <concurrentqueue/concurrentqueue.h>

#include <array>

// Under ThreadSanitizer this file is built without instrumentation (see CMakeLists.txt): the queue
// orders its slots with standalone fences, which the sanitizer does not model and would report
// as races. The hand-off itself is declared instead: each producer releases a sync point before
// it queues, and the drain acquires it after taking records, so what a producer wrote before
// queueing is ordered before the callback runs, and everything else stays checked.
#ifdef RK_TSAN_ANNOTATE
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
namespace {
char g_handOff;
}
#define RK_HANDOFF_RELEASE() __tsan_release(&g_handOff)
#define RK_HANDOFF_ACQUIRE() __tsan_acquire(&g_handOff)
#else
#define RK_HANDOFF_RELEASE() ((void)0)
#define RK_HANDOFF_ACQUIRE() ((void)0)
#endif

namespace rk {

namespace {

using Queue = moodycamel::ConcurrentQueue<ThreadNotification::FrameInfo>;

// Never destroyed: other threads may still queue while the process exits.
Queue& FrameInfoList() {
    static Queue* queue = new Queue(1024);
    return *queue;
}

// Records taken off the queue and not yet run (left over only by a failed callback). Kept with
// the queue, not the component, so a later component finds them.
constexpr size_t kBatch = 256;
struct Taken {
    std::array<ThreadNotification::FrameInfo, kBatch> records;
    size_t pos = 0;
    size_t end = 0;
    moodycamel::ConsumerToken consumer{FrameInfoList()};
};
Taken& TakenRecords() {
    static Taken* taken = new Taken();
    return *taken;
}

}  // namespace

void ThreadNotification::Awake() {
    instance = this;
}

void ThreadNotification::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void ThreadNotification::Update() {
    Drain();
}

int64_t ThreadNotification::NextIndex() {
    // Each thread takes numbers in blocks: one shared counter bumped by every producer on every
    // call would be the slowest part of queueing. Numbers stay unique and rise per thread.
    thread_local int64_t next = 0;
    thread_local int64_t end = 0;
    if (next == end) {
        next = countIndex.fetch_add(kIndexBlock, std::memory_order_relaxed) + 1;
        end = next + kIndexBlock;
    }
    return next++;
}

void ThreadNotification::WaitForMainFrame(script::OnCallBack callBack) {
    if (!callBack) return;
    Queue& queue = FrameInfoList();
    // A producer of its own per thread: cheaper than the queue's per-call producer lookup.
    thread_local moodycamel::ProducerToken token(queue);
    FrameInfo info;
    info.callBack = std::move(callBack);
    info.index = NextIndex();
    info.frame = countFrame.load(std::memory_order_relaxed);
    RK_HANDOFF_RELEASE();
    queue.enqueue(token, std::move(info));
}

void ThreadNotification::Drain() {
    countFrame.fetch_add(1, std::memory_order_relaxed);
    Queue& queue = FrameInfoList();
    Taken& t = TakenRecords();
    for (;;) {
        if (t.pos == t.end) {
            t.pos = 0;
            t.end = queue.try_dequeue_bulk(t.consumer, t.records.begin(), kBatch);
            if (t.end == 0) return;
            RK_HANDOFF_ACQUIRE();
        }
        // Past this record before the call: if the callback throws, it is done and the rest wait.
        FrameInfo& record = t.records[t.pos++];
        try {
            record.callBack();
        } catch (...) {
            record.callBack.Reset();
            throw;
        }
        record.callBack.Reset();
    }
}

}  // namespace rk
