// Script surface of the particle widgets: the sorting layer, the effect proxy and the UI graphic.
#include "engine/ComponentRegistry.h"
#include "script/ManagerClass.h"
#include "ui/UIParticles.h"

namespace rk {

// Registers the three component types with the engine before describing their members to the
// script registry. Plain fields are bound by member pointer, while state that has to pass through
// code on a write is bound as a getter and setter pair.
void RegisterUiParticles(script::Registry& reg) {
    engine::RegisterComponentType<UIParticlesLayer>("UIParticlesLayer");
    engine::RegisterComponentType<ParticleSystemProxy>("ParticleSystemProxy");
    engine::RegisterComponentType<UIParticles>("UIParticles");

    // These values are written as plain numbers, so the compiler does not compare them with a C++
    // enum. Scripts look the entries up by exactly this spelling.
    reg.Enum("UiParticleRenderMode").Value("Billboard", 0).Value("StreachedBillboard", 1);

    reg.Class<UIParticlesLayer>("UIParticlesLayer", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("layer", &UIParticlesLayer::layer)
        .Method("UpdateParticleLayer", &UIParticlesLayer::UpdateParticleLayer, {"baseLayer"});

    // Loop, Prewarm and PlayOnAwake can be written through their setters. The three state
    // properties have a getter alone, so scripts change them through methods such as Play, Pause
    // and Stop.
    reg.Class<ParticleSystemProxy>("ParticleSystemProxy", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Field("destroyOnTime", &ParticleSystemProxy::destroyOnTime)
        .Property("Loop", &ParticleSystemProxy::Loop, &ParticleSystemProxy::SetLoop)
        .Property("Prewarm", &ParticleSystemProxy::Prewarm, &ParticleSystemProxy::SetPrewarm)
        .Property("PlayOnAwake", &ParticleSystemProxy::PlayOnAwake,
                  &ParticleSystemProxy::SetPlayOnAwake)
        .Property("IsPlaying", &ParticleSystemProxy::IsPlaying)
        .Property("IsPaused", &ParticleSystemProxy::IsPaused)
        .Property("IsStopped", &ParticleSystemProxy::IsStopped)
        .Method("Play", &ParticleSystemProxy::Play)
        .Method("Stop", &ParticleSystemProxy::Stop)
        .Method("Pause", &ParticleSystemProxy::Pause)
        .Method("Resume", &ParticleSystemProxy::Resume)
        .Method("Restart", &ParticleSystemProxy::Restart);

    // The material property uses small lambdas that call the accessors on the UIParticles object
    // itself, whereas the other two properties bind member functions directly.
    reg.Class<UIParticles>("UIParticles", script::ObjectKind::Handle)
        .Base<engine::Graphic>()
        .Field("m_StretchedSpeedScale", &UIParticles::m_StretchedSpeedScale)
        .Field("m_StretchedLenghScale", &UIParticles::m_StretchedLenghScale)
        .Field("m_IgnoreTimescale", &UIParticles::m_IgnoreTimescale)
        .Property("ParticleSystem", &UIParticles::ParticleSystem, &UIParticles::SetParticleSystem)
        .Property("RenderMode", &UIParticles::RenderMode, &UIParticles::SetRenderMode)
        .Property(
            "material", [](const UIParticles& p) { return p.material(); },
            [](UIParticles& p, std::shared_ptr<engine::Material> m) {
                // The parameter is already this lambda's own shared reference, so moving it passes
                // that reference on without raising the count again.
                p.SetMaterial(std::move(m));
            });
}

}  // namespace rk
