#include "engine/particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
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
        g_renderHook = Engine::Current().AddFrameHook(FramePhase::Render, [] { DrawAll(); }, -1);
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
    const Quaternion toCamera = Quaternion::Inverse(camera.transform()->Rotation());
    // Velocities of local particles turn with the system before they reach the camera.
    const Quaternion velocityToCamera = local && tr ? toCamera * tr->Rotation() : toCamera;
    const float sizeScale = SizeScale(*ps);
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    const float tanHalf = std::tan(camera.fieldOfView * 0.5f * kDegToRad);
    const float pixelsHigh = float(camera.pixelHeight());
    const float orthoUnit = pixelsHigh / std::max(2.0f * camera.orthographicSize, 1e-6f);
    const bool sheet = ps->textureSheetAnimation.enabled;
    const bool stretch = renderMode == ParticleSystemRenderMode::Stretch;

    vertices.reserve(vertices.size() + n * 4);
    indices.reserve(indices.size() + n * 6);
    for (size_t i = 0; i < n; ++i) {
        const Vector3 world = ps->WorldPosition(i);
        const Vector3 screen = camera.WorldToScreenPoint(world);
        if (!camera.orthographic && screen.z <= camera.nearClipPlane) continue;
        const float unit =
            camera.orthographic ? orthoUnit : pixelsHigh / std::max(2.0f * screen.z * tanHalf, 1e-6f);
        const float size = ps->CurrentSize(i) * sizeScale * unit;
        float halfW = size * 0.5f, halfH = size * 0.5f;
        float c = 1.0f, s = 0.0f;
        if (stretch) {
            const Vector3 v = velocityToCamera *
                              (Vector3{d.vx[i], d.vy[i], d.vz[i]} + ps->OverLifetimeVelocity(i));
            const float len2 = std::sqrt(v.x * v.x + v.y * v.y);
            const float speed = v.Magnitude();
            halfH = 0.5f * (size * lengthScale + velocityScale * speed * sizeScale * unit);
            // The quad's long side (its local y) along the velocity on screen.
            if (len2 > 1e-12f) c = v.y / len2, s = -v.x / len2;
        } else if (d.rotation[i] != 0.0f) {
            c = std::cos(d.rotation[i]);
            s = std::sin(d.rotation[i]);
        }
        const Color color = ps->CurrentColor(i);
        Rect uv{0, 0, 1, 1};
        if (sheet)
            uv = ParticleSystem::SheetTile(ps->textureSheetAnimation, d.lifetime[i], d.remaining[i],
                                           d.seed[i]);
        auto corner = [&](float x, float y) -> Vector2 {
            return {screen.x + x * c - y * s, screen.y + x * s + y * c};
        };
        const uint32_t base = uint32_t(vertices.size());
        vertices.push_back({corner(-halfW, -halfH), color, {uv.x, uv.y}});
        vertices.push_back({corner(-halfW, halfH), color, {uv.x, uv.y + uv.height}});
        vertices.push_back({corner(halfW, halfH), color, {uv.x + uv.width, uv.y + uv.height}});
        vertices.push_back({corner(halfW, -halfH), color, {uv.x + uv.width, uv.y}});
        for (uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) indices.push_back(base + k);
    }
}

void ParticleSystemRenderer::DrawAll() {
    const std::shared_ptr<RenderTexture>& frame = Graphics::ScreenTarget();
    DrawScratch& scratch = Scratch();
    scratch.order.clear();
    for (ParticleSystemRenderer* r : EnabledRenderers())
        if (r->IsActiveAndEnabled()) scratch.order.push_back(r);
    if (scratch.order.empty()) return;
    std::stable_sort(scratch.order.begin(), scratch.order.end(),
                     [](const auto* a, const auto* b) { return a->sortingOrder < b->sortingOrder; });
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
            const Material& material = r->sharedMaterial ? *r->sharedMaterial : DefaultParticleMaterial();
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
