#pragma once
// Image variants: UIImage shows a sprite of a UGUIAtlas chosen by name, UIAtlasImage draws its
// sprite as a quad with moved corners, UIRawImage draws its texture in a cut-out shape, UIETCImage
// is a texture with a native-size operation; UIFlippable mirrors the mesh of the graphic on its
// object. Components; the atlas is held weakly (a destroyed atlas reads as none). Main thread only.
#include <memory>
#include <string>

#include "engine/Object.h"
#include "engine/ui/Graphic.h"
#include "ui/UGUIExTools.h"
#include "ui/UIAssetCollections.h"

namespace rk {

class UIImage : public engine::Image {
    RK_COMPONENT(UIImage)
    engine::Ref<UGUIAtlas> _uiAtlas;
    bool isGray = false;  // kept for scripts; the image does not read it
    std::string _spriteName;

    UGUIAtlas* UIAtlas() const { return _uiAtlas.Get(); }
    void SetUIAtlas(UGUIAtlas* atlas) { _uiAtlas = atlas; }
    const std::string& SpriteName() const { return _spriteName; }
    // No atlas: no sprite shown, the stored name kept. The stored name again: nothing. Otherwise
    // stores the name and shows the atlas's sprite of that name (none if missing).
    void SetSpriteName(const std::string& name);
    float Alpha() const { return color().a; }
    void SetAlpha(float a);
    void SetGray(std::shared_ptr<engine::Material> mat) { SetMaterial(std::move(mat)); }
    void SetGrayFallBack() { SetMaterial(nullptr); }

    void RemapReferences(const engine::ReferenceRemap& remap) override;
};

class UIAtlasImage : public engine::Image {
    RK_COMPONENT(UIAtlasImage)
    bool isGray = false;
    // How far each corner moves inward along its edge.
    float leftTopOffect = 0;
    float leftBottomOffect = 0;
    float rightTopOffect = 0;
    float rightBottomOffect = 0;

    float Alpha() const { return color().a; }
    void SetAlpha(float a);
    void SetGray(std::shared_ptr<engine::Material> mat) { SetMaterial(std::move(mat)); }
    void SetGrayFallBack() { SetMaterial(nullptr); }
    void SetOffset(float _leftTopOffect, float _leftBottomOffect, float _rightTopOffect,
                   float _rightBottomOffect);

protected:
    void OnPopulateMesh(engine::VertexHelper& vh, engine::Rect rect) override;
};

class UIRawImage : public engine::RawImage {
    RK_COMPONENT(UIRawImage)
    CutOutType cutOutType = CutOutType::None;
    int sidesNumber = 6;
    // Corner radii: x top-left, y top-right, z bottom-left, w bottom-right.
    engine::Vector4 allCornerRadius{10, 10, 10, 10};
    float rotationOffset = 0;  // polygon rotation, degrees
    float Radius = 0;          // kept for scripts; no shape reads it
    float leftTopOffect = 0;
    float leftBottomOffect = 0;
    float rightTopOffect = 0;
    float rightBottomOffect = 0;
    // Segments per rounded corner; below 2 the corners are built with 2 (see UGUIExTools).
    int cornerSegments = 9;

    float width() const;
    float height() const;
    void SetOffset(float _leftTopOffect, float _leftBottomOffect, float _rightTopOffect,
                   float _rightBottomOffect);

protected:
    void OnPopulateMesh(engine::VertexHelper& vh, engine::Rect rect) override;
};

class UIETCImage : public engine::RawImage {
    RK_COMPONENT(UIETCImage)
    // Sizes the rect, anchors kept, to the texture's pixel size. No texture: no change.
    void OnSetNativeSize();
    void ChangeMaterial(std::shared_ptr<engine::Material> mat) { SetMaterial(std::move(mat)); }
};

class UIFlippable : public engine::Component, public engine::MeshModifier {
    RK_COMPONENT(UIFlippable)
    UIFlippable() { SetNoFrameCalls(); }
    bool m_Horizontal = false;
    bool m_Veritical = false;

    bool horizontal() const { return m_Horizontal; }
    void SetHorizontal(bool on);
    bool vertical() const { return m_Veritical; }
    void SetVertical(bool on);

    // Mirrors every vertex about the centre of the object's rect.
    void ModifyMesh(engine::VertexHelper& mesh) override;

protected:
    void OnEnable() override { MarkGraphicDirty(); }
    void OnDisable() override { MarkGraphicDirty(); }

private:
    void MarkGraphicDirty();
};

}  // namespace rk
