// Script surface of the log forwarder.
#include "core/MessageCenter.h"
#include "script/ManagerClass.h"

namespace rk {

void RegisterMessageCenter(script::Registry& reg) {
    ManagerClass<MessageCenter>(reg, "MessageCenter")
        .Method("SetStackTraceMethonName", &MessageCenter::SetStackTraceMethonName, {"name"});
}

}  // namespace rk
