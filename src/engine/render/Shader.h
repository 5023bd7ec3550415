#pragma once
// Shaders are found by name in one registry. Each is a CPU program: for each pass it turns a
// material into the DrawState a backend draws with, and it says where a full-target blit lands.
// Built-in programs are registered on first use of the registry; later pieces add their own with
// Shader::Register. Shared, immutable after registration. Main thread only.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace rk::engine {

class Material;
struct DrawState;

// Names of the built-in programs.
inline constexpr std::string_view kShaderUIDefault = "UI/Default";
// Both atlas blit shaders: a blit draws the whole source into the "_DrawRect" rectangle
// (xMin, yMin, xMax, yMax in the target's texture coordinates) and leaves every other target
// pixel unchanged; pass 0 draws an immediate quad textured with "_MainTex". Both write the
// source pixels as they are (alpha included), so a page can be cleared with a transparent blit.
inline constexpr std::string_view kShaderDynamicAtlasBlit = "Magic/DynamicAtlas/GraphicBlit";
inline constexpr std::string_view kShaderPackingAtlasBlit = "DynamicAtlas/GraphicBlit";

// A property a shader declares, with the value a material reads until it sets its own.
struct ShaderProperty {
    std::string name;
    Vector4 defaultValue;
};

class Shader {
public:
    virtual ~Shader() = default;

    const std::string& name() const { return m_name; }
    int passCount() const { return m_passCount; }
    const std::vector<ShaderProperty>& properties() const { return m_properties; }
    // Whether the shader declares the property (id from Material::PropertyToID).
    bool HasProperty(int id) const;
    // The declared default; zero for a property the shader does not declare.
    Vector4 DefaultValue(int id) const;

    // Fills `state` for drawing with `material` in `pass` (texture, tint, blend). The caller has
    // already put the defaults in it, and sets the sampling from the texture afterwards. By
    // default: "_MainTex" x vertex colour, straight alpha.
    virtual void SetUpPass(const Material& material, int pass, DrawState& state) const;
    // Where a full-target blit through this shader lands, in the target's texture coordinates
    // (xMin, yMin, xMax, yMax); the whole target unless the program says otherwise.
    virtual Vector4 BlitRect(const Material& material) const { return {0.0f, 0.0f, 1.0f, 1.0f}; }

    // The shader registered under `name`; null when none is.
    static std::shared_ptr<const Shader> Find(std::string_view name);
    // Adds a program, replacing one of the same name.
    static void Register(std::shared_ptr<const Shader> shader);

protected:
    Shader(std::string name, std::initializer_list<ShaderProperty> properties, int passCount = 1);

private:
    std::string m_name;
    std::vector<ShaderProperty> m_properties;
    std::vector<int> m_propertyIds;
    int m_passCount = 1;
};

}  // namespace rk::engine
