/*
 * Backs a material's properties with one small list of entries keyed by integer id. Names become
 * ids through a table shared by all materials, and the typed setters and getters then meet in a
 * few places: numbers, ints and colours all pass through one four-float vector, while textures sit
 * beside it in the same entry. Reads of numeric values fall back to the shader, which is why the
 * constructors and SetShader keep it from being null.
 */
#include "engine/render/Material.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace rk::engine {

namespace {

// The two members are inverses: an id is the index of its name in `names`, so entries must not be
// removed or reordered.
struct PropertyNames {
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};

PropertyNames& Names() {
    static PropertyNames names;
    return names;
}

Vector4 FromColor(Color c) {
    return {c.r, c.g, c.b, c.a};
}

}  // namespace

int Material::PropertyToID(std::string_view name) {
    PropertyNames& n = Names();
    auto it = n.ids.find(std::string(name));
    if (it != n.ids.end()) return it->second;
    const int id = static_cast<int>(n.names.size());
    n.names.emplace_back(name);
    n.ids.emplace(std::string(name), id);
    return id;
}

// The reference points into the growing name list, so registering a new name can invalidate it;
// copy the string to keep it. An unknown id gives an empty string.
const std::string& Material::PropertyName(int id) {
    static const std::string none;
    const PropertyNames& n = Names();
    return id >= 0 && size_t(id) < n.names.size() ? n.names[size_t(id)] : none;
}

Material::Material(std::shared_ptr<const Shader> shader) : m_shader(std::move(shader)) {
    if (!m_shader) throw std::invalid_argument("Material: the shader is null");
}

Material::Material(std::string_view shaderName) : m_shader(Shader::Find(shaderName)) {
    if (!m_shader)
        throw std::invalid_argument("Material: no shader named '" + std::string(shaderName) + "'");
    name = std::string(shaderName);
}

// Values already set stay in place, so they carry over to the new shader by id.
void Material::SetShader(std::shared_ptr<const Shader> shader) {
    if (shader) m_shader = std::move(shader);
}

int Material::passCount() const {
    return m_shader->passCount();
}

bool Material::HasProperty(int id) const {
    return m_shader->HasProperty(id);
}

Material::Value* Material::Find(int id) {
    for (Value& v : m_values)
        if (v.id == id) return &v;
    return nullptr;
}

const Material::Value* Material::Find(int id) const {
    for (const Value& v : m_values)
        if (v.id == id) return &v;
    return nullptr;
}

// Adding an entry may move the others, so use the returned reference before the next Slot call.
Material::Value& Material::Slot(int id) {
    if (Value* v = Find(id)) return *v;
    m_values.push_back({id, {}, nullptr, false});
    return m_values.back();
}

// Replaces all four components: after SetVector with (1, 2, 3, 4), SetFloat with 5 leaves (5, 0,
// 0, 0).
void Material::SetFloat(int id, float value) {
    Slot(id).vector = {value, 0.0f, 0.0f, 0.0f};
}

float Material::GetFloat(int id) const {
    return GetVector(id).x;
}

void Material::SetInt(int id, int value) {
    SetFloat(id, static_cast<float>(value));
}

// Ints are stored as floats, exact only up to 2^24 in magnitude: 16777217 reads back as 16777216.
int Material::GetInt(int id) const {
    return static_cast<int>(GetFloat(id));
}

void Material::SetVector(int id, Vector4 value) {
    Slot(id).vector = value;
}

Vector4 Material::GetVector(int id) const {
    if (const Value* v = Find(id)) return v->vector;
    return m_shader->DefaultValue(id);
}

void Material::SetColor(int id, Color value) {
    SetVector(id, FromColor(value));
}

Color Material::GetColor(int id) const {
    const Vector4 v = GetVector(id);
    return {v.x, v.y, v.z, v.w};
}

void Material::SetTexture(int id, std::shared_ptr<Texture> texture) {
    Value& v = Slot(id);
    v.texture = std::move(texture);
    v.isTexture = true;
}

std::shared_ptr<Texture> Material::GetTexture(int id) const {
    const Value* v = Find(id);
    return v ? v->texture : nullptr;
}

std::shared_ptr<Texture> Material::mainTexture() const {
    // Ids never change during a run, so one lookup serves every material.
    static const int id = PropertyToID("_MainTex");
    return GetTexture(id);
}

void Material::SetMainTexture(std::shared_ptr<Texture> texture) {
    static const int id = PropertyToID("_MainTex");
    SetTexture(id, std::move(texture));
}

Color Material::color() const {
    static const int id = PropertyToID("_Color");
    return GetColor(id);
}

void Material::SetMainColor(Color value) {
    static const int id = PropertyToID("_Color");
    SetColor(id, value);
}

void Material::EnableKeyword(std::string_view keyword) {
    // The check keeps each keyword in the list once, so enabling it twice needs only one disable.
    if (!IsKeywordEnabled(keyword)) m_keywords.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    std::erase_if(m_keywords, [&](const std::string& k) { return k == keyword; });
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(m_keywords.begin(), m_keywords.end(), keyword) != m_keywords.end();
}

}  // namespace rk::engine
