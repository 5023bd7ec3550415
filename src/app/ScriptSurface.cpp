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
        RegisterStartup(r);
        RegisterPackages(r);
        RegisterSdkManager(r);
        RegisterAES(r);
        RegisterTimers(r);
        RegisterAsyncTasks(r);
        RegisterThreadNotification(r);
        RegisterCoroutineHelper(r);
        RegisterCommonUtils(r);
        // Framework components without script members, known by type name all the same.
        RegisterPrefsHelperType();
        RegisterFileManager(r);
        RegisterFileUtils(r);
        RegisterMathUtil(r);
        RegisterWebSocketHelper(r);
        return r;
    }();
    return reg;
}

}  // namespace rk
