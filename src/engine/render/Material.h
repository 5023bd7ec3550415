#pragma once
// Materials: a shader found by name and a property map (floats, ints, vectors, colours,
// textures) plus keywords. Plain values shared through std::shared_ptr; a material keeps its
// textures alive. Copying keeps the name, the shader, every property and every keyword.
// Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace rk::engine {

class Shader;
class Texture;

class Material {
public:
    // Throws std::invalid_argument for a null shader, or a name no shader is registered under.
    explicit Material(std::shared_ptr<const Shader> shader);
    explicit Material(std::string_view shaderName);
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    // One id per property name for the whole run (the same name always gives the same id).
    static int PropertyToID(std::string_view name);
    static const std::string& PropertyName(int id);

    std::string name;

    const std::shared_ptr<const Shader>& shader() const { return m_shader; }
    // A null shader is ignored.
    void SetShader(std::shared_ptr<const Shader> shader);
    int passCount() const;

    // Whether the material's shader declares the property.
    bool HasProperty(int id) const;
    bool HasProperty(std::string_view name) const { return HasProperty(PropertyToID(name)); }

    // Getters answer the value set on this material, else the shader's default, else zero.
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(PropertyToID(name), value); }
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(PropertyToID(name)); }
    void SetInt(int id, int value);
    void SetInt(std::string_view name, int value) { SetInt(PropertyToID(name), value); }
    int GetInt(int id) const;
    int GetInt(std::string_view name) const { return GetInt(PropertyToID(name)); }
    void SetVector(int id, Vector4 value);
    void SetVector(std::string_view name, Vector4 value) { SetVector(PropertyToID(name), value); }
    Vector4 GetVector(int id) const;
    Vector4 GetVector(std::string_view name) const { return GetVector(PropertyToID(name)); }
    void SetColor(int id, Color value);
    void SetColor(std::string_view name, Color value) { SetColor(PropertyToID(name), value); }
    Color GetColor(int id) const;
    Color GetColor(std::string_view name) const { return GetColor(PropertyToID(name)); }
    void SetTexture(int id, std::shared_ptr<Texture> texture);
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
        SetTexture(PropertyToID(name), std::move(texture));
    }
    // Null when none is set.
    std::shared_ptr<Texture> GetTexture(int id) const;
    std::shared_ptr<Texture> GetTexture(std::string_view name) const {
        return GetTexture(PropertyToID(name));
    }

    // "_MainTex" and "_Color".
    std::shared_ptr<Texture> mainTexture() const;
    void SetMainTexture(std::shared_ptr<Texture> texture);
    Color color() const;
    void SetMainColor(Color value);

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::vector<std::string>& shaderKeywords() const { return m_keywords; }

    // Selects this material and pass for the immediate drawing of engine/render/Graphics.h (GL);
    // false (nothing selected) for a pass the shader does not have.
    bool SetPass(int pass) const;

private:
    struct Value {
        int id = 0;
        Vector4 vector;
        std::shared_ptr<Texture> texture;
        bool isTexture = false;
    };
    Value* Find(int id);
    const Value* Find(int id) const;
    Value& Slot(int id);

    std::shared_ptr<const Shader> m_shader;
    std::vector<Value> m_values;
    std::vector<std::string> m_keywords;
};

}  // namespace rk::engine
