#include "core/ThreadNotification.h"

#include <concurrentqueue/concurrentqueue.h>

#include <array>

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
constexpr size_t kBatch = 64;
struct Taken {
    std::array<ThreadNotification::FrameInfo, kBatch> records;
    size_t pos = 0;
    size_t end = 0;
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

void ThreadNotification::WaitForMainFrame(script::OnCallBack callBack) {
    if (!callBack) return;
    FrameInfo info;
    info.callBack = std::move(callBack);
    info.index = countIndex.fetch_add(1, std::memory_order_relaxed) + 1;
    info.frame = countFrame.load(std::memory_order_relaxed);
    FrameInfoList().enqueue(std::move(info));
}

void ThreadNotification::Drain() {
    countFrame.fetch_add(1, std::memory_order_relaxed);
    Queue& queue = FrameInfoList();
    Taken& t = TakenRecords();
    for (;;) {
        if (t.pos == t.end) {
            t.pos = 0;
            t.end = queue.try_dequeue_bulk(t.records.begin(), kBatch);
            if (t.end == 0) return;
        }
        // Moved out first: if the callback throws, this record is done and the rest wait.
        FrameInfo& record = t.records[t.pos++];
        script::OnCallBack cb = std::move(record.callBack);
        record.callBack.Reset();
        cb();
    }
}

}  // namespace rk
