// Script surface of the stepped-routine host.
#include "app/ScriptSurface.h"
#include "core/CoroutineHelper.h"
#include "engine/ComponentRegistry.h"

namespace rk {

void RegisterCoroutineHelper(script::Registry& reg) {
    using C = CoroutineHelper;
    engine::RegisterComponentType<C>("CoroutineHelper");
    reg.Class<C>("CoroutineHelper", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .StaticProperty("Instance", [] { return C::Instance(); })
        .Method("StartWaitForSecond", &C::StartWaitForSecond, {"callBack", "second"})
        .Method("StartWaitForNextFrame", &C::StartWaitForNextFrame, {"callBack"})
        .Method("StartWaitForFrame", &C::StartWaitForFrame, {"callBack", "count"})
        .Method("WaitForEndOfFrame", &C::WaitForEndOfFrame, {"callBack"})
        .Method("StopCoroutine", &C::StopCoroutine, {"key"})
        .Method("Clear", &C::Clear)
        .Method("OnStopAllCoroutines", &C::OnStopAllCoroutines);
}

}  // namespace rk
