#pragma once
// How a particle system on the same object is drawn: each particle a quad facing the camera
// (Billboard) or stretched along its velocity (Stretch), textured by the material (and its
// sheet tile when texture-sheet animation is on), tinted by the particle's colour. Enabled
// renderers draw in the render step, camera by camera (lower depth first, the layers the camera
// sees), after the cameras cleared and before the canvases, in ascending sortingOrder (ties in
// the order they were enabled). UIParticles switches the renderer off and draws the particles
// inside the UI instead. Owned by its SceneObject; main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/render/RenderBackend.h"

namespace rk::engine {

class Camera;
class Material;
class ParticleSystem;

enum class ParticleSystemRenderMode : int { Billboard = 0, Stretch = 1 };

class ParticleSystemRenderer : public Component {
    RK_COMPONENT(ParticleSystemRenderer)
    ParticleSystemRenderer() { SetNoFrameCalls(); }

    ParticleSystemRenderMode renderMode = ParticleSystemRenderMode::Billboard;
    float lengthScale = 2.0f;                  // stretched: length as a multiple of the size
    float velocityScale = 0.0f;                // stretched: extra length per unit of speed
    std::shared_ptr<Material> sharedMaterial;  // null: the plain textured default
    std::shared_ptr<Material> trailMaterial;   // kept for effects that swap shaders
    int sortingOrder = 0;

    ParticleSystem* system() const;
    // The particles as seen through `camera`, in the camera target's pixels: four vertices and
    // six indices per particle, appended. Buffers are the caller's, so a warm frame allocates
    // nothing.
    void BuildMesh(const Camera& camera, std::vector<Vertex>& vertices,
                   std::vector<uint32_t>& indices) const;
    // Draws through every camera that sees it, as the render step does.
    static void DrawAll();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace rk::engine
