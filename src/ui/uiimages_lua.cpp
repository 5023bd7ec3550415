// Script surface of the image variants, the asset holders, the flip modifier and the cut-out
// shapes. Shape fields go through setters that mark the mesh for rebuilding.
#include "engine/ComponentRegistry.h"
#include "script/Registry.h"
#include "ui/UIAssetCollections.h"
#include "ui/UIImageVariants.h"

namespace rk {

namespace {

// A field whose change needs a new mesh.
template <class T, class M>
void MeshField(script::ClassBuilder<T>& cls, const std::string& name, M T::*member) {
    // Both accessors capture the member pointer by value, so they stay usable after this function
    // returns, and the getter hands out a copy. T is deduced from the builder and from the member
    // pointer alike, so the member must be declared in T itself: a pointer to an inherited one
    // would name the base class and the two deductions would conflict.
    cls.Property(
        name, [member](const T& self) -> M { return self.*member; },
        [member](T& self, M v) {
            // v is the setter's own copy and can be moved from. The store comes before the dirty
            // mark, which is set even for an unchanged value; without the mark the image would
            // keep the mesh built from the old shape until something else asked for a rebuild.
            self.*member = std::move(v);
            self.SetVerticesDirty();
        });
}

}  // namespace

// Names eight components for the engine, then registers the CutOutType enumeration and one script
// class for each component. UIImage and UIAtlasImage extend the engine's Image, UIRawImage and
// UIETCImage its RawImage, and the remaining four are plain components. Corner offsets and cut-out
// settings go through MeshField, while properties with a setter of their own are bound to it.
void RegisterUiImageVariants(script::Registry& reg) {
    engine::RegisterComponentType<UIImage>("UIImage");
    engine::RegisterComponentType<UIAtlasImage>("UIAtlasImage");
    engine::RegisterComponentType<UIRawImage>("UIRawImage");
    engine::RegisterComponentType<UIETCImage>("UIETCImage");
    engine::RegisterComponentType<UGUIAtlas>("UGUIAtlas");
    engine::RegisterComponentType<UIMaterialCollection>("UIMaterialCollection");
    engine::RegisterComponentType<UIFontCollection>("UIFontCollection");
    engine::RegisterComponentType<UIFlippable>("UIFlippable");

    // Each name carries the number of its C++ enumerator, so nothing here needs changing when they
    // are renumbered. A new shape does have to be added to this list before scripts can name it.
    reg.Enum("CutOutType")
        .Value("None", int(CutOutType::None))
        .Value("RoundCorner", int(CutOutType::RoundCorner))
        .Value("Polygon", int(CutOutType::Polygon))
        .Value("RoundShape", int(CutOutType::RoundShape))
        .Value("Customize", int(CutOutType::Customize));

    // The atlas data can be reached in two ways: _atlas and _allSprites are the members
    // themselves, while Atlas and AllSprites go through accessors. A write to the first pair
    // therefore runs no setter of the class.
    reg.Class<UGUIAtlas>("UGUIAtlas", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("_atlas", &UGUIAtlas::_atlas)
        .Field("_allSprites", &UGUIAtlas::_allSprites)
        .Property("Atlas", &UGUIAtlas::Atlas, &UGUIAtlas::SetAtlas)
        .Property("AllSprites", &UGUIAtlas::AllSprites, &UGUIAtlas::SetAllSprites)
        .Method("GetSprite", &UGUIAtlas::GetSprite, {"spriteName"});

    // Scripts get the whole list as a field and single entries by index. The index is passed on
    // unchecked, so what happens outside the range is decided by GetMaterialAt; the font
    // collection below follows the same pattern with GetFontAt.
    reg.Class<UIMaterialCollection>("UIMaterialCollection", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("m_Materials", &UIMaterialCollection::m_Materials)
        .Method("GetMaterialAt", &UIMaterialCollection::GetMaterialAt, {"index"});

    reg.Class<UIFontCollection>("UIFontCollection", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("m_Fonts", &UIFontCollection::m_Fonts)
        .Method("GetFontAt", &UIFontCollection::GetFontAt, {"index"});

    // isGray is bound to the member, so writing it from a script does not itself call SetGray or
    // SetGrayFallBack. UIAtlas, SpriteName and Alpha run their setters on each write.
    reg.Class<UIImage>("UIImage", script::ObjectKind::Handle)
        .Base<engine::Image>()
        .Field("isGray", &UIImage::isGray)
        .Property("UIAtlas", &UIImage::UIAtlas, &UIImage::SetUIAtlas)
        .Property("SpriteName", &UIImage::SpriteName, &UIImage::SetSpriteName)
        .Property("Alpha", &UIImage::Alpha, &UIImage::SetAlpha)
        .Method("SetGray", &UIImage::SetGray, {"mat"})
        .Method("SetGrayFallBack", &UIImage::SetGrayFallBack);

    // MeshField is a free function taking the builder by reference, which interrupts the chained
    // calls; the variable lets them resume on the same class afterwards.
    auto atlasImage = reg.Class<UIAtlasImage>("UIAtlasImage", script::ObjectKind::Handle);
    atlasImage.Base<engine::Image>().Field("isGray", &UIAtlasImage::isGray);
    // Each corner is a property of its own and marks the mesh by itself, so writing all four makes
    // four marks. SetOffset takes the four together in one call.
    MeshField(atlasImage, "leftTopOffect", &UIAtlasImage::leftTopOffect);
    MeshField(atlasImage, "leftBottomOffect", &UIAtlasImage::leftBottomOffect);
    MeshField(atlasImage, "rightTopOffect", &UIAtlasImage::rightTopOffect);
    MeshField(atlasImage, "rightBottomOffect", &UIAtlasImage::rightBottomOffect);
    atlasImage.Property("Alpha", &UIAtlasImage::Alpha, &UIAtlasImage::SetAlpha)
        .Method("SetGray", &UIAtlasImage::SetGray, {"mat"})
        .Method("SetGrayFallBack", &UIAtlasImage::SetGrayFallBack)
        .Method("SetOffset", &UIAtlasImage::SetOffset,
                {"_leftTopOffect", "_leftBottomOffect", "_rightTopOffect", "_rightBottomOffect"});

    auto raw = reg.Class<UIRawImage>("UIRawImage", script::ObjectKind::Handle);
    raw.Base<engine::RawImage>();
    // The shape settings are independent properties, and each write marks the mesh without looking
    // at the others, so a script may set them in whatever order suits it.
    MeshField(raw, "cutOutType", &UIRawImage::cutOutType);
    MeshField(raw, "sidesNumber", &UIRawImage::sidesNumber);
    MeshField(raw, "allCornerRadius", &UIRawImage::allCornerRadius);
    MeshField(raw, "rotationOffset", &UIRawImage::rotationOffset);
    raw.Field("Radius", &UIRawImage::Radius);
    MeshField(raw, "leftTopOffect", &UIRawImage::leftTopOffect);
    MeshField(raw, "leftBottomOffect", &UIRawImage::leftBottomOffect);
    MeshField(raw, "rightTopOffect", &UIRawImage::rightTopOffect);
    MeshField(raw, "rightBottomOffect", &UIRawImage::rightBottomOffect);
    MeshField(raw, "cornerSegments", &UIRawImage::cornerSegments);
    // width and height are given a getter alone, so scripts can read them but have no setter to
    // call.
    raw.Property("width", &UIRawImage::width)
        .Property("height", &UIRawImage::height)
        .Method("SetOffset", &UIRawImage::SetOffset,
                {"_leftTopOffect", "_leftBottomOffect", "_rightTopOffect", "_rightBottomOffect"});

    // The material reaches ChangeMaterial just as the script gave it; nil is not filtered at this
    // layer.
    reg.Class<UIETCImage>("UIETCImage", script::ObjectKind::Handle)
        .Base<engine::RawImage>()
        .Method("OnSetNativeSize", &UIETCImage::OnSetNativeSize)
        .Method("ChangeMaterial", &UIETCImage::ChangeMaterial, {"mat"});

    // Both flags go through the component's own setters and not through MeshField, so reacting to
    // a change is left to SetHorizontal and SetVertical. The script base is Component, as this
    // class is registered as a modifier and not as an image.
    reg.Class<UIFlippable>("UIFlippable", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Property("horizontal", &UIFlippable::horizontal, &UIFlippable::SetHorizontal)
        .Property("vertical", &UIFlippable::vertical, &UIFlippable::SetVertical);
}

}  // namespace rk
