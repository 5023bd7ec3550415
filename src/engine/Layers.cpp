/*
 * Keeps a fixed table of layer names that is searched by name, read by index and changed only from
 * kFirstUserLayer up.
 */
#include "engine/Layers.h"

namespace rk::engine {

Layers::Layers() {
    m_names[kDefault] = "Default";
    m_names[kTransparentFX] = "TransparentFX";
    m_names[kIgnoreRaycast] = "Ignore Raycast";
    m_names[kWater] = "Water";
    m_names[kUI] = "UI";
}

int Layers::NameToLayer(std::string_view name) const {
    // Unnamed slots hold empty strings, so an empty name would otherwise match layer 3.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i) {
        // With duplicate names the lowest index wins.
        if (m_names[i] == name) return i;
    }
    return -1;
}

std::string Layers::LayerToName(int layer) const {
    return IsValid(layer) ? m_names[layer] : std::string();
}

bool Layers::SetName(int layer, std::string name) {
    if (layer < kFirstUserLayer || layer >= kCount) return false;
    m_names[layer] = std::move(name);
    return true;
}

}  // namespace rk::engine
