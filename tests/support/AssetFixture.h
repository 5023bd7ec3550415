#pragma once
// Small bundle and image fixtures for the asset tests.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/BundleFormat.h"
#include "engine/render/Png.h"

namespace rk::test {

inline std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// A w x h PNG whose pixel (x, y) is RGBA (x, y, x + y, 255).
inline std::vector<uint8_t> GradientPng(int w, int h) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgba.insert(rgba.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y), 255});
    return engine::EncodePng(w, h, rgba);
}

// The usual test bundle: a text, raw bytes, a 4 x 3 image and a manifest, after `prefix`
// bytes of 'P'.
inline std::vector<uint8_t> SampleBundle(size_t prefix = 17) {
    using T = engine::bundle::AssetType;
    std::vector<engine::bundle::Input> in = {
        {"texts/paytable.txt", T::Text, Bytes("3 cherries pay 50")},
        {"raw.bin", T::Bytes, {0, 1, 2, 255}},
        {"ui/Logo.png", T::Image, GradientPng(4, 3)},
        {"deps.manifest", T::Manifest, Bytes(R"({"bundles":{"ui":["common"],"common":[]}})")},
    };
    std::vector<uint8_t> pre(prefix, 'P');
    return engine::bundle::Write(in, pre);
}

}  // namespace rk::test
