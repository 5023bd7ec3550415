#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask2D.h"

namespace rk::engine {

void Canvas::Awake() {
    Engine& engine = Engine::Current();
    m_rebuildHook = engine.AddFrameHook(FramePhase::UiRebuild, [this] {
        if (IsActiveAndEnabled()) RebuildGraphics();
    });
    m_renderHook = engine.AddFrameHook(FramePhase::Render, [this] {
        if (!IsActiveAndEnabled()) return;
        if (const auto& frame = rk::engine::Graphics::ScreenTarget()) Draw(*frame);
    });
}

void Canvas::OnDestroy() {
    if (!Engine::Exists()) return;
    Engine::Current().RemoveFrameHook(m_rebuildHook);
    Engine::Current().RemoveFrameHook(m_renderHook);
    m_rebuildHook = m_renderHook = 0;
}

void Canvas::FitScreen() {
    SceneObject* o = sceneObject();
    auto* rt = o ? dynamic_cast<RectTransform*>(o->transform()) : nullptr;
    if (!rt || rt->Parent()) return;  // only a root canvas owns the screen
    const Screen& screen = Engine::Current().GetScreen();
    const float w = float(screen.Width()), h = float(screen.Height());
    rt->SetLocalRotation(Quaternion::Identity());
    rt->SetLocalScale({1, 1, 1});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({w, h});
    rt->SetLocalPosition({w * 0.5f, h * 0.5f, 0});
}

void Canvas::Collect(Transform* t, std::vector<Graphic*>& out, bool root) const {
    SceneObject* o = t->sceneObject();
    if (!o || !o->ActiveInHierarchy()) return;
    if (!root && o->GetComponent<Canvas>()) return;  // a nested canvas draws itself
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        auto* g = dynamic_cast<Graphic*>(o->ComponentAt(i));
        if (g && g->IsActiveAndEnabled()) out.push_back(g);
    }
    for (int i = 0; i < t->ChildCount(); ++i) Collect(t->GetChild(i), out, false);
}

std::vector<Graphic*> Canvas::Graphics() const {
    std::vector<Graphic*> out;
    if (SceneObject* o = sceneObject()) Collect(o->transform(), out, true);
    return out;
}

void Canvas::RebuildGraphics() {
    FitScreen();
    SceneObject* o = sceneObject();
    if (!o) return;
    LayoutRebuilder::RebuildDirty(o->transform());
    m_rebuildList.clear();
    Collect(o->transform(), m_rebuildList, true);
    for (Graphic* g : m_rebuildList) {
        RectTransform* rt = g->rectTransform();
        if (rt && !(rt->rect() == g->m_builtRect)) g->SetVerticesDirty();
        if (g->IsDirty()) g->Rebuild();
    }
}

namespace {

// Pixels whose centres lie in the rect.
RectInt ScissorFor(const Rect& r) {
    auto edge = [](float v) {
        return int(std::clamp(std::ceil(v - 0.5f), -float(1 << 24), float(1 << 24)));
    };
    const int x0 = edge(r.xMin()), y0 = edge(r.yMin());
    return {x0, y0, std::max(edge(r.xMax()) - x0, 0), std::max(edge(r.yMax()) - y0, 0)};
}

bool SameState(const DrawState& a, const DrawState& b) {
    return a.texture == b.texture && a.tint == b.tint && a.blend == b.blend &&
           a.filter == b.filter && a.wrap == b.wrap && a.scissor == b.scissor &&
           (!a.scissor || a.scissorRect == b.scissorRect);
}

}  // namespace

void Canvas::FlushBatch(Texture& target) {
    if (!m_batchIndices.empty())
        GetRenderBackend().DrawTriangles(target, m_batchVertices, m_batchIndices, m_batchState);
    m_batchVertices.clear();
    m_batchIndices.clear();
}

