#include "core/ThreadNotification.h"

#include <concurrentqueue/concurrentqueue.h>

namespace rk {

namespace {

using Queue = moodycamel::ConcurrentQueue<ThreadNotification::FrameInfo>;

// Never destroyed: other threads may still queue while the process exits.
Queue& FrameInfoList() {
    static Queue* queue = new Queue(1024);
    return *queue;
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
    for (;;) {
        if (m_batchPos == m_batchEnd) {
            m_batchPos = 0;
            m_batchEnd = queue.try_dequeue_bulk(m_batch.begin(), kBatch);
            if (m_batchEnd == 0) return;
        }
        // Moved out first: if the callback throws, this record is done and the rest wait.
        script::OnCallBack cb = std::move(m_batch[m_batchPos].callBack);
        m_batch[m_batchPos].callBack.Reset();
        ++m_batchPos;
        cb();
    }
}

}  // namespace rk
