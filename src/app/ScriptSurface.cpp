#include "app/ScriptSurface.h"

#include "script/EngineSurface.h"

namespace rk {

script::Registry& ScriptRegistry() {
    static script::Registry& reg = []() -> script::Registry& {
        script::Registry& r = script::Registry::Global();
        script::RegisterEngineSurface(r);
        RegisterPaths(r);
        RegisterLuaHelper(r);
        RegisterMathUtil(r);
        return r;
    }();
    return reg;
}

}  // namespace rk
