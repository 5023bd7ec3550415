// Script surface of the effect components: the hole mask, the shine, the second-UV numbering and
// the UV remapper.
#include "engine/ComponentRegistry.h"
#include "script/Registry.h"
#include "ui/UIEffects.h"
#include "ui/UIImageVariants.h"

namespace rk {

// Opens four visual effect components to scripts, first naming each for the engine and then
// building its handle class. The mask takes its hole either from a target transform or from
// explicit sizes, the shine is driven by directly bound fields, and the UV remapper combines
// properties with static helpers. Lambdas appear where an overload has to be picked, a reference
// unwrapped or an argument checked before the call.
void RegisterUiEffects(script::Registry& reg) {
    engine::RegisterComponentType<HoleMask>("HoleMask");
    engine::RegisterComponentType<ImageShineCommon>("ImageShineCommon");
    engine::RegisterComponentType<VertIndexAsUV1>("VertIndexAsUV1");
    engine::RegisterComponentType<UVRemapper>("UVRemapper");

    // The two SetHoleInfo forms share a script name and differ in argument count: two for a target
    // and a type, four for a type with radius, width and height. Note that holeType comes last in
    // the first form and first in the other. A bare member pointer would be ambiguous between the
    // overloads, hence the lambdas.
    reg.Class<HoleMask>("HoleMask", script::ObjectKind::Handle)
        .Base<engine::Graphic>()
        .Method("SetHoleInfo",
                [](HoleMask& self, engine::Transform* target, int holeType) {
                    self.SetHoleInfo(target, holeType);
                },
                {"target", "holeType"})
        .Method("SetHoleInfo",
                [](HoleMask& self, int holeType, float radius, float width, float height) {
                    self.SetHoleInfo(holeType, radius, width, height);
                },
                {"holeType", "radius", "width", "height"})
        .Method("CloseHole", &HoleMask::CloseHole)
        .Method("SetMaskColor", &HoleMask::SetMaskColor, {"color"})
        .Property(
            "target", [](const HoleMask& self) { return self.target.Get(); },
            [](HoleMask& self, engine::Transform* t) { self.target = t; })
        .Static("uiCam", [] { return HoleMask::uiCam(); });

    reg.Class<ImageShineCommon>("ImageShineCommon", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("Percent", &ImageShineCommon::Percent)
        .Field("Angel", &ImageShineCommon::Angel)
        .Field("Width", &ImageShineCommon::Width)
        .Field("ShineColor", &ImageShineCommon::ShineColor)
        .Field("m_ShareMaterial", &ImageShineCommon::m_ShareMaterial);

    // No members are added, so a script can do with this class just what its base allows.
    reg.Class<VertIndexAsUV1>("VertIndexAsUV1", script::ObjectKind::Handle)
        .Base<engine::Component>();

    // GetUICamera and RectTransformToScreenSpace are static, so scripts call them on the class
    // without having a remapper.
    reg.Class<UVRemapper>("UVRemapper", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("uiImage", &UVRemapper::uiImage, &UVRemapper::SetUiImage)
        .Property("uiCamera", &UVRemapper::uiCamera, &UVRemapper::SetUiCamera)
        .Method("RemapUV", &UVRemapper::RemapUV, {"useScreenUV"})
        .Method("TrtGetUIImage", &UVRemapper::TrtGetUIImage)
        .Static("GetUICamera", &UVRemapper::GetUICamera)
        .Static("RectTransformToScreenSpace",
                [](engine::RectTransform* transform, engine::Camera* cam, bool cutDecimals) {
                    // The C++ function takes the transform by reference and so cannot be handed
                    // nil; the check raises an exception before the pointer is dereferenced. The
                    // camera is passed on as it came, null included.
                    if (!transform)
                        throw std::invalid_argument(
                            "UVRemapper.RectTransformToScreenSpace: the transform is nil");
                    return UVRemapper::RectTransformToScreenSpace(*transform, cam, cutDecimals);
                },
                {"transform", "cam", "cutDecimals"});
}

}  // namespace rk
