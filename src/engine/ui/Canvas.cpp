#include "engine/ui/Canvas.h"

#include "engine/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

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
    for (Graphic* g : o->GetComponents<Graphic>())
        if (g->IsActiveAndEnabled()) out.push_back(g);
    for (int i = 0; i < t->ChildCount(); ++i) Collect(t->GetChild(i), out, false);
}

std::vector<Graphic*> Canvas::Graphics() const {
    std::vector<Graphic*> out;
    if (SceneObject* o = sceneObject()) Collect(o->transform(), out, true);
    return out;
}

void Canvas::RebuildGraphics() {
    FitScreen();
    for (Graphic* g : Graphics()) {
        RectTransform* rt = g->rectTransform();
        if (rt && !(rt->rect() == g->m_builtRect)) g->SetVerticesDirty();
        if (g->IsDirty()) g->Rebuild();
    }
}

void Canvas::Draw(Texture& target) {
    std::vector<Vertex> world;
    for (Graphic* g : Graphics()) {
        const VertexHelper& mesh = g->mesh();
        RectTransform* rt = g->rectTransform();
        if (!rt || mesh.indices().empty()) continue;
        const float groupAlpha = CanvasGroup::GroupAlpha(rt);
        if (groupAlpha <= 0) continue;
        world.assign(mesh.vertices().begin(), mesh.vertices().end());
        for (Vertex& v : world) {
            const Vector3 p = rt->TransformPoint({v.position.x, v.position.y, 0});
            v.position = {p.x, p.y};
            v.color.a *= groupAlpha;
        }
        const std::shared_ptr<Material>& chosen =
            g->material() ? g->material() : Graphic::DefaultMaterial();
        Material material(*chosen);
        if (auto texture = g->mainTexture()) material.SetMainTexture(std::move(texture));
        rk::engine::Graphics::DrawTriangles(target, world, mesh.indices(), material);
    }
}

}  // namespace rk::engine
