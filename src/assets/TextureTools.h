#pragma once
// Asset helpers behind CommonUtils: a bilinear rescale of a texture, and the dependency manifest
// of a bundle. Main thread only.
#include <memory>

#include "engine/assets/Bundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/render/Texture.h"

namespace rk {

// A new texture of targetWidth x targetHeight, the source's format, filtering and wrapping, no
// mip maps, where pixel (x, y) (from the bottom left) is the bilinear sample of the source at
// (x / targetWidth, y / targetHeight). Null for a missing source or a size below 1 (logged).
std::shared_ptr<engine::Texture> ScaleTexture(const std::shared_ptr<engine::Texture>& source,
                                              int targetWidth, int targetHeight);

// The bundle's dependency manifest: the asset named "AssetBundleManifest", else its first
// manifest entry. Null (logged) for a missing bundle or one that holds none.
std::shared_ptr<engine::BundleManifest> LoadManifest(const std::shared_ptr<engine::Bundle>& ab);

}  // namespace rk
