#pragma once
// The main-thread notification queue: any thread queues a callback with WaitForMainFrame, and the
// ThreadNotification component runs every queued callback on the main thread once per frame (its
// Update), including callbacks queued while it drains. The queue is a lock-free multi-producer
// FIFO (first in, first out per producing thread); its records are kept in the queue's reusable
// blocks, so queueing in steady state allocates nothing beyond what the callback itself needs.
// The queue exists before and without the component; callbacks wait until one drains it.
#include <atomic>
#include <cstdint>

#include "engine/Component.h"
#include "script/Callback.h"

namespace rk {

class ThreadNotification : public engine::Component {
    RK_COMPONENT_NOCOPY(ThreadNotification)

    struct FrameInfo {
        script::OnCallBack callBack;
        int64_t index = 0;  // sequence number given at queueing, from 1: unique, rising per thread
        int64_t frame = 0;  // drain passes run before it was queued
    };

    static ThreadNotification* Instance() { return instance; }

    // Any thread. An empty callback is ignored.
    static void WaitForMainFrame(script::OnCallBack callBack);

    // Numbers handed out so far (in blocks per thread; see NextIndex).
    static int64_t CountIndex() { return countIndex.load(std::memory_order_relaxed); }
    static int64_t CountFrame() { return countFrame.load(std::memory_order_relaxed); }

    // One drain: every queued callback, in order. A callback that throws ends the drain at once
    // (the exception goes on to the frame loop, which logs it); the records still queued run
    // in the next drain, first.
    void Drain();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static constexpr int64_t kIndexBlock = 256;
    static int64_t NextIndex();

    static inline ThreadNotification* instance = nullptr;
    static inline std::atomic<int64_t> countIndex{0};
    static inline std::atomic<int64_t> countFrame{0};
};

}  // namespace rk
