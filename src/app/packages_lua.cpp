// Script surface of the package manager (one long-lived instance, borrowed by scripts).
#include "app/KVPackageManagerEX.h"
#include "app/ScriptSurface.h"

namespace rk {

void RegisterPackages(script::Registry& reg) {
    using K = KVPackageManagerEX;
    // The static fields are bound by address, so they refer to the class's own variables, while
    // bundleOffSize is handed over as a constant value. The names in braces follow the parameter
    // order of the bound method and must change with it.
    reg.Class<K>("KVPackageManagerEX", script::ObjectKind::Plain)
        .StaticProperty("Instance", [] { return &K::Instance(); })
        .StaticField("KEY", &K::KEY)
        .StaticField("KEY2", &K::KEY2)
        .StaticField("ZipPassword", &K::ZipPassword)
        .Constant("bundleOffSize", K::bundleOffSize)
        .Method("UnPackByteData", &K::UnPackByteData,
                {"path", "sign", "dataDirectoryPath", "AssetBundleKey", "InfoKey"})
        .Method("LoadLuaData", &K::LoadLuaData, {"path"})
        .Method("GetPBData", &K::GetPBData, {"path", "isSA"});
}

}  // namespace rk
