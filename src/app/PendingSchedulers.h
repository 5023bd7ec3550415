/*
 * The macro generates components that hold nothing but a pointer to their own live instance, set
 * in Awake and cleared in OnDestroy, so Instance() is null outside that span. AsyncTaskManager is
 * no component, and its Setup does nothing.
 */
#pragma once
// Stand-ins for the scheduling managers until they land; removed then.
#include "engine/Component.h"

namespace rk {

// OnDestroy clears the pointer only if it still names the dying object; otherwise destroying an
// older duplicate would wipe out the newer one's registration.
#define RK_PENDING_MANAGER(Name)                            \
    class Name : public engine::Component {                 \
    public:                                                 \
        RK_COMPONENT_NOCOPY(Name)                           \
        static Name* Instance() { return ms_Instance; }     \
                                                            \
    protected:                                              \
        void Awake() override { ms_Instance = this; }       \
        void OnDestroy() override {                         \
            if (ms_Instance == this) ms_Instance = nullptr; \
        }                                                   \
                                                            \
    private:                                                \
        static inline Name* ms_Instance = nullptr;          \
    };
RK_PENDING_MANAGER(CoroutineHelper)
RK_PENDING_MANAGER(TimerManager)
RK_PENDING_MANAGER(ThreadNotification)
#undef RK_PENDING_MANAGER

class AsyncTaskManager {
public:
    static void Setup() {}
};

}  // namespace rk
