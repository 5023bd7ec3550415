#pragma once
// Components that feed the UI effect shaders (engine/render/EffectShaders.h): HoleMask, a dimming
// overlay with a hole over one element that lets input through the hole only; ImageShineCommon,
// a light band over an image driven by per-frame values; VertIndexAsUV1, the mesh modifier that
// numbers quad corners in the second UV channel; UVRemapper, which writes the rectangle an image
// covers on screen or in its sprite's texture. Targets, images and cameras are held weakly (a
// destroyed one reads as none). Main thread only.
#include <memory>

#include "engine/Object.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"

namespace rk {

class UIImage;

class HoleMask : public engine::Graphic, public engine::ICanvasRaycastFilter {
    RK_COMPONENT(HoleMask)
    HoleMask() = default;
    // A copy writes its hole into its own copy of the material, not into the original's.
    HoleMask(const HoleMask& other);

    // The camera named "UICamera", shared by every hole mask. Looked up again whenever it is
    // missing or has been destroyed, so one mask going away does not leave the others blind.
    static engine::Camera* uiCam();
    engine::Ref<engine::Transform> target;

    void SetHoleInfo(engine::Transform* target, int holeType);
    void SetHoleInfo(int holeType, float radius, float width, float height);
    void CloseHole() { SetHoleInfo(1, 0, 0, 0); }
    void SetMaskColor(engine::Color color);
    // With no target every point hits the mask; with one, only points outside its rectangle.
    bool IsRaycastLocationValid(engine::Vector2 screenPoint,
                                const engine::Camera* camera) const override;

    // Offset from a target's pivot to its centre, for the nine standard pivots; (0, 0) for any
    // other pivot.
    static engine::Vector2 LocalCenterOffset(engine::Vector2 pivot, float width, float height);

    void RemapReferences(const engine::ReferenceRemap& remap) override;

protected:
    // The mask's material when none is given: the hole overlay's own copy.
    void Awake() override;
    // A quad over the rect whose second UV channel holds the rect-local position, the space of
    // "_CenterPoint".
    void OnPopulateMesh(engine::VertexHelper& mesh, engine::Rect rect) override;
};

class VertIndexAsUV1 : public engine::Component, public engine::MeshModifier {
    RK_COMPONENT(VertIndexAsUV1)
    VertIndexAsUV1() { SetNoFrameCalls(); }
    // Vertex i gets uv1 = (i / 2, (i / 2) xor (i mod 2)).
    void ModifyMesh(engine::VertexHelper& mesh) override;

protected:
    void OnEnable() override { MarkGraphicDirty(); }
    void OnDisable() override { MarkGraphicDirty(); }

private:
    void MarkGraphicDirty();
};

class ImageShineCommon : public engine::Component {
    RK_COMPONENT(ImageShineCommon)
    float Percent = 0;
    float Angel = 0;
    float Width = 2;
    engine::Color ShineColor = engine::Color::White();
    std::shared_ptr<engine::Material> m_ShareMaterial;

    // The image's own copy of the shared material; null until it is made.
    const std::shared_ptr<engine::Material>& material() const { return m_material; }
    engine::Image* image() const { return m_Image.Get(); }

    void RemapReferences(const engine::ReferenceRemap& remap) override;

protected:
    void Awake() override;
    void Start() override;
    // Copies the shared material once (the copy keeps its name, so the names match from then
    // on), then writes the four values.
    void Update() override;

private:
    std::shared_ptr<engine::Material> m_material;
    engine::Ref<engine::Image> m_Image;
};

class UVRemapper : public engine::Component {
    RK_COMPONENT(UVRemapper)
    UVRemapper() { SetNoFrameCalls(); }

    UIImage* uiImage() const;
    void SetUiImage(UIImage* image);
    engine::Camera* uiCamera() const { return m_uiCamera.Get(); }
    void SetUiCamera(engine::Camera* camera) { m_uiCamera = camera; }

    // Writes "_UVRect" (and in sprite mode "_UVScale") on the image's own material; an image
    // without one is left alone rather than changing the shared default material.
    void RemapUV(bool useScreenUV);
    // uiImage = the UIImage on this object; whether there is one.
    bool TrtGetUIImage();
    // The first camera on the layer named "UI"; the main camera if none is.
    static engine::Camera* GetUICamera();
    // The rect's world corners as screen points (truncated toward zero with cutDecimals):
    // origin corner 0, size corner 2 minus corner 0. A null camera is the screen overlay.
    static engine::Rect RectTransformToScreenSpace(const engine::RectTransform& transform,
                                                   const engine::Camera* cam, bool cutDecimals);

    void RemapReferences(const engine::ReferenceRemap& remap) override;

protected:
    void OnEnable() override;

private:
    engine::Ref<UIImage> m_uiImage;
    engine::Ref<engine::Camera> m_uiCamera;
    bool m_looked = false;
};

}  // namespace rk
