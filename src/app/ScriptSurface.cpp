#include "app/ScriptSurface.h"

#include "app/PrefsHelper.h"
#include "script/EngineSurface.h"

namespace rk {

script::Registry& ScriptRegistry() {
    static script::Registry& reg = []() -> script::Registry& {
        script::Registry& r = script::Registry::Global();
        script::RegisterEngineSurface(r);
        RegisterPaths(r);
        RegisterLuaHelper(r);
        RegisterCommonUtils(r);
        // Framework components without script members, known by type name all the same.
        RegisterPrefsHelperType();
        return r;
    }();
    return reg;
}

}  // namespace rk
