#pragma once
// Particle effects among UI elements. UIParticlesLayer gives the particle renderers of its
// subtree the sorting order of the nearest sorting canvas above plus its `layer`, so effects
// draw at the right depth against the UI. ParticleSystemProxy drives an effect made of several
// systems (the one on its object and those on its direct children, with their subtrees) as one.
// UIParticles is a UI graphic that draws the particles of the system on its object inside the
// canvas mesh (billboards or stretched billboards, sheet tiles included), so they mask, sort and
// batch as UI; it switches the system's own renderer off. Components; systems and renderers are
// held weakly (a destroyed one reads as none). Main thread only.
#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/particles/ParticleMeshMath.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/ui/Graphic.h"

namespace rk {

class UIParticlesLayer : public engine::Component {
    RK_COMPONENT(UIParticlesLayer)
    UIParticlesLayer() { SetNoFrameCalls(); }

    int layer = 0;

    // A base of 1 or more is used as given; 0 or less looks for the sorting canvas above.
    void UpdateParticleLayer(int baseLayer);
    int BaseLayer() const { return baseLayer; }

protected:
    void OnEnable() override;

private:
    void UpdateChildren(engine::Transform* t);
    int baseLayer = 0;
    bool m_updatedOnce = false;
};

class ParticleSystemProxy : public engine::Component {
    RK_COMPONENT(ParticleSystemProxy)
    ParticleSystemProxy() { SetNoFrameCalls(); }

    float destroyOnTime = 0;  // kept for scripts; the proxy does not read it

    bool Loop() const;
    void SetLoop(bool v);
    bool Prewarm() const;
    void SetPrewarm(bool v);
    bool PlayOnAwake() const;
    void SetPlayOnAwake(bool v);
    bool IsPlaying() const { return isPlaying; }
    bool IsPaused() const { return isPaused; }
    bool IsStopped() const { return isStopped; }

    void Play();
    void Stop();
    void Pause();
    void Resume();
    void Restart();

    size_t TopLevelCount() const { return _parentPsList.size(); }
    size_t AllCount() const { return _childrenPsList.size(); }
    void RemapReferences(const engine::ReferenceRemap& remap) override;

protected:
    void Awake() override;

private:
    enum class Flag { Playing, Paused, Stopped };
    void SetFlag(Flag f);
    engine::ParticleSystem* First() const;

    bool isPlaying = false;
    bool isPaused = false;
    bool isStopped = false;
    std::vector<engine::Ref<engine::ParticleSystem>> _parentPsList;
    std::vector<engine::Ref<engine::ParticleSystem>> _childrenPsList;
};

enum class UiParticleRenderMode : int { Billboard = 0, StreachedBillboard = 1 };

class UIParticles : public engine::Graphic {
    RK_COMPONENT(UIParticles)
    UIParticles() { KeepFrameCalls(); }

    float m_StretchedSpeedScale = 1;
    float m_StretchedLenghScale = 1;
    bool m_IgnoreTimescale = false;  // the system and those below it advance by real time

    engine::ParticleSystem* ParticleSystem() const { return m_ParticleSystem.Get(); }
    void SetParticleSystem(engine::ParticleSystem* ps);
    UiParticleRenderMode RenderMode() const { return m_RenderMode; }
    void SetRenderMode(UiParticleRenderMode mode);
    engine::ParticleSystemRenderer* Renderer() const { return m_ParticleSystemRenderer.Get(); }
    // The graphic's material, handed to the particle renderer as well.
    void SetMaterial(std::shared_ptr<engine::Material> material);

    std::shared_ptr<engine::Texture> mainTexture() const override;
    void RemapReferences(const engine::ReferenceRemap& remap) override;

protected:
    void Awake() override;
    void Update() override;
    void OnPopulateMesh(engine::VertexHelper& mesh, engine::Rect rect) override;

private:
    engine::Ref<engine::ParticleSystem> m_ParticleSystem;
    UiParticleRenderMode m_RenderMode = UiParticleRenderMode::Billboard;
    engine::Ref<engine::ParticleSystemRenderer> m_ParticleSystemRenderer;
    engine::SheetTileTable m_tiles;
    int m_drawnCount = 0;  // particles in the last mesh, so a clear is drawn too
};

}  // namespace rk
