/*
 * Changes what engine images draw: a sprite picked by name, corners moved by offsets, a cut-out
 * shape, a texture's native size, or a mirrored mesh. Setters store their values and, where the
 * mesh depends on them, mark the graphic's vertices dirty; the values take effect when the mesh is
 * next built, in OnPopulateMesh or ModifyMesh.
 */
#include "ui/UIImageVariants.h"

#include "engine/ReferenceRemap.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "ui/UIAssetCollections.h"

namespace rk {

using engine::Rect;
using engine::VertexHelper;

void UIImage::SetSpriteName(const std::string& name) {
    UGUIAtlas* atlas = _uiAtlas.Get();
    if (!atlas) {
        SetSprite(nullptr);
        return;
    }
    if (name == _spriteName) return;
    _spriteName = name;
    SetSprite(atlas->GetSprite(name));
}

void UIImage::SetAlpha(float a) {
    // Alpha is part of the colour, so the whole colour is read and written back to keep red, green
    // and blue.
    engine::Color c = color();
    c.a = a;
    SetColor(c);
}

void UIImage::RemapReferences(const engine::ReferenceRemap& remap) {
    remap(_uiAtlas);
}

void UIAtlasImage::SetAlpha(float a) {
    engine::Color c = color();
    c.a = a;
    SetColor(c);
}

void UIAtlasImage::SetOffset(float lt, float lb, float rt, float rb) {
    leftTopOffect = lt;
    leftBottomOffect = lb;
    rightTopOffect = rt;
    rightBottomOffect = rb;
    // The offsets are read only while the mesh is built, so without this the old shape would stay.
    SetVerticesDirty();
}

void UIAtlasImage::OnPopulateMesh(VertexHelper& vh, Rect rect) {
    UGUIExTools::CustomizeVertexSpriteHelper(vh, rect, sprite().get(), color(), leftTopOffect,
                                             leftBottomOffect, rightTopOffect, rightBottomOffect);
}

float UIRawImage::width() const {
    const engine::RectTransform* rt = rectTransform();
    return rt ? rt->rect().width : 0.0f;
}

float UIRawImage::height() const {
    const engine::RectTransform* rt = rectTransform();
    return rt ? rt->rect().height : 0.0f;
}

void UIRawImage::SetOffset(float lt, float lb, float rt, float rb) {
    leftTopOffect = lt;
    leftBottomOffect = lb;
    rightTopOffect = rt;
    rightBottomOffect = rb;
    SetVerticesDirty();
}

void UIRawImage::OnPopulateMesh(VertexHelper& vh, Rect rect) {
    // A false result from CutOutMesh means the plain image mesh is built instead.
    if (!UGUIExTools::CutOutMesh(vh, rect, *this, color(), uvRect()))
        RawImage::OnPopulateMesh(vh, rect);
}

void UIETCImage::OnSetNativeSize() {
    engine::RectTransform* rt = rectTransform();
    const auto& tex = texture();
    if (!rt || !tex) return;
    // Axis 0 is the width and axis 1 the height.
    rt->SetSizeWithCurrentAnchors(0, float(tex->width()));
    rt->SetSizeWithCurrentAnchors(1, float(tex->height()));
    SetVerticesDirty();
}

void UIFlippable::SetHorizontal(bool on) {
    m_Horizontal = on;
    MarkGraphicDirty();
}

void UIFlippable::SetVertical(bool on) {
    m_Veritical = on;
    MarkGraphicDirty();
}

void UIFlippable::MarkGraphicDirty() {
    // The mirrored positions live in the graphic's mesh, so a changed flag, or enabling or
    // disabling this component, needs that mesh rebuilt.
    if (engine::SceneObject* o = sceneObject())
        if (auto* g = o->GetComponent<engine::Graphic>()) g->SetVerticesDirty();
}

void UIFlippable::ModifyMesh(VertexHelper& mesh) {
    engine::SceneObject* o = sceneObject();
    auto* rt = o ? dynamic_cast<engine::RectTransform*>(o->transform()) : nullptr;
    // Without a RectTransform there is no centre to mirror about, and with both flags off the mesh
    // stays untouched.
    if (!rt || (!m_Horizontal && !m_Veritical)) return;
    const engine::Vector2 c = rt->rect().center();
    engine::Vertex v;
    for (int i = 0; i < mesh.currentVertCount(); ++i) {
        mesh.GetVertex(i, v);
        // Reflects about the rect's centre, not the local origin: with the centre at x = 50, a
        // vertex at 20 moves to 80. Both flags together amount to a half turn.
        if (m_Horizontal) v.position.x = 2 * c.x - v.position.x;
        if (m_Veritical) v.position.y = 2 * c.y - v.position.y;
        mesh.SetVertex(i, v);
    }
}

}  // namespace rk
