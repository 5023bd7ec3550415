// Script surface of the atlas-backed images: UIDynamicRawImage's operations and shape fields
// (shape fields mark the mesh for rebuilding), and the other three by type name.
#include "assets/DynamicAtlas.h"
#include "engine/ComponentRegistry.h"
#include "script/CallbackLua.h"
#include "script/Registry.h"
#include "ui/AtlasBackedImages.h"

namespace rk {

// Registers four image components twice over: by name with the engine's component registry, then
// as handle classes with the script registry. UIDynamicRawImage alone gets members of its own
// here; the other three add nothing beyond naming their engine base. Its shape fields all pass
// through one local helper, while mGroup is bound as a plain field and currentPath, width and
// height go through accessors.
void RegisterAtlasImages(script::Registry& reg) {
    engine::RegisterComponentType<UIDynamicRawImage>("UIDynamicRawImage");
    engine::RegisterComponentType<UIDynamicImage>("UIDynamicImage");
    engine::RegisterComponentType<UIPackingRawImage>("UIPackingRawImage");
    engine::RegisterComponentType<UIPackingImage>("UIPackingImage");

    using D = UIDynamicRawImage;
    auto cls = reg.Class<D>("UIDynamicRawImage", script::ObjectKind::Handle);
    cls.Base<engine::RawImage>()
        .Method("SetGroup", &D::SetGroup, {"group"})
        .Method("GetGroup", &D::GetGroup)
        .Method("OnSetTexture", &D::OnSetTexture, {"path", "tex", "callBack"})
        .Method("OnDispose", &D::OnDispose)
        .Method("SetOffset", &D::SetOffset,
                {"_leftTopOffect", "_leftBottomOffect", "_rightTopOffect", "_rightBottomOffect"})
        .Field("mGroup", &D::mGroup);
    // Takes a pointer to a member of whatever type, so the setter's parameter type is worked out
    // from it: declval<D>().*member yields a reference, and remove_cvref_t strips that so v
    // arrives by value. The pointer is captured by value because the accessors are called after
    // this helper has returned.
    const auto meshField = [&cls](const std::string& name, auto member) {
        cls.Property(
            name, [member](const D& self) { return self.*member; },
            [member](D& self, std::remove_cvref_t<decltype(std::declval<D>().*member)> v) {
                self.*member = v;
                // Runs on each write, even when the new value equals the old one; there is no
                // comparison first.
                self.SetVerticesDirty();
            });
    };
    meshField("cutOutType", &D::cutOutType);
    meshField("allCornerRadius", &D::allCornerRadius);
    meshField("cornerSegments", &D::cornerSegments);
    meshField("sidesNumber", &D::sidesNumber);
    meshField("rotationOffset", &D::rotationOffset);
    meshField("leftTopOffect", &D::leftTopOffect);
    meshField("leftBottomOffect", &D::leftBottomOffect);
    meshField("rightTopOffect", &D::rightTopOffect);
    meshField("rightBottomOffect", &D::rightBottomOffect);
    // A script's write to currentPath runs SetCurrentPath; width and height are given no setter.
    cls.Property("currentPath", &D::currentPath, &D::SetCurrentPath)
        .Property("width", &D::width)
        .Property("height", &D::height);

    reg.Class<UIDynamicImage>("UIDynamicImage", script::ObjectKind::Handle).Base<engine::Image>();
    reg.Class<UIPackingRawImage>("UIPackingRawImage", script::ObjectKind::Handle)
        .Base<engine::RawImage>();
    reg.Class<UIPackingImage>("UIPackingImage", script::ObjectKind::Handle).Base<engine::Image>();
}

}  // namespace rk
