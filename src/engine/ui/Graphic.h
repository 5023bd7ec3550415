#pragma once
// Drawable UI elements. A Graphic sits on an object with a RectTransform under a Canvas; it owns
// a mesh in its rect-local space that it rebuilds only when marked dirty (a changed colour,
// sprite, texture or size), at the UI-rebuild step of the frame. Image draws a sprite, stretched
// (Simple) or nine-sliced by the sprite's border (Sliced); RawImage draws any texture through a
// uvRect. Main thread only.
#include <memory>

#include "engine/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/VertexHelper.h"

namespace rk::engine {

class RectTransform;

class Graphic : public Component {
public:
    Graphic() { SetNoFrameCalls(); }

    Color color() const { return m_color; }
    void SetColor(Color c);
    // Null draws with the shared "UI/Default" material.
    const std::shared_ptr<Material>& material() const { return m_material; }
    void SetMaterial(std::shared_ptr<Material> material);
    bool raycastTarget = true;
    bool maskable = true;
    // The canvas renderer's flag: when set, the graphic is not drawn while its colour's alpha
    // times its canvas groups' alpha is 0.
    bool cullTransparentMesh = false;

    // The texture the mesh samples; null samples opaque white.
    virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }

    bool IsDirty() const { return m_dirty; }
    // A mesh that went stale without a change of its own (a text whose glyph atlas was moved).
    virtual bool NeedsRebuild() const { return false; }
    void SetVerticesDirty() { m_dirty = true; }
    // Fills the mesh from the rect (then lets mesh modifiers change it) and clears the flag.
    // An object without a RectTransform gives an empty mesh.
    void Rebuild();
    // How many times Rebuild ran (lets callers see that clean graphics were skipped).
    int rebuildCount() const { return m_rebuilds; }
    const VertexHelper& mesh() const { return m_mesh; }
    RectTransform* rectTransform() const;

    static std::shared_ptr<Material> DefaultMaterial();

protected:
    void OnEnable() override { m_dirty = true; }
    // The element's own mesh for `rect` (rect-local, pivot at 0), before modifiers.
    virtual void OnPopulateMesh(VertexHelper& mesh, Rect rect) = 0;
    static void AddQuad(VertexHelper& mesh, Vector2 posMin, Vector2 posMax, Color color,
                        Vector2 uvMin, Vector2 uvMax);

private:
    Color m_color = Color::White();
    std::shared_ptr<Material> m_material;
    VertexHelper m_mesh;
    Rect m_builtRect;
    bool m_dirty = true;
    int m_rebuilds = 0;
    friend class Canvas;
};

class Image : public Graphic {
    RK_COMPONENT(Image)
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    // Fill origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial90 0 bottom
    // left, 1 top left, 2 top right, 3 bottom right; Radial180 0 bottom, 1 left, 2 top, 3 right;
    // Radial360 0 bottom, 1 right, 2 top, 3 left.
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

    const std::shared_ptr<Sprite>& sprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite);
    Type type() const { return m_type; }
    void SetType(Type type);
    // Whether a sliced image fills its centre cell.
    bool fillCenter() const { return m_fillCenter; }
    void SetFillCenter(bool fill);
    FillMethod fillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod m);
    // Kept in [0, 1].
    float fillAmount() const { return m_fillAmount; }
    void SetFillAmount(float amount);
    bool fillClockwise() const { return m_fillClockwise; }
    void SetFillClockwise(bool clockwise);
    // Kept in [0, 3]; the horizontal and vertical fills read it modulo 2.
    int fillOrigin() const { return m_fillOrigin; }
    void SetFillOrigin(int origin);
    // Simple and filled images keep the sprite's aspect, shrunk into the rect about its pivot.
    bool preserveAspect() const { return m_preserveAspect; }
    void SetPreserveAspect(bool keep);
    // The sprite's size in rect units (its pixels at 100 per unit); zero without a sprite.
    Vector2 NativeSize() const;
    // Sizes the rect to NativeSize, anchors collapsed to anchorMin. No sprite: no change.
    void SetNativeSize();

    std::shared_ptr<Texture> mainTexture() const override;

protected:
    void OnPopulateMesh(VertexHelper& mesh, Rect rect) override;

private:
    void PopulateTiled(VertexHelper& mesh, Rect r, Vector4 outer, Vector4 inner, Vector4 border,
                       Vector2 native);

    std::shared_ptr<Sprite> m_sprite;
    Type m_type = Type::Simple;
    bool m_fillCenter = true;
    FillMethod m_fillMethod = FillMethod::Radial360;
    float m_fillAmount = 1.0f;
    bool m_fillClockwise = true;
    int m_fillOrigin = 0;
    bool m_preserveAspect = false;
};

class RawImage : public Graphic {
    RK_COMPONENT(RawImage)
    const std::shared_ptr<Texture>& texture() const { return m_texture; }
    void SetTexture(std::shared_ptr<Texture> texture);
    // The part of the texture shown, in texture coordinates.
    Rect uvRect() const { return m_uvRect; }
    void SetUvRect(Rect r);

    std::shared_ptr<Texture> mainTexture() const override { return m_texture; }

protected:
    void OnPopulateMesh(VertexHelper& mesh, Rect rect) override;

private:
    std::shared_ptr<Texture> m_texture;
    Rect m_uvRect{0, 0, 1, 1};
};

}  // namespace rk::engine
