#include "engine/particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/particles/ParticleMeshMath.h"
#include "engine/particles/ParticleMeshPasses.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"

namespace rk::engine {

namespace {
std::vector<ParticleSystemRenderer*>& EnabledRenderers() {
    static std::vector<ParticleSystemRenderer*> list;
    return list;
}
int g_renderHook = 0;

// Meshes are built on the main thread one at a time, so one table and one chunk serve every
// renderer.
SheetTileTable& SheetTiles() {
    static SheetTileTable table;
    return table;
}
QuadChunk& Chunk() {
    static QuadChunk chunk;
    return chunk;
}
ParticleMeshPasses& Passes() {
    static ParticleMeshPasses passes;
    return passes;
}

struct DrawScratch {
    std::vector<ParticleSystemRenderer*> order;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};
DrawScratch& Scratch() {
    static DrawScratch s;
    return s;
}

const Material& DefaultParticleMaterial() {
    static const Material material{std::string_view(kShaderUIDefault)};
    return material;
}

float SizeScale(const ParticleSystem& ps) {
    const Transform* t = ps.transform();
    if (!t) return 1.0f;
    switch (ps.main.scalingMode) {
        case ParticleSystemScalingMode::Hierarchy:
            return std::abs(t->LossyScale().x);
        case ParticleSystemScalingMode::Local:
            return std::abs(t->LocalScale().x);
        case ParticleSystemScalingMode::Shape:
            return 1.0f;
    }
    return 1.0f;
}
}  // namespace

ParticleSystem* ParticleSystemRenderer::system() const {
    SceneObject* o = sceneObject();
    return o ? o->GetComponent<ParticleSystem>() : nullptr;
}

void ParticleSystemRenderer::OnEnable() {
    auto& list = EnabledRenderers();
    if (list.empty() && Engine::Exists())
        // Order -1: after the cameras cleared (-2), before the canvases (0).
        g_renderHook = Engine::Current().AddFrameHook(
            FramePhase::Render, [] { DrawAll(); }, -1);
    list.push_back(this);
}

void ParticleSystemRenderer::OnDisable() {
    auto& list = EnabledRenderers();
    std::erase(list, this);
    if (list.empty() && g_renderHook) {
        if (Engine::Exists()) Engine::Current().RemoveFrameHook(g_renderHook);
        g_renderHook = 0;
    }
}

void ParticleSystemRenderer::BuildMesh(const Camera& camera, std::vector<Vertex>& vertices,
                                       std::vector<uint32_t>& indices) const {
    const ParticleSystem* ps = system();
    if (!ps || ps->particleCount() == 0) return;
    const ParticleSystem::Storage& d = ps->storage();
    const size_t n = size_t(ps->particleCount());
    const bool local = ps->main.simulationSpace == ParticleSystemSimulationSpace::Local;
    const Transform* tr = ps->transform();
    const Transform* camTr = camera.transform();
    const Quaternion toCamera = Quaternion::Inverse(camTr->Rotation());
    // Velocities of local particles turn with the system before they reach the camera.
    const Quaternion velocityToCamera = local && tr ? toCamera * tr->Rotation() : toCamera;
    const float sizeScale = SizeScale(*ps);
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    const float tanHalf = std::tan(camera.fieldOfView * 0.5f * kDegToRad);
    const Rect pixels = camera.pixelRect();
    const float aspect = camera.aspect();
    const bool ortho = camera.orthographic;
    const bool sheet = ps->textureSheetAnimation.enabled;
    const bool stretch = renderMode == ParticleSystemRenderMode::Stretch;

    // Stored position to camera space in one affine map (the camera's own projection below is
    // Camera::WorldToViewportPoint's, written out per particle).
    const ParticleSystem::Frame f = ps->WorldFrame();
    const Vector3 camPos = camTr->Position();
    const Vector3 mx = toCamera * f.axisX, my = toCamera * f.axisY, mz = toCamera * f.axisZ;
    const Vector3 mo = toCamera * (f.origin - camPos);

    // Per frame rather than per particle: the orthographic scale, the sheet's tiles, and the
    // looks of every particle, a pass per value.
    const float halfHOrtho = camera.orthographicSize;
    if (aspect == 0.0f || (ortho && halfHOrtho == 0.0f)) return;
    const float unitOrtho = 0.5f * pixels.height / halfHOrtho;
    const float unitXOrtho = 0.5f * pixels.width / (halfHOrtho * aspect);
    SheetTileTable& tiles = SheetTiles();
    if (sheet) tiles.Prepare(ps->textureSheetAnimation);
    ParticleMeshPasses& passes = Passes();
    passes.Run(*ps, !stretch);
    const float* sizes = passes.size();
    const Color* colors = passes.color();
    const int* frames = passes.frame();
    const float* sines = passes.sin();
    const float* cosines = passes.cos();

    // Quads are built in a small buffer that stays in the first-level cache and appended in
    // runs: resizing the big buffers first would write every byte twice.
    vertices.reserve(vertices.size() + n * 4);
    indices.reserve(indices.size() + n * 6);
    QuadChunk& chunk = Chunk();
    size_t drawn = 0;
    for (size_t i = 0; i < n; ++i) {
        if (drawn == QuadChunk::kQuads) {
            chunk.AppendTo(drawn, vertices, indices);
            drawn = 0;
        }
        const float x = d.px[i], y = d.py[i], z = d.pz[i];
        const Vector3 c{mo.x + mx.x * x + my.x * y + mz.x * z,
                        mo.y + mx.y * x + my.y * y + mz.y * z,
                        mo.z + mx.z * x + my.z * y + mz.z * z};
        if (!ortho && c.z <= camera.nearClipPlane) continue;
        // Pixels per camera-space unit at this depth, across and up (the same for every
        // particle through an orthographic camera: two divisions saved per particle).
        float unit = unitOrtho, unitX = unitXOrtho;
        if (!ortho) {
            const float halfH = c.z * tanHalf;
            if (halfH == 0.0f) continue;
            unit = 0.5f * pixels.height / halfH;
            unitX = 0.5f * pixels.width / (halfH * aspect);
        }
        const Vector2 screen{pixels.x + pixels.width * 0.5f + c.x * unitX,
                             pixels.y + pixels.height * 0.5f + c.y * unit};
        const float size = sizes[i] * sizeScale * unit;
        const Color color = colors[i];
        float halfW = size * 0.5f, halfLen = size * 0.5f;
        float cs = 1.0f, sn = 0.0f;
        if (stretch) {
            const Vector3 v = velocityToCamera *
                              (Vector3{d.vx[i], d.vy[i], d.vz[i]} + ps->OverLifetimeVelocity(i));
            const float onScreen = std::sqrt(v.x * v.x + v.y * v.y);
            halfLen =
                0.5f * (size * lengthScale + velocityScale * v.Magnitude() * sizeScale * unit);
            // The quad's long side (its local y) along the velocity on screen.
            if (onScreen > 1e-12f) cs = v.y / onScreen, sn = -v.x / onScreen;
        } else {
            // Exact for a zero angle (sin 0, cos 1), so unrotated particles need no branch.
            sn = sines[i], cs = cosines[i];
        }
        const Rect uv = sheet ? tiles[frames[i]] : Rect{0, 0, 1, 1};
        // Corners lower left, upper left, upper right, lower right of the unrotated quad.
        const float ax = halfW * cs, ay = halfW * sn;       // the half width turned
        const float bx = -halfLen * sn, by = halfLen * cs;  // the half length turned
        Vertex* q = chunk.vertices + drawn * 4;
        q[0] = {{screen.x - ax - bx, screen.y - ay - by}, color, {uv.x, uv.y}};
        q[1] = {{screen.x - ax + bx, screen.y - ay + by}, color, {uv.x, uv.y + uv.height}};
        q[2] = {
            {screen.x + ax + bx, screen.y + ay + by}, color, {uv.x + uv.width, uv.y + uv.height}};
        q[3] = {{screen.x + ax - bx, screen.y + ay - by}, color, {uv.x + uv.width, uv.y}};
        ++drawn;
    }
    chunk.AppendTo(drawn, vertices, indices);
}

void ParticleSystemRenderer::DrawAll() {
    const std::shared_ptr<RenderTexture>& frame = Graphics::ScreenTarget();
    DrawScratch& scratch = Scratch();
    scratch.order.clear();
    for (ParticleSystemRenderer* r : EnabledRenderers())
        if (r->IsActiveAndEnabled()) scratch.order.push_back(r);
    if (scratch.order.empty()) return;
    std::stable_sort(scratch.order.begin(), scratch.order.end(), [](const auto* a, const auto* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    std::vector<Camera*> cameras = Camera::allCameras();
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    for (const Camera* cam : cameras) {
        Texture* target = cam->targetTexture ? cam->targetTexture.get() : frame.get();
        if (!target) continue;
        for (const ParticleSystemRenderer* r : scratch.order) {
            if (!cam->SeesLayer(r->sceneObject()->Layer())) continue;
            scratch.vertices.clear();
            scratch.indices.clear();
            r->BuildMesh(*cam, scratch.vertices, scratch.indices);
            if (scratch.indices.empty()) continue;
            const Material& material =
                r->sharedMaterial ? *r->sharedMaterial : DefaultParticleMaterial();
            DrawState state;
            material.shader()->SetUpPass(material, 0, state);
            if (state.texture) {
                state.filter = state.texture->filterMode;
                state.wrap = state.texture->wrapMode;
            }
            GetRenderBackend().DrawTriangles(*target, scratch.vertices, scratch.indices, state);
        }
    }
}

}  // namespace rk::engine
