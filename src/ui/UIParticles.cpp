/*
 * Sets renderer sorting orders, drives groups of particle systems and turns live particles into
 * canvas quads. The sorting part resolves a base order once and pushes it down the transform tree,
 * handing over to any nested layer component it meets. The proxy gathers its systems in Awake;
 * transport calls then go through the top-level list and property setters through the full list.
 * The graphic polls its system in Update, marks its vertices dirty when a new picture is needed,
 * and OnPopulateMesh later reads the particle storage and records how many it drew. That count is
 * what lets Update notice a change after playback ends.
 */
#include "ui/UIParticles.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ReferenceRemap.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/particles/ParticleMeshMath.h"
#include "engine/particles/ParticleMeshPasses.h"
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
using engine::Vertex;

namespace {
// Meshes are built on the main thread one at a time, so one set of scratch arrays serves every
// graphic.
engine::ParticleMeshPasses& Passes() {
    static engine::ParticleMeshPasses passes;
    return passes;
}

ParticleSystemRenderer* RendererOn(Transform* t) {
    engine::SceneObject* o = t ? t->sceneObject() : nullptr;
    return o ? o->GetComponent<ParticleSystemRenderer>() : nullptr;
}
}  // namespace

// ---- UIParticlesLayer

void UIParticlesLayer::OnEnable() {
    // Only the first enabling sorts the subtree. After reparenting, or after a change of `layer`,
    // UpdateParticleLayer has to be called explicitly.
    if (m_updatedOnce) return;
    m_updatedOnce = true;
    UpdateParticleLayer(0);
}

void UIParticlesLayer::UpdateParticleLayer(int b) {
    // The search starts at this object, so an overriding canvas on the object itself wins over
    // those above; with none found the base is 0. With a canvas order of 10 and a layer of 2, the
    // renderers below get 12.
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
        // A nested component receives the base alone, not this layer added to it: with base 10 and
        // its own layer 1 it gives 11. When the base is 0 or less it searches for its own canvas
        // instead. Its subtree is skipped here, otherwise the next steps would overwrite the
        // orders it has just set.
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
    // The object's own system comes first in the list, which makes it the one First() returns;
    // otherwise that is the first direct child with a system.
    if (PSys* ps = systemOn(own)) _parentPsList.emplace_back(ps);
    for (int i = 0; own && i < own->ChildCount(); ++i)
        if (PSys* ps = systemOn(own->GetChild(i))) _parentPsList.emplace_back(ps);
    // With no system found the component disables itself, and the empty list also keeps SetFlag
    // from ever reporting a state.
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

// The getters answer for this one system only, while the setters write to the whole subtree, so a
// getter does not tell whether all systems agree. If this system has been destroyed, the getters
// return false.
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

// The flags record the last command, not the live state: an effect that runs out by itself still
// reads as playing. Exactly one flag is true after a command on a non-empty list; before the first
// command all are false.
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
            // A step of zero time with restart false keeps the particles as they are, and Play
            // then carries on from there. Restart differs only in passing true, which begins the
            // simulation anew.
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
        // A material already set on the graphic wins over the renderer's. The base setter is
        // enough here, because the renderer is the source and needs nothing handed back.
        if (!material()) Graphic::SetMaterial(r->sharedMaterial);
        // Only the Stretch mode is carried over; for other renderer modes the graphic keeps the
        // mode it already has.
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
    // `m` has been moved from by now, so the material is read back from the graphic.
    if (ParticleSystemRenderer* r = m_ParticleSystemRenderer.Get()) r->sharedMaterial = material();
}

std::shared_ptr<engine::Texture> UIParticles::mainTexture() const {
    // Null samples as the toolkit's plain white.
    return material() ? material()->mainTexture() : nullptr;
}

void UIParticles::Update() {
    PSys* ps = m_ParticleSystem.Get();
    if (ps) {
        // The flag on the top system stands for the whole subtree: once it is set, the systems
        // below are not visited again. Clearing m_IgnoreTimescale later does not make this method
        // set the flags back.
        if (m_IgnoreTimescale && !ps->main.useUnscaledTime) {
            // The frame's own step then advances the effect by real time: a paused or finished
            // effect stays so, where simulating it here would start it again.
            for (PSys* each : PSys::InChildren(ps->sceneObject()))
                each->main.useUnscaledTime = true;
        }
        // If 40 particles were drawn and the system is then cleared, 0 differs from 40 and one
        // more mesh is built; that sets m_drawnCount to 0 and the rebuilding stops. A system that
        // is not playing and keeps its count costs no rebuild.
        if (ps->isPlaying() || ps->particleCount() != m_drawnCount) {
            // A stopped and cleared system is drawn once more, empty.
            SetVerticesDirty();
        }
    }
    if (ParticleSystemRenderer* r = m_ParticleSystemRenderer.Get()) {
        // The graphic's material may have been set through the toolkit's own member.
        if (r->sharedMaterial != material()) r->sharedMaterial = material();
        // Left enabled, the renderer would draw the same particles a second time outside the
        // canvas mesh. Testing every frame also catches a renderer that was switched on again.
        if (r->Enabled()) r->SetEnabled(false);
    }
}