void Canvas::DrawGraphic(const Graphic& g, float alpha, bool clipped, Rect clip,
                         Texture& target) {
    const VertexHelper& mesh = g.mesh();
    RectTransform* rt = g.rectTransform();
    if (!rt || mesh.indices().empty() || alpha <= 0) return;
    if (g.cullTransparentMesh && g.color().a * alpha <= 0) return;
    clipped = clipped && g.maskable;
    if (clipped && (clip.width <= 0 || clip.height <= 0)) return;

    const std::shared_ptr<Material>& chosen = g.material();
    const Material& material = chosen ? *chosen : *Graphic::DefaultMaterial();
    DrawState state;
    material.shader()->SetUpPass(material, 0, state);
    const std::shared_ptr<Texture> texture = g.mainTexture();
    if (texture) state.texture = texture.get();
    if (state.texture) {
        state.filter = state.texture->filterMode;
        state.wrap = state.texture->wrapMode;
    }
    if (clipped) {
        state.scissor = true;
        state.scissorRect = ScissorFor(clip);
    }
    if (!m_batchIndices.empty() && !SameState(state, m_batchState)) FlushBatch(target);
    m_batchState = state;

    // The rect's local frame as an affine map: one walk up the hierarchy per graphic.
    const Vector3 o = rt->TransformPoint({0, 0, 0});
    const Vector3 ax = rt->TransformPoint({1, 0, 0}) - o;
    const Vector3 ay = rt->TransformPoint({0, 1, 0}) - o;
    const size_t base = m_batchVertices.size();
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Vertex& v : mesh.vertices()) {
        Vertex w = v;
        w.position = {o.x + ax.x * v.position.x + ay.x * v.position.y,
                      o.y + ax.y * v.position.x + ay.y * v.position.y};
        w.color.a *= alpha;
        x0 = std::min(x0, w.position.x);
        y0 = std::min(y0, w.position.y);
        x1 = std::max(x1, w.position.x);
        y1 = std::max(y1, w.position.y);
        m_batchVertices.push_back(w);
    }
    const Rect bounds = Rect::MinMax(x0, y0, x1, y1);
    const bool outside = !bounds.Overlaps(Rect(0, 0, float(target.width()), float(target.height()))) ||
                         (clipped && !bounds.Overlaps(clip));
    if (outside) {
        m_batchVertices.resize(base);
        return;
    }
    for (uint32_t i : mesh.indices()) m_batchIndices.push_back(uint32_t(base) + i);
    if (state.texture == &target) {
        // Sampling the target itself: the material path draws from a copy.
        Material copy(material);
        copy.SetMainTexture(texture);
        rk::engine::Graphics::DrawTriangles(target, m_batchVertices, m_batchIndices, copy, 0,
                                            clipped ? &state.scissorRect : nullptr);
        m_batchVertices.clear();
        m_batchIndices.clear();
    }
}

void Canvas::DrawTree(Transform* t, bool root, float alpha, bool clipped, Rect clip,
                      Texture& target) {
    SceneObject* o = t->sceneObject();
    if (!o || !o->ActiveInHierarchy()) return;
    float own = 1.0f;
    bool ignoreParents = false;
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        Component* c = o->ComponentAt(i);
        if (!root && dynamic_cast<Canvas*>(c)) return;  // a nested canvas draws itself
        if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
            if (!group->IsActiveAndEnabled()) continue;
            own *= group->alpha();
            ignoreParents = ignoreParents || group->ignoreParentGroups;
        } else if (auto* mask = dynamic_cast<RectMask2D*>(c)) {
            if (!mask->IsActiveAndEnabled()) continue;
            clip = clipped ? IntersectRects(clip, mask->ScreenRect()) : mask->ScreenRect();
            clipped = true;
        }
    }
    alpha = ignoreParents ? own : alpha * own;
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        auto* g = dynamic_cast<Graphic*>(o->ComponentAt(i));
        if (g && g->IsActiveAndEnabled()) DrawGraphic(*g, alpha, clipped, clip, target);
    }
    for (int i = 0; i < t->ChildCount(); ++i)
        DrawTree(t->GetChild(i), false, alpha, clipped, clip, target);
}

void Canvas::Draw(Texture& target) {
    SceneObject* o = sceneObject();
    if (!o) return;
    Transform* root = o->transform();
    // Groups above a nested canvas still fade it; masks stop at canvases.
    const float alpha = root->Parent() ? CanvasGroup::GroupAlpha(root->Parent()) : 1.0f;
    m_batchVertices.clear();
    m_batchIndices.clear();
    DrawTree(root, true, alpha, false, {}, target);
    FlushBatch(target);
}

}  // namespace rk::engine
