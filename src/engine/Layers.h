#pragma once
// Render layer names: 32 layers by index, a few named by the engine and the rest free for the
// project to name. Owned by the Engine: Engine::Current().GetLayers(). Main thread only.
#include <array>
#include <string>
#include <string_view>

namespace rk::engine {

class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kTransparentFX = 1;
    static constexpr int kIgnoreRaycast = 2;
    static constexpr int kWater = 4;
    static constexpr int kUI = 5;
    // Layers below this index are the engine's; names from here on are the project's.
    static constexpr int kFirstUserLayer = 8;

    Layers();

    static bool IsValid(int layer) { return layer >= 0 && layer < kCount; }
    // The index of a named layer, or -1 for an empty or unknown name.
    int NameToLayer(std::string_view name) const;
    // The layer's name; empty for an unnamed or out-of-range layer.
    std::string LayerToName(int layer) const;
    // Names a project layer (kFirstUserLayer and up); false for an engine or out-of-range layer.
    bool SetName(int layer, std::string name);

private:
    std::array<std::string, kCount> m_names;
};

}  // namespace rk::engine