void UIParticles::OnPopulateMesh(engine::VertexHelper& mesh, engine::Rect rect) {
    PSys* ps = m_ParticleSystem.Get();
    // Without a system the graphic is a plain quad over its rectangle in its own colour.
    if (!ps) {
        AddQuad(mesh, {rect.xMin(), rect.yMin()}, {rect.xMax(), rect.yMax()}, color(), {0, 0},
                {1, 1});
        m_drawnCount = 0;
        return;
    }
    mesh.Clear();
    const PSys::Storage& d = ps->storage();
    const size_t n = size_t(ps->particleCount());
    const bool world = ps->main.simulationSpace == engine::ParticleSystemSimulationSpace::World;
    const Transform* own = transform();
    // World particles come into the graphic's space through one affine map per frame, built
    // from the transform once instead of walking its parents per particle.
    Vector3 origin, axisX{1, 0, 0}, axisY{0, 1, 0}, axisZ{0, 0, 1};
    Quaternion toOwn = Quaternion::Identity();
    // The origin is the image of world zero, and each axis is the image of a unit vector minus
    // that origin. For a graphic at world x 100 with scale 2, origin.x is -50 and axisX.x is 0.5,
    // so a particle at world x 110 lands at -50 + 55 = 5. In other simulation spaces the identity
    // values leave positions unchanged.
    if (world && own) {
        origin = own->InverseTransformPoint({0, 0, 0});
        axisX = own->InverseTransformPoint({1, 0, 0}) - origin;
        axisY = own->InverseTransformPoint({0, 1, 0}) - origin;
        axisZ = own->InverseTransformPoint({0, 0, 1}) - origin;
        // Used for velocities only: they are turned into the graphic's space but not scaled or
        // shifted.
        toOwn = Quaternion::Inverse(own->Rotation());
    }
    const bool sheet = ps->textureSheetAnimation.enabled;
    if (sheet) m_tiles.Prepare(ps->textureSheetAnimation);
    const bool stretched = m_RenderMode == UiParticleRenderMode::StreachedBillboard;
    engine::ParticleMeshPasses& passes = Passes();
    // Stretched quads take their angle from the velocity and never read the sine and cosine
    // arrays, hence the false for them.
    passes.Run(*ps, !stretched);
    // These arrays belong to the shared passes and are reused by the next graphic's Run, so they
    // must not be kept beyond this call.
    const float* sizes = passes.size();
    const Color* colors = passes.color();
    const int* frames = passes.frame();
    const float* sines = passes.sin();
    const float* cosines = passes.cos();
    const auto& vol = ps->velocityOverLifetime;

    Vertex* q = mesh.AddQuads(n).data();
    for (size_t i = 0; i < n; ++i, q += 4) {
        const float x = d.px[i], y = d.py[i], z = d.pz[i];
        const Vector2 centre{origin.x + axisX.x * x + axisY.x * y + axisZ.x * z,
                             origin.y + axisX.y * x + axisY.y * y + axisZ.y * z};
        const float size = sizes[i];
        float hx = size * 0.5f, hy = size * 0.5f;
        float c = 1.0f, s = 0.0f;
        if (stretched) {
            // The floor on the lifetime prevents a division by zero. A lifetime of 2 with 0.5
            // remaining gives a relative age of 0.75.
            const float life = std::max(d.lifetime[i], 1e-4f);
            const float relative = std::clamp((d.lifetime[i] - d.remaining[i]) / life, 0.0f, 1.0f);
            Vector3 v{d.vx[i], d.vy[i], d.vz[i]};
            if (vol.enabled)
                v += Vector3{vol.x.Evaluate(relative), vol.y.Evaluate(relative),
                             vol.z.Evaluate(relative)};
            if (world && own) v = toOwn * v;
            const float speed = v.Magnitude();
            float angle = 0;
            // A particle almost at rest has no usable direction, so its angle stays 0 and no
            // division takes place. The clamp keeps rounding from pushing the ratio outside the
            // range of acos, which would give NaN.
            if (speed * 1.0f >= 1e-15f)
                angle = std::acos(std::clamp(v.y / speed, -1.0f, 1.0f)) * 57.29578f;
            // The angle is measured from straight up, counterclockwise positive. Motion to the
            // right gives acos(0) = 90, negated to -90, which turns the quad's long axis to the
            // right.
            if (!(v.x < 0)) angle = -angle;
            // Only the height stretches, equally to both sides of the centre. Size 10 and speed 30
            // with both scales at 1 give a length of 40, so hy is 20 while hx stays 5.
            hy = (size * m_StretchedLenghScale + m_StretchedSpeedScale * speed) * 0.5f;
            engine::FastSinCos(angle * 0.017453292f, s, c);
        } else {
            // Exact for a zero angle (sin 0, cos 1), so unrotated particles need no branch.
            s = sines[i], c = cosines[i];
        }
        const engine::Rect uv = sheet ? m_tiles[frames[i]] : engine::Rect{0, 0, 1, 1};
        const Color tint = colors[i];
        // Corners lower left, upper left, upper right, lower right, turned by (c, s).
        q[0] = {{centre.x - hx * c + hy * s, centre.y - hx * s - hy * c}, tint, {uv.x, uv.y}};
        q[1] = {{centre.x - hx * c - hy * s, centre.y - hx * s + hy * c},
                tint,
                {uv.x, uv.y + uv.height}};
        q[2] = {{centre.x + hx * c - hy * s, centre.y + hx * s + hy * c},
                tint,
                {uv.x + uv.width, uv.y + uv.height}};
        q[3] = {{centre.x + hx * c + hy * s, centre.y + hx * s - hy * c},
                tint,
                {uv.x + uv.width, uv.y}};
    }
    m_drawnCount = int(n);
}

}  // namespace rk
