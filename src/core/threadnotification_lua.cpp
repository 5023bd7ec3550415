// Script surface of the main-thread notification queue.
#include "app/ScriptSurface.h"
#include "core/ThreadNotification.h"
#include "engine/ComponentRegistry.h"

namespace rk {

void RegisterThreadNotification(script::Registry& reg) {
    using N = ThreadNotification;
    engine::RegisterComponentType<N>("ThreadNotification");
    reg.Class<N>("ThreadNotification", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return N::Instance(); })
        .Method("WaitForMainFrame",
                [](N&, script::OnCallBack callBack) { N::WaitForMainFrame(std::move(callBack)); },
                {"callBack"});
}

}  // namespace rk
