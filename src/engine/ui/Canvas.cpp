#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace rk::engine {

namespace {
// Enabled canvases in the order they were enabled, and the one render hook that draws them all
// (there while any is enabled).
std::vector<Canvas*>& EnabledCanvases() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
int g_renderHook = 0;
uint64_t g_nextSerial = 1;
}  // namespace

void Canvas::Awake() {
    m_serial = g_nextSerial++;
    m_rebuildHook = Engine::Current().AddFrameHook(FramePhase::UiRebuild, [this] {
        if (IsActiveAndEnabled()) RebuildGraphics();
    });
}

void Canvas::OnDestroy() {
    if (!Engine::Exists()) return;
    Engine::Current().RemoveFrameHook(m_rebuildHook);
    m_rebuildHook = 0;
}

void Canvas::OnEnable() {
    auto& list = EnabledCanvases();
    if (list.empty() && Engine::Exists()) {
        g_renderHook = Engine::Current().AddFrameHook(FramePhase::Render, [] {
            if (const auto& frame = rk::engine::Graphics::ScreenTarget()) DrawAll(*frame);
        });
    }
    list.push_back(this);
}

void Canvas::OnDisable() {
    auto& list = EnabledCanvases();
    std::erase(list, this);
    if (list.empty() && g_renderHook) {
        if (Engine::Exists()) Engine::Current().RemoveFrameHook(g_renderHook);
        g_renderHook = 0;
    }
}

Canvas* Canvas::rootCanvas() const {
    const Canvas* found = this;
    SceneObject* o = sceneObject();
    for (Transform* t = o ? o->transform()->Parent() : nullptr; t; t = t->Parent()) {
        SceneObject* p = t->sceneObject();
        if (Canvas* c = p ? p->GetComponent<Canvas>() : nullptr)
            if (c->Enabled()) found = c;
    }
    return const_cast<Canvas*>(found);
}

Camera* Canvas::EffectiveCamera() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
    Camera* cam = root->worldCamera.Get();
    return cam && cam->IsActiveAndEnabled() ? cam : nullptr;
}

bool Canvas::SortsOnItsOwn() const {
    return overrideSorting || rootCanvas() == this;
}

int Canvas::EffectiveSortOrder() const {
    const Canvas* c = this;
    while (!c->SortsOnItsOwn()) {
        // The nearest enabled canvas above decides.
        const Canvas* above = nullptr;
        for (Transform* t = c->sceneObject()->transform()->Parent(); t && !above; t = t->Parent())
            if (Canvas* p = t->sceneObject() ? t->sceneObject()->GetComponent<Canvas>() : nullptr)
                if (p->Enabled()) above = p;
        if (!above) break;
        c = above;
    }
    return c->sortOrder;
}

bool Canvas::DrawsSeparately(const SceneObject* o) {
    const Canvas* c = o ? o->GetComponent<Canvas>() : nullptr;
    return c && c->IsActiveAndEnabled() && c->SortsOnItsOwn();
}

std::vector<Canvas*> Canvas::ActiveCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : EnabledCanvases())
        if (c->IsActiveAndEnabled() && c->SortsOnItsOwn()) out.push_back(c);
    // Camera canvases sit behind the overlay ones; inside each group the lower order draws first.
    auto key = [](const Canvas* c) {
        const Camera* cam = c->EffectiveCamera();
        return std::make_tuple(cam ? 0 : 1, cam ? cam->depth : 0.0f, c->sortOrder, c->m_serial);
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const Canvas* a, const Canvas* b) { return key(a) < key(b); });
    return out;
}

void Canvas::DrawAll(Texture& target) {
    for (Canvas* c : ActiveCanvases()) c->Draw(target);
}

void Canvas::FitScreen() {
    SceneObject* o = sceneObject();
    auto* rt = o ? dynamic_cast<RectTransform*>(o->transform()) : nullptr;
    if (!rt || rt->Parent()) return;  // only a root canvas owns the screen
    if (const Camera* cam = EffectiveCamera()) {
        FitCamera(*rt, *cam);
        return;
    }
    const Screen& screen = Engine::Current().GetScreen();
    const float w = float(screen.Width()), h = float(screen.Height());
    rt->SetLocalRotation(Quaternion::Identity());
    rt->SetLocalScale({1, 1, 1});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({w, h});
    rt->SetLocalPosition({w * 0.5f, h * 0.5f, 0});
}

void Canvas::FitCamera(RectTransform& rt, const Camera& camera) const {
    const float w = float(camera.pixelWidth()), h = float(camera.pixelHeight());
    const float d = planeDistance;
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    const float viewHeight = camera.orthographic
                                 ? 2.0f * camera.orthographicSize
                                 : 2.0f * d * std::tan(camera.fieldOfView * 0.5f * kDegToRad);
    // One canvas unit is one of the camera's pixels at the plane.
    const float unit = h > 0 && std::isfinite(viewHeight) ? viewHeight / h : 0.0f;
    rt.SetRotation(camera.transform()->Rotation());
    rt.SetLocalScale({unit, unit, unit});
    rt.SetPivot({0.5f, 0.5f});
    rt.SetSizeDelta({w, h});
    rt.SetLocalPosition(camera.ViewportToWorldPoint({0.5f, 0.5f, d}));
}

void Canvas::Collect(Transform* t, std::vector<Graphic*>& out, bool root) const {
    SceneObject* o = t->sceneObject();
    if (!o || !o->ActiveInHierarchy()) return;
    if (!root && DrawsSeparately(o)) return;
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
    const Camera* cam = EffectiveCamera();
    std::vector<Vertex> world;
    for (Graphic* g : Graphics()) {
        const VertexHelper& mesh = g->mesh();
        RectTransform* rt = g->rectTransform();
        if (!rt || mesh.indices().empty()) continue;
        const float groupAlpha = CanvasGroup::GroupAlpha(rt);
        if (groupAlpha <= 0) continue;
        world.assign(mesh.vertices().begin(), mesh.vertices().end());
        for (Vertex& v : world) {
            Vector3 p = rt->TransformPoint({v.position.x, v.position.y, 0});
            if (cam) p = cam->WorldToScreenPoint(p);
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
