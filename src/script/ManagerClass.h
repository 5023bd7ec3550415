#pragma once
// Registration helpers that every unit's script glue shares.
#include <string>

#include "engine/ComponentRegistry.h"
#include "script/Registry.h"

namespace rk {

// A manager component's class: known to the engine by its type name, and to scripts as a handle
// class deriving from Component with its static Instance. Members follow on the returned builder.
template <class T>
script::ClassBuilder<T> ManagerClass(script::Registry& reg, const std::string& name) {
    engine::RegisterComponentType<T>(name);
    auto cls = reg.Class<T>(name, script::ObjectKind::Handle);
    cls.template Base<engine::Component>().StaticProperty("Instance", [] { return T::Instance(); });
    return cls;
}

}  // namespace rk
