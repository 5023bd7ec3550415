// Script surface of the stepped-routine host.
#include "core/CoroutineHelper.h"
#include "script/ManagerClass.h"

namespace rk {

void RegisterCoroutineHelper(script::Registry& reg) {
    using C = CoroutineHelper;
    // Each entry hands the member function over directly, without a wrapper. The names in braces
    // follow the order of the C++ parameters, so a change to a signature in CoroutineHelper has to
    // be repeated here.
    ManagerClass<C>(reg, "CoroutineHelper")
        .Method("StartWaitForSecond", &C::StartWaitForSecond, {"callBack", "second"})
        .Method("StartWaitForNextFrame", &C::StartWaitForNextFrame, {"callBack"})
        .Method("StartWaitForFrame", &C::StartWaitForFrame, {"callBack", "count"})
        .Method("WaitForEndOfFrame", &C::WaitForEndOfFrame, {"callBack"})
        .Method("StopCoroutine", &C::StopCoroutine, {"key"})
        .Method("Clear", &C::Clear)
        .Method("OnStopAllCoroutines", &C::OnStopAllCoroutines);
}

}  // namespace rk
