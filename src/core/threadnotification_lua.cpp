// Script surface of the main-thread notification queue.
#include "core/ThreadNotification.h"
#include "script/ManagerClass.h"

namespace rk {

void RegisterThreadNotification(script::Registry& reg) {
    using N = ThreadNotification;
    ManagerClass<N>(reg, "ThreadNotification")
        .Method("WaitForMainFrame",
                [](N&, script::OnCallBack callBack) { N::WaitForMainFrame(std::move(callBack)); },
                {"callBack"});
}

}  // namespace rk
