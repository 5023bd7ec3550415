/*
 * Maps shader names to shared programs and turns a material's properties into draw state. The
 * first Find or Register builds the registry with the built-in programs; after that, lookups and
 * additions work on the same map. A program found there fills a DrawState through SetUpPass,
 * reading the material by property ids, and BlitRect places a full-target blit.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <unordered_map>

#include "engine/render/EffectShaders.h"
#include "engine/render/Material.h"
#include "engine/render/RenderBackend.h"

namespace rk::engine {

namespace {

// "UI/Default": texture x vertex colour x "_Color", straight alpha (premultiplied with the
// keyword).
class UiDefaultShader final : public Shader {
public:
    UiDefaultShader()
        : Shader(std::string(kShaderUIDefault), {{"_MainTex", {}}, {"_Color", {1, 1, 1, 1}}}) {}
    void SetUpPass(const Material& m, int, DrawState& s) const override {
        static const int mainTex = Material::PropertyToID("_MainTex");
        static const int color = Material::PropertyToID("_Color");
        // The state holds a raw pointer without ownership, so the texture must outlive the draw.
        s.texture = m.GetTexture(mainTex).get();
        s.tint = m.GetColor(color);
        s.blend = BlendMode::Alpha;
        if (!m.shaderKeywords().empty() && m.IsKeywordEnabled(kKeywordAlphaPremultiplyOn)) {
            // Blend and programs change together: this blend adds the source colour unscaled, so
            // the colour must already carry its alpha.
            s.blend = BlendMode::Premultiplied;
            s.program = PremultipliedPixel;
            s.span = PremultipliedSpan;
        }
    }
};

// The atlas blit programs: the source replaces the pixels of "_DrawRect".
class AtlasBlitShader final : public Shader {
public:
    explicit AtlasBlitShader(std::string_view name)
        : Shader(std::string(name), {{"_MainTex", {}}, {"_DrawRect", {0, 0, 1, 1}}}) {}
    void SetUpPass(const Material& m, int, DrawState& s) const override {
        static const int mainTex = Material::PropertyToID("_MainTex");
        s.texture = m.GetTexture(mainTex).get();
        s.blend = BlendMode::Replace;
    }
    // With the declared default (0, 0, 1, 1) the blit covers the whole target.
    Vector4 BlitRect(const Material& m) const override {
        static const int drawRect = Material::PropertyToID("_DrawRect");
        return m.GetVector(drawRect);
    }
};

struct Registry {
    std::unordered_map<std::string, std::shared_ptr<const Shader>> byName;
    Registry() {
        for (std::shared_ptr<const Shader> s : std::initializer_list<std::shared_ptr<const Shader>>{
                 std::make_shared<UiDefaultShader>(),
                 std::make_shared<AtlasBlitShader>(kShaderDynamicAtlasBlit),
                 std::make_shared<AtlasBlitShader>(kShaderPackingAtlasBlit)})
            byName[s->name()] = s;
        // Runs after the built-ins, so an effect shader of the same name replaces one.
        for (std::shared_ptr<const Shader>& s : MakeEffectShaders()) byName[s->name()] = s;
    }
};

Registry& Shaders() {
    // Built on the first call. Nothing the constructor runs may call Find or Register, since
    // re-entering a local static's initialisation is undefined.
    static Registry registry;
    return registry;
}

}  // namespace

// A pass count of zero or less becomes 1, so 0 and -2 both give one pass.
Shader::Shader(std::string name, std::initializer_list<ShaderProperty> properties, int passCount)
    : m_name(std::move(name)),
      m_properties(properties),
      m_passCount(passCount > 0 ? passCount : 1) {
    // Ids are added in property order, so index i means the same property in both vectors;
    // DefaultValue relies on this.
    for (const ShaderProperty& p : m_properties)
        m_propertyIds.push_back(Material::PropertyToID(p.name));
}

void Shader::SetUpPass(const Material& material, int, DrawState& state) const {
    static const int mainTex = Material::PropertyToID("_MainTex");
    state.texture = material.GetTexture(mainTex).get();
    state.blend = BlendMode::Alpha;
}

bool Shader::HasProperty(int id) const {
    return std::find(m_propertyIds.begin(), m_propertyIds.end(), id) != m_propertyIds.end();
}

Vector4 Shader::DefaultValue(int id) const {
    for (size_t i = 0; i < m_propertyIds.size(); ++i)
        if (m_propertyIds[i] == id) return m_properties[i].defaultValue;
    return {};
}

std::shared_ptr<const Shader> Shader::Find(std::string_view name) {
    Registry& r = Shaders();
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

void Shader::Register(std::shared_ptr<const Shader> shader) {
    // A null shader is ignored. std::move is only a cast here, so name() is still read before the
    // assignment takes the pointer.
    if (shader) Shaders().byName[shader->name()] = std::move(shader);
}

}  // namespace rk::engine
