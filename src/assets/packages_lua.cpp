// Script surface of the package manager (one long-lived instance, borrowed by scripts).
#include "assets/KVPackageManagerEX.h"
#include "script/ManagerClass.h"

namespace rk {

namespace {

// The key texts take their settings when the class is first used, and reading or replacing one is
// a use: otherwise a script would read an empty text, or lose its replacement when the instance
// is made later.
auto KeyText(std::string* field) {
    return [field] {
        KVPackageManagerEX::Instance();
        return *field;
    };
}
auto SetKeyText(std::string* field) {
    return [field](std::string v) {
        KVPackageManagerEX::Instance();
        *field = std::move(v);
    };
}

}  // namespace

void RegisterPackages(script::Registry& reg) {
    using K = KVPackageManagerEX;
    reg.Class<K>("KVPackageManagerEX", script::ObjectKind::Plain)
        .StaticProperty("Instance", [] { return &K::Instance(); })
        .StaticProperty("KEY", KeyText(&K::KEY), SetKeyText(&K::KEY))
        .StaticProperty("KEY2", KeyText(&K::KEY2), SetKeyText(&K::KEY2))
        .StaticProperty("ZipPassword", KeyText(&K::ZipPassword), SetKeyText(&K::ZipPassword))
        .Constant("bundleOffSize", K::bundleOffSize)
        .Method("UnPackByteData", &K::UnPackByteData,
                {"path", "sign", "dataDirectoryPath", "AssetBundleKey", "InfoKey"})
        .Method("LoadLuaData", &K::LoadLuaData, {"path"})
        .Method("GetPBData", &K::GetPBData, {"path", "isSA"});
}

}  // namespace rk
