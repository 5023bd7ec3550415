/*
 * Rescales a texture by resampling it pixel by pixel on the CPU, and finds the manifest inside an
 * asset bundle. Both functions check their input first, log what is wrong and answer null, so a
 * caller has only the returned pointer to test. They share no state and leave the source texture's
 * pixels as they are.
 */
#include "assets/TextureTools.h"

#include <cmath>
#include <string>

#include "engine/Log.h"
#include "engine/render/Rasterizer.h"

namespace rk {

namespace Log = engine::Log;

std::shared_ptr<engine::Texture> ScaleTexture(const std::shared_ptr<engine::Texture>& source,
                                              int targetWidth, int targetHeight) {
    if (!source || targetWidth < 1 || targetHeight < 1) {
        Log::Error(
            "ScaleTexture: " + std::string(source ? "target size below 1: " : "no source: ") +
            std::to_string(targetWidth) + "x" + std::to_string(targetHeight));
        return nullptr;
    }
    auto result = std::make_shared<engine::Texture>(targetWidth, targetHeight);
    result->format = source->format;
    result->filterMode = source->filterMode;
    result->wrapMode = source->wrapMode;
    auto pixels = result->Pixels();
    // Rounds to the nearest step instead of cutting off: 0.5 becomes 127.5 and then 128, where a
    // plain cast would give 127.
    auto byte = [](float c) { return static_cast<uint8_t>(std::lround(c * 255.0f)); };
    for (int y = 0; y < targetHeight; ++y) {
        const float v = static_cast<float>(y) / static_cast<float>(targetHeight);
        // Sampling counts rows from the bottom while the pixel buffer starts with the top row, so
        // rows are written in reverse: with a height of 4, y = 0 fills row 3. The cast comes first
        // so that the whole product is computed in size_t and not in int.
        uint8_t* row = pixels.data() + static_cast<size_t>(targetHeight - 1 - y) * targetWidth * 4;
        for (int x = 0; x < targetWidth; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(targetWidth);
            const engine::Color c = engine::SampleTexture(
                source.get(), u, v, engine::FilterMode::Bilinear, source->wrapMode);
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            p[0] = byte(c.r);
            p[1] = byte(c.g);
            p[2] = byte(c.b);
            p[3] = byte(c.a);
        }
    }
    // Comes after the loops because they write through the pixel view, and the texture has to take
    // over the finished pixels.
    result->Apply();
    return result;
}

std::shared_ptr<engine::BundleManifest> LoadManifest(const std::shared_ptr<engine::Bundle>& ab) {
    if (!ab) {
        Log::Error("LoadManifest: no bundle");
        return nullptr;
    }
    // Checks the entry's type before loading, so the search below does not load assets of other
    // types just to reject them.
    auto manifestNamed = [&](const std::string& name) -> std::shared_ptr<engine::BundleManifest> {
        const engine::bundle::Entry* entry = ab->Find(name);
        if (!entry || entry->type != engine::bundle::AssetType::Manifest) return nullptr;
        return std::dynamic_pointer_cast<engine::BundleManifest>(ab->LoadAsset(entry->name));
    };
    if (auto m = manifestNamed("AssetBundleManifest")) return m;
    // Reached when the usual name is absent or belongs to an asset of another type; the first name
    // that yields a manifest wins.
    for (const std::string& name : ab->GetAllAssetNames())
        if (auto m = manifestNamed(name)) return m;
    Log::Error("LoadManifest: bundle " + ab->path() + " holds no manifest");
    return nullptr;
}

}  // namespace rk
