// CommonUtils.ReplaceShaders: materials re-bound to the shader registered under their shader's
// name.
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/render/Material.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Shader.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/CommonUtils.h"

namespace rk {

namespace {

void Rebind(const std::shared_ptr<engine::Material>& m) {
    if (m) CommonUtils::ReplaceShaders(m.get());
}

// Handles the object's own components before recursing into its children, so the call depth equals
// the depth of the hierarchy. No active flag is tested, which is how inactive objects get
// included.
void RebindDescending(engine::Transform* t) {
    for (size_t i = 0; i < t->sceneObject()->ComponentCount(); ++i) {
        engine::Component* c = t->sceneObject()->ComponentAt(i);
        if (auto* image = dynamic_cast<engine::Image*>(c))
            Rebind(image->material());
        else if (auto* raw = dynamic_cast<engine::RawImage*>(c))
            Rebind(raw->material());
        else if (auto* text = dynamic_cast<engine::Text*>(c))
            Rebind(text->material());
        else if (auto* particles = dynamic_cast<engine::ParticleSystemRenderer*>(c)) {
            // The shared material object itself is changed, so whatever else holds it sees the new
            // shader too.
            Rebind(particles->sharedMaterial);
            Rebind(particles->trailMaterial);
        }
    }
    for (int i = 0; i < t->ChildCount(); ++i) RebindDescending(t->GetChild(i));
}

}  // namespace

void CommonUtils::ReplaceShaders(engine::Material* material) {
    if (!material || !material->shader()) return;
    // Find's result is passed on unchecked, so keeping the old shader under an unregistered name
    // is left to these two calls.
    material->SetShader(engine::Shader::Find(material->shader()->name()));
}

void CommonUtils::ReplaceShaders(const engine::Shader* shader) {
    // The result is dropped: no material is touched here, and the lookup is the whole effect.
    if (shader) engine::Shader::Find(shader->name());
}

void CommonUtils::ReplaceShaders(engine::SceneObject* obj) {
    if (obj) RebindDescending(obj->transform());
}

}  // namespace rk
