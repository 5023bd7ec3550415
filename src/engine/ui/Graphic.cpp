#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace rk::engine {

void Graphic::SetColor(Color c) {
    m_color = c;
    m_dirty = true;
}

void Graphic::SetMaterial(std::shared_ptr<Material> material) {
    m_material = std::move(material);
    m_dirty = true;
}

RectTransform* Graphic::rectTransform() const {
    SceneObject* o = sceneObject();
    return o ? dynamic_cast<RectTransform*>(o->transform()) : nullptr;
}

std::shared_ptr<Material> Graphic::DefaultMaterial() {
    static std::shared_ptr<Material> material = std::make_shared<Material>("UI/Default");
    return material;
}

void Graphic::Rebuild() {
    m_mesh.Clear();
    RectTransform* rt = rectTransform();
    m_builtRect = rt ? rt->rect() : Rect{};
    if (rt) {
        OnPopulateMesh(m_mesh, m_builtRect);
        for (MeshModifier* m : sceneObject()->GetComponents<MeshModifier>()) {
            const auto* c = dynamic_cast<const Component*>(m);
            if (!c || c->IsActiveAndEnabled()) m->ModifyMesh(m_mesh);
        }
    }
    m_dirty = false;
    ++m_rebuilds;
}

void Graphic::AddQuad(VertexHelper& mesh, Vector2 posMin, Vector2 posMax, Color color,
                      Vector2 uvMin, Vector2 uvMax) {
    const Vertex q[4] = {{{posMin.x, posMin.y}, color, {uvMin.x, uvMin.y}},
                         {{posMin.x, posMax.y}, color, {uvMin.x, uvMax.y}},
                         {{posMax.x, posMax.y}, color, {uvMax.x, uvMax.y}},
                         {{posMax.x, posMin.y}, color, {uvMax.x, uvMin.y}}};
    mesh.AddUIVertexQuad(q);
}

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    m_sprite = std::move(sprite);
    SetVerticesDirty();
}

void Image::SetType(Type type) {
    m_type = type;
    SetVerticesDirty();
}

void Image::SetFillCenter(bool fill) {
    m_fillCenter = fill;
    SetVerticesDirty();
}

std::shared_ptr<Texture> Image::mainTexture() const {
    return m_sprite ? m_sprite->texture() : nullptr;
}

void Image::OnPopulateMesh(VertexHelper& mesh, Rect r) {
    const Vector4 outer = m_sprite ? m_sprite->outerUV() : Vector4{0, 0, 1, 1};
    const Vector4 border = m_sprite ? m_sprite->border() : Vector4{};
    const bool sliced = m_type == Type::Sliced && m_sprite &&
                        (border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0);
    if (!sliced) {
        AddQuad(mesh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, color(), {outer.x, outer.y},
                {outer.z, outer.w});
        return;
    }
    const Vector4 inner = m_sprite->innerUV();
    // Borders that do not fit the rect shrink in proportion, so opposite ones never cross.
    float left = border.x, bottom = border.y, right = border.z, top = border.w;
    const float w = std::max(r.width, 0.0f), h = std::max(r.height, 0.0f);
    if (left + right > w && left + right > 0) {
        const float k = w / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > h && bottom + top > 0) {
        const float k = h / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
    const float us[4] = {outer.x, inner.x, inner.z, outer.z};
    const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (i == 1 && j == 1 && !m_fillCenter) continue;
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;  // an empty cell
            AddQuad(mesh, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, color(), {us[i], vs[j]},
                    {us[i + 1], vs[j + 1]});
        }
    }
}

void RawImage::SetTexture(std::shared_ptr<Texture> texture) {
    m_texture = std::move(texture);
    SetVerticesDirty();
}

void RawImage::SetUvRect(Rect r) {
    m_uvRect = r;
    SetVerticesDirty();
}

void RawImage::OnPopulateMesh(VertexHelper& mesh, Rect r) {
    AddQuad(mesh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, color(),
            {m_uvRect.xMin(), m_uvRect.yMin()}, {m_uvRect.xMax(), m_uvRect.yMax()});
}

}  // namespace rk::engine
