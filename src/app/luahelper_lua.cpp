// Script helpers that the engine surface leans on.
#include "app/ScriptSurface.h"
#include "script/LuaRef.h"

namespace rk {

void RegisterLuaHelper(script::Registry& reg) {
    reg.StaticClass("LuaHelper").Static("IsNull", &script::IsNull, {"o"});
}

}  // namespace rk
