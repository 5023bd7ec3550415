#include "ui/UIParticles.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ReferenceRemap.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"

namespace rk {

using engine::Canvas;
using engine::Color;
using engine::Particle;
using PSys = engine::ParticleSystem;  // UIParticles has a member of the type's name
using engine::ParticleSystemRenderer;
using engine::Quaternion;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

namespace {
ParticleSystemRenderer* RendererOn(Transform* t) {
    engine::SceneObject* o = t ? t->sceneObject() : nullptr;
    return o ? o->GetComponent<ParticleSystemRenderer>() : nullptr;
}
}  // namespace

// ---- UIParticlesLayer

void UIParticlesLayer::OnEnable() {
    if (m_updatedOnce) return;
    m_updatedOnce = true;
    UpdateParticleLayer(0);
}

void UIParticlesLayer::UpdateParticleLayer(int b) {
    if (b <= 0) {
        baseLayer = 0;
        for (Transform* t = transform(); t; t = t->Parent()) {
            engine::SceneObject* o = t->sceneObject();
            Canvas* c = o ? o->GetComponent<Canvas>() : nullptr;
            if (c && c->overrideSorting) {
                baseLayer = c->sortOrder;
                break;
            }
        }
    } else {
        baseLayer = b;
    }
    if (ParticleSystemRenderer* r = RendererOn(transform())) r->sortingOrder = baseLayer + layer;
    UpdateChildren(transform());
}

void UIParticlesLayer::UpdateChildren(Transform* t) {
    if (!t) return;
    for (int i = 0; i < t->ChildCount(); ++i) {
        Transform* child = t->GetChild(i);
        engine::SceneObject* o = child->sceneObject();
        if (UIParticlesLayer* nested = o ? o->GetComponent<UIParticlesLayer>() : nullptr) {
            nested->UpdateParticleLayer(baseLayer);
            continue;
        }
        if (ParticleSystemRenderer* r = RendererOn(child)) r->sortingOrder = layer + baseLayer;
        UpdateChildren(child);
    }
}

// ---- ParticleSystemProxy

void ParticleSystemProxy::Awake() {
    _parentPsList.clear();
    _childrenPsList.clear();
    Transform* own = transform();
    auto systemOn = [](Transform* t) {
        engine::SceneObject* o = t ? t->sceneObject() : nullptr;
        return o ? o->GetComponent<PSys>() : nullptr;
    };
    if (PSys* ps = systemOn(own)) _parentPsList.emplace_back(ps);
    for (int i = 0; own && i < own->ChildCount(); ++i)
        if (PSys* ps = systemOn(own->GetChild(i))) _parentPsList.emplace_back(ps);
    if (_parentPsList.empty()) {
        SetEnabled(false);
        engine::Log::Error("没有找到任何粒子系统！");
        return;
    }
    for (const auto& top : _parentPsList)
        for (PSys* ps : PSys::InChildren(top->sceneObject())) _childrenPsList.emplace_back(ps);
}

void ParticleSystemProxy::RemapReferences(const engine::ReferenceRemap& remap) {
    remap(_parentPsList);
    remap(_childrenPsList);
}

PSys* ParticleSystemProxy::First() const {
    return _parentPsList.empty() ? nullptr : _parentPsList.front().Get();
}

bool ParticleSystemProxy::Loop() const {
    const PSys* ps = First();
    return ps && ps->main.loop;
}
bool ParticleSystemProxy::Prewarm() const {
    const PSys* ps = First();
    return ps && ps->main.prewarm;
}
bool ParticleSystemProxy::PlayOnAwake() const {
    const PSys* ps = First();
    return ps && ps->main.playOnAwake;
}
void ParticleSystemProxy::SetLoop(bool v) {
    for (const auto& ps : _childrenPsList)
        if (ps) ps->main.loop = v;
}
void ParticleSystemProxy::SetPrewarm(bool v) {
    for (const auto& ps : _childrenPsList)
        if (ps) ps->main.prewarm = v;
}
void ParticleSystemProxy::SetPlayOnAwake(bool v) {
    for (const auto& ps : _childrenPsList)
        if (ps) ps->main.playOnAwake = v;
}

void ParticleSystemProxy::SetFlag(Flag f) {
    if (_parentPsList.empty()) return;
    isPlaying = f == Flag::Playing;
    isPaused = f == Flag::Paused;
    isStopped = f == Flag::Stopped;
}

void ParticleSystemProxy::Play() {
    for (const auto& ps : _parentPsList)
        if (ps) ps->Play(true);
    SetFlag(Flag::Playing);
}

void ParticleSystemProxy::Stop() {
    for (const auto& ps : _parentPsList)
        if (ps) ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    SetFlag(Flag::Stopped);
}

void ParticleSystemProxy::Pause() {
    for (const auto& ps : _parentPsList)
        if (ps) ps->Pause(true);
    SetFlag(Flag::Paused);
}

void ParticleSystemProxy::Resume() {
    for (const auto& ps : _parentPsList)
        if (ps) {
            ps->Simulate(0, true, false);
            ps->Play(true);
        }
    SetFlag(Flag::Playing);
}

void ParticleSystemProxy::Restart() {
    for (const auto& ps : _parentPsList)
        if (ps) {
            ps->Simulate(0, true, true);
            ps->Play(true);
        }
    SetFlag(Flag::Playing);
}

// ---- UIParticles

void UIParticles::Awake() {
    engine::SceneObject* o = sceneObject();
    PSys* ps = o ? o->GetComponent<PSys>() : nullptr;
    ParticleSystemRenderer* r = o ? o->GetComponent<ParticleSystemRenderer>() : nullptr;
    if (r) {
        if (!material()) Graphic::SetMaterial(r->sharedMaterial);
        if (r->renderMode == engine::ParticleSystemRenderMode::Stretch)
            SetRenderMode(UiParticleRenderMode::StreachedBillboard);
    }
    SetParticleSystem(ps);
    m_ParticleSystemRenderer = r;
}

void UIParticles::RemapReferences(const engine::ReferenceRemap& remap) {
    remap(m_ParticleSystem);
    remap(m_ParticleSystemRenderer);
}

void UIParticles::SetParticleSystem(PSys* ps) {
    if (m_ParticleSystem.Get() == ps) return;
    m_ParticleSystem = ps;
    SetVerticesDirty();
}

void UIParticles::SetRenderMode(UiParticleRenderMode mode) {
    if (m_RenderMode == mode) return;
    m_RenderMode = mode;
    SetVerticesDirty();
}

void UIParticles::SetMaterial(std::shared_ptr<engine::Material> m) {
    Graphic::SetMaterial(std::move(m));
    if (ParticleSystemRenderer* r = m_ParticleSystemRenderer.Get()) r->sharedMaterial = material();
}

std::shared_ptr<engine::Texture> UIParticles::mainTexture() const {
    // Null samples as the toolkit's plain white.
    return material() ? material()->mainTexture() : nullptr;
}

void UIParticles::Update() {
    PSys* ps = m_ParticleSystem.Get();
    if (ps) {
        if (m_IgnoreTimescale && !ps->main.useUnscaledTime) {
            // The frame's own step then advances the effect by real time: a paused or finished
            // effect stays so, where simulating it here would start it again.
            for (PSys* each : PSys::InChildren(ps->sceneObject()))
                each->main.useUnscaledTime = true;
        }
        if (ps->isPlaying() || ps->particleCount() != m_drawnCount) {
            // A stopped and cleared system is drawn once more, empty.
            SetVerticesDirty();
        }
    }
    if (ParticleSystemRenderer* r = m_ParticleSystemRenderer.Get()) {
        // The graphic's material may have been set through the toolkit's own member.
        if (r->sharedMaterial != material()) r->sharedMaterial = material();
        if (r->Enabled()) r->SetEnabled(false);
    }
}

void UIParticles::OnPopulateMesh(engine::VertexHelper& mesh, engine::Rect rect) {
    PSys* ps = m_ParticleSystem.Get();
    if (!ps) {
        AddQuad(mesh, {rect.xMin(), rect.yMin()}, {rect.xMax(), rect.yMax()}, color(), {0, 0},
                {1, 1});
        m_drawnCount = 0;
        return;
    }
    const size_t capacity = size_t(std::max(ps->main.maxParticles, 0));
    if (m_Particles.size() < capacity) m_Particles.resize(capacity);
    const int n = ps->GetParticles(m_Particles);
    mesh.Clear();
    const bool world = ps->main.simulationSpace == engine::ParticleSystemSimulationSpace::World;
    for (int i = 0; i < n; ++i) AddParticleQuad(mesh, m_Particles[size_t(i)], *ps, world);
    m_drawnCount = n;
}

void UIParticles::AddParticleQuad(engine::VertexHelper& mesh, const Particle& p, const PSys& ps,
                                  bool world) {
    const Transform* own = transform();
    Vector3 centre = p.position;
    if (world && own) centre = own->InverseTransformPoint(centre);
    const float life = std::max(p.startLifetime, 1e-4f);
    const float age = p.startLifetime - p.remainingLifetime;
    const float relative = std::clamp(age / life, 0.0f, 1.0f);
    Vector3 size = p.size3D;
    // A turn about the view axis only (all the systems make) is done without a quaternion.
    bool flat = p.rotation3D.x == 0 && p.rotation3D.y == 0;
    float angleZ = p.rotation3D.z;

    if (m_RenderMode == UiParticleRenderMode::StreachedBillboard) {
        Vector3 v = p.velocity;
        const auto& vol = ps.velocityOverLifetime;
        if (vol.enabled)
            v += Vector3{vol.x.Evaluate(relative), vol.y.Evaluate(relative),
                         vol.z.Evaluate(relative)};
        if (world && own) v = own->InverseTransformDirection(v);
        const float speed = v.Magnitude();
        float angle = 0;
        if (speed * 1.0f >= 1e-15f)
            angle = std::acos(std::clamp(v.y / speed, -1.0f, 1.0f)) * 57.29578f;
        if (!(v.x < 0)) angle = -angle;
        flat = true;
        angleZ = angle;
        size.y = size.y * m_StretchedLenghScale + m_StretchedSpeedScale * speed;
    }

    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    const Vector3 local[4] = {{-hx, -hy, 0}, {-hx, hy, 0}, {hx, hy, 0}, {hx, -hy, 0}};
    Vector3 corners[4];
    if (flat) {
        const float radians = angleZ * 0.017453292f;
        const float c = angleZ == 0 ? 1.0f : std::cos(radians);
        const float s = angleZ == 0 ? 0.0f : std::sin(radians);
        for (int k = 0; k < 4; ++k)
            corners[k] = {local[k].x * c - local[k].y * s, local[k].x * s + local[k].y * c, 0};
    } else {
        const Quaternion rotation = Quaternion::Euler(p.rotation3D);
        for (int k = 0; k < 4; ++k) corners[k] = rotation * local[k];
    }
    engine::Rect uv{0, 0, 1, 1};
    if (ps.textureSheetAnimation.enabled)
        uv = PSys::SheetTile(ps.textureSheetAnimation, p.startLifetime, p.remainingLifetime,
                             p.randomSeed);
    const Vector2 uvs[4] = {{uv.x, uv.y},
                            {uv.x, uv.y + uv.height},
                            {uv.x + uv.width, uv.y + uv.height},
                            {uv.x + uv.width, uv.y}};
    const int first = mesh.currentVertCount();
    for (int k = 0; k < 4; ++k)
        mesh.AddVert({centre.x + corners[k].x, centre.y + corners[k].y}, p.color, uvs[k]);
    mesh.AddTriangle(first, first + 1, first + 2);
    mesh.AddTriangle(first + 2, first + 3, first);
}

}  // namespace rk
