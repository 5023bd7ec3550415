/*
 * Rebuilds and draws UI canvases in two steps of a frame. At UiRebuild a canvas with its own place
 * in the order fits its rect, runs dirty layouts and rebuilds stale meshes; at Render one shared
 * hook sorts the canvases and draws their trees into the screen target. The list of enabled
 * canvases owns the shared hooks: the first canvas in adds them, the last one out removes them.
 * Drawing passes fade and clip down the hierarchy by value and gathers triangles in one pending
 * batch, flushed when the draw state changes and once more at the end of the canvas.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/ComponentCast.h"
#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/text/Font.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask2D.h"

namespace rk::engine {

namespace {
// Enabled canvases in the order they were enabled, and the one render hook that draws them all
// (there while any is enabled).
std::vector<Canvas*>& EnabledCanvases() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
int g_renderHook = 0;
int g_staleTextsHook = 0;
// Runs after the canvases' own rebuild hooks, added with the default order.
constexpr int kStaleTextsOrder = 1000;
// Bounds the work of one frame when texts keep growing pages for each other; what is still stale
// after the last round waits for the next frame's rebuild.
constexpr int kStaleTextRounds = 4;
// Counts up and is not reused, so two canvases that have woken never tie in the drawing order.
uint64_t g_nextSerial = 1;
}  // namespace

void Canvas::Awake() {
    m_serial = g_nextSerial++;
    // The hook captures this and stays while the canvas is disabled, so the callback checks the
    // state itself and OnDestroy must remove the hook.
    m_rebuildHook = Engine::Current().AddFrameHook(FramePhase::UiRebuild, [this] {
        // A nested canvas that does not sort on its own is rebuilt with its parent's tree.
        if (IsActiveAndEnabled() && SortsOnItsOwn()) RebuildGraphics();
    });
}

void Canvas::OnDestroy() {
    if (!Engine::Exists()) return;
    Engine::Current().RemoveFrameHook(m_rebuildHook);
    m_rebuildHook = 0;
}

void Canvas::OnEnable() {
    auto& list = EnabledCanvases();
    // Must be tested before the push below: an empty list marks the first canvas in, which adds
    // the hooks for them all.
    if (list.empty() && Engine::Exists()) {
        g_renderHook = Engine::Current().AddFrameHook(FramePhase::Render, [] {
            if (const auto& frame = rk::engine::Graphics::ScreenTarget()) DrawAll(*frame);
        });
        g_staleTextsHook = Engine::Current().AddFrameHook(FramePhase::UiRebuild,
                                                          &Canvas::RebuildStaleTexts,
                                                          kStaleTextsOrder);
    }
    list.push_back(this);
}

void Canvas::OnDisable() {
    auto& list = EnabledCanvases();
    // Erased before the tests below, so an empty list means this was the last enabled canvas.
    std::erase(list, this);
    if (list.empty() && g_renderHook) {
        if (Engine::Exists()) Engine::Current().RemoveFrameHook(g_renderHook);
        // Zeroed even when the engine is gone, so a dead id is not removed later.
        g_renderHook = 0;
    }
    if (list.empty() && g_staleTextsHook) {
        if (Engine::Exists()) Engine::Current().RemoveFrameHook(g_staleTextsHook);
        g_staleTextsHook = 0;
    }
}

Canvas* Canvas::rootCanvas() const {
    const Canvas* found = this;
    SceneObject* o = sceneObject();
    // Walks to the very top instead of stopping at the first hit, so the last enabled canvas
    // found, the outermost, wins. Disabled ones are passed over.
    for (Transform* t = o ? o->transform()->Parent() : nullptr; t; t = t->Parent()) {
        SceneObject* p = t->sceneObject();
        if (Canvas* c = p ? p->GetComponent<Canvas>() : nullptr)
            if (c->Enabled()) found = c;
    }
    return const_cast<Canvas*>(found);
}

Camera* Canvas::EffectiveCamera() const {
    // Mode and camera come from the root, so a nested canvas's own renderMode and worldCamera have
    // no effect here.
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
    // With a root of sortOrder 5 and a plain nested canvas of 9, the result is 5. The loop ends
    // because it climbs each time and a root sorts on its own.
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

// A disabled nested canvas gives false, so its graphics are drawn as part of the canvas above.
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
        // Tuples compare left to right: a camera canvas at depth 5 with order 10 gives (0, 5, 10,
        // ...) and draws before an overlay of order -3 with (1, 0, -3, ...).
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
    // With the pivot centred, half the size puts the lower left corner at (0, 0): a 1920 x 1080
    // screen gives (960, 540).
    rt->SetLocalPosition({w * 0.5f, h * 0.5f, 0});
}

void Canvas::FitCamera(RectTransform& rt, const Camera& camera) const {
    const float w = float(camera.pixelWidth()), h = float(camera.pixelHeight());
    const float d = planeDistance;
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    // Height of the view in world units at the plane. A 60 degree field of view at distance 100
    // gives 2 * 100 * tan(30°), about 115.5, so with 1080 pixels one unit is about 0.107.
    const float viewHeight = camera.orthographic
                                 ? 2.0f * camera.orthographicSize
                                 : 2.0f * d * std::tan(camera.fieldOfView * 0.5f * kDegToRad);
    // One canvas unit is one of the camera's pixels at the plane.
    const float unit = h > 0 && std::isfinite(viewHeight) ? viewHeight / h : 0.0f;
    rt.SetRotation(camera.transform()->Rotation());
    // The scale is 0 when the camera has no pixel height or the view height is not finite, which
    // keeps infinities out of the transform.
    rt.SetLocalScale({unit, unit, unit});
    rt.SetPivot({0.5f, 0.5f});
    rt.SetSizeDelta({w, h});
    // A world point can go in as the local position because FitScreen lets only a rect without a
    // parent get here.
    rt.SetLocalPosition(camera.ViewportToWorldPoint({0.5f, 0.5f, d}));
}

// Lists an object's own graphics before its children's, the same order as DrawTree. The root flag
// skips the DrawsSeparately test, which would otherwise stop a canvas at its own object.
void Canvas::Collect(Transform* t, std::vector<Graphic*>& out, bool root) const {
    SceneObject* o = t->sceneObject();
    if (!o || !o->ActiveInHierarchy()) return;
    if (!root && DrawsSeparately(o)) return;
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        auto* g = CachedCast<Graphic>(o->ComponentAt(i));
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
    // Order matters: the screen rect is set before the layouts that work inside it, and both come
    // before the rect comparison below.
    FitScreen();
    SceneObject* o = sceneObject();
    if (!o) return;
    LayoutRebuilder::RebuildDirty(o->transform());
    m_rebuildList.clear();
    Collect(o->transform(), m_rebuildList, true);
    for (Graphic* g : m_rebuildList) {
        RectTransform* rt = g->rectTransform();
        // A layout may resize a graphic without marking it dirty, so the current rect is compared
        // with the one its mesh was built for.
        if (rt && !(rt->rect() == g->m_builtRect)) g->SetVerticesDirty();
        if (g->IsDirty() || g->NeedsRebuild()) g->Rebuild();
    }
    // A text built later in the pass may have grown a glyph atlas an earlier one samples.
    m_builtAtlasChanges = Font::AtlasChanges();
    // The change count was stored before this loop, so a page grown in here leaves this canvas out
    // of date and RebuildStaleTexts picks it up.
    for (Graphic* g : m_rebuildList)
        if (g->NeedsRebuild()) g->Rebuild();
}

void Canvas::RebuildStaleTexts() {
    // Nothing to do on a frame that changed no page. Otherwise the canvases checked before the
    // change collect again (a rebuild may have added or removed graphics) and rebuild the texts
    // that sample an older page; that may grow a page once more, hence the rounds.
    auto& list = EnabledCanvases();
    for (int round = 0; round < kStaleTextRounds; ++round) {
        bool stale = false;
        // Goes by index and reads the size again on each step, so the loop holds no iterator that
        // a list grown during a rebuild would invalidate.
        for (size_t i = 0; i < list.size(); ++i) {
            Canvas* c = list[i];
            const uint64_t changes = Font::AtlasChanges();
            if (c->m_builtAtlasChanges == changes) continue;
            // Stored before rebuilding, so a page this canvas grows itself is noticed next round.
            // If the count goes from 7 to 8 in its rebuild, it holds 7 and is checked again.
            c->m_builtAtlasChanges = changes;
            SceneObject* o = c->sceneObject();
            if (!o || !c->IsActiveAndEnabled() || !c->SortsOnItsOwn()) continue;
            stale = true;
            c->m_rebuildList.clear();
            c->Collect(o->transform(), c->m_rebuildList, true);
            for (Graphic* g : c->m_rebuildList)
                if (g->NeedsRebuild()) g->Rebuild();
        }
        if (!stale) break;
    }
}

namespace {

// Pixels whose centres lie in the rect.
RectInt ScissorFor(const Rect& r) {
    auto edge = [](float v) {
        // Gives the first pixel whose centre is at or past v: 10.5 gives 10 and 10.6 gives 11.
        // Used for both ends, it makes the range half-open, so rects that share an edge share no
        // pixel. The clamp keeps huge or infinite values within what int can hold.
        return int(std::clamp(std::ceil(v - 0.5f), -float(1 << 24), float(1 << 24)));
    };
    const int x0 = edge(r.xMin()), y0 = edge(r.yMin());
    // An inverted rect gets size 0 instead of a negative one.
    return {x0, y0, std::max(edge(r.xMax()) - x0, 0), std::max(edge(r.yMax()) - y0, 0)};
}

// The scissor rect counts only while scissoring is on, and the params only with a program, so
// unused leftovers do not split a batch.
bool SameState(const DrawState& a, const DrawState& b) {
    return a.texture == b.texture && a.tint == b.tint && a.blend == b.blend &&
           a.filter == b.filter && a.wrap == b.wrap && a.scissor == b.scissor &&
           (!a.scissor || a.scissorRect == b.scissorRect) && a.program == b.program &&
           a.span == b.span &&
           (!a.program || a.params == b.params);
}

}  // namespace

void Canvas::FlushBatch(Texture& target) {
    if (!m_batchIndices.empty())
        GetRenderBackend().DrawTriangles(target, m_batchVertices, m_batchIndices, m_batchState);
    // Clearing keeps the capacity, so later batches reuse the memory.
    m_batchVertices.clear();
    m_batchIndices.clear();
}

void Canvas::DrawGraphic(const Graphic& g, float alpha, bool clipped, Rect clip,
                         Texture& target) {
    const VertexHelper& mesh = g.mesh();
    RectTransform* rt = g.rectTransform();
    if (!rt || mesh.indices().empty() || alpha <= 0) return;
    if (g.cullTransparentMesh && g.color().a * alpha <= 0) return;
    // A graphic that is not maskable ignores the masks above it altogether.
    clipped = clipped && g.maskable;
    if (clipped && (clip.width <= 0 || clip.height <= 0)) return;

    const std::shared_ptr<Material>& chosen = g.material();
    const Material& material = chosen ? *chosen : *Graphic::DefaultMaterial();
    DrawState state;
    material.shader()->SetUpPass(material, 0, state);
    const std::shared_ptr<Texture> texture = g.mainTexture();
    // The graphic's own texture wins; without one, whatever the material's pass set up stays.
    if (texture) state.texture = texture.get();
    if (state.texture) {
        state.filter = state.texture->filterMode;
        state.wrap = state.texture->wrapMode;
    }
    if (clipped) {
        state.scissor = true;
        state.scissorRect = ScissorFor(clip);
    }
    // The pending triangles must go out under the old state, before the next line replaces it.
    if (!m_batchIndices.empty() && !SameState(state, m_batchState)) FlushBatch(target);
    m_batchState = state;

    // The rect's local frame as an affine map: one walk up the hierarchy per graphic.
    const Vector3 o = rt->TransformPoint({0, 0, 0});
    // The axes are where local unit steps land. With the origin at (100, 50) and a scale of 2, ax
    // is (2, 0, 0) and ay (0, 2, 0), so vertex (10, 5) lands at (120, 60).
    const Vector3 ax = rt->TransformPoint({1, 0, 0}) - o;
    const Vector3 ay = rt->TransformPoint({0, 1, 0}) - o;
    // Serves both as the offset for this mesh's indices and as the size to roll back to if the
    // graphic turns out to be off screen.
    const size_t base = m_batchVertices.size();
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Vertex& v : mesh.vertices()) {
        Vertex w = v;
        if (m_drawCamera) {
            // Through a camera the map is projective: each vertex goes to the screen on its own.
            const Vector3 world = o + ax * v.position.x + ay * v.position.y;
            const Vector3 screen = m_drawCamera->WorldToScreenPoint(world);
            w.position = {screen.x, screen.y};
        } else {
            w.position = {o.x + ax.x * v.position.x + ay.x * v.position.y,
                          o.y + ax.y * v.position.x + ay.y * v.position.y};
        }
        // Fades the copy, not the graphic's mesh, so a changing group alpha needs no rebuild.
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
        // Drops this graphic's vertices alone; neighbours already in the batch stay, and no index
        // refers to the dropped ones yet.
        m_batchVertices.resize(base);
        return;
    }
    // Mesh indices start at 0, so with 8 vertices already pending index 2 becomes 10.
    for (uint32_t i : mesh.indices()) m_batchIndices.push_back(uint32_t(base) + i);
    if (state.texture == &target) {
        // Sampling the target itself: the material path draws from a copy.
        Material copy(material);
        copy.SetMainTexture(texture);
        rk::engine::Graphics::DrawTriangles(target, m_batchVertices, m_batchIndices, copy, 0,
                                            clipped ? &state.scissorRect : nullptr);
        // Already drawn, so the buffers are emptied to keep the next flush from drawing it twice.
        m_batchVertices.clear();
        m_batchIndices.clear();
    }
}

// Alpha and clip are passed by value, so what an object adds reaches its subtree but not its
// siblings.
void Canvas::DrawTree(Transform* t, bool root, float alpha, bool clipped, Rect clip,
                      Texture& target) {
    SceneObject* o = t->sceneObject();
    if (!o || !o->ActiveInHierarchy()) return;
    if (!root && DrawsSeparately(o)) return;  // it draws at its own place in the order
    float own = 1.0f;
    bool ignoreParents = false;
    // Runs through all components before any graphic is drawn, so a group or mask counts even when
    // it comes after the graphic on the same object.
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        Component* c = o->ComponentAt(i);
        if (auto* group = CachedCast<CanvasGroup>(c)) {
            if (!group->IsActiveAndEnabled()) continue;
            own *= group->alpha();
            ignoreParents = ignoreParents || group->ignoreParentGroups;
        } else if (auto* mask = CachedCast<RectMask2D>(c)) {
            if (!mask->IsActiveAndEnabled()) continue;
            // The first mask is taken as it is and later ones narrow it: x from 0 to 100 met by 50
            // to 150 leaves 50 to 100.
            clip = clipped ? IntersectRects(clip, mask->ScreenRect()) : mask->ScreenRect();
            clipped = true;
        }
    }
    // Under an inherited 0.5, a group of 0.5 gives 0.25, or 0.5 if it ignores its parents.
    alpha = ignoreParents ? own : alpha * own;
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        auto* g = CachedCast<Graphic>(o->ComponentAt(i));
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
    // Looked up once per canvas, as finding it walks up the hierarchy; DrawGraphic reads it for
    // each vertex.
    m_drawCamera = EffectiveCamera();
    DrawTree(root, true, alpha, false, {}, target);
    // The last batch has no following state change to push it out, and the next Draw would clear
    // it.
    FlushBatch(target);
    m_drawCamera = nullptr;
}

}  // namespace rk::engine
