#pragma once
// The engine's asset storage: built-in resources (files under the package data folder's
// "Resources" folder, which may sit in a zipped package) and bundle files opened at a byte
// offset. Every failure is logged once, as a warning naming the file and the reason, and gives
// none. Asynchronous requests do their work at the start of the next frame's routine step and
// are then done; without an engine they finish at once. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/assets/Bundle.h"
#include "engine/assets/TextAsset.h"

namespace rk::engine {

class BundleRequest : public AsyncOperation {
public:
    std::shared_ptr<Bundle> bundle;  // none when the open failed
    std::string error;
};

class AssetRequest : public AsyncOperation {
public:
    std::shared_ptr<Asset> asset;  // none when the load failed
    std::string error;
};

class AssetStore {
public:
    // Opens the bundle whose data starts at `offset` of the file. A bundle already open from the
    // same file and offset is given again (not read twice).
    static std::shared_ptr<Bundle> LoadBundle(const std::string& path, uint64_t offset);
    static std::shared_ptr<BundleRequest> LoadBundleAsync(const std::string& path, uint64_t offset);
    // Loads the named asset of any type from an open bundle.
    static std::shared_ptr<Asset> LoadAsset(const std::shared_ptr<Bundle>& bundle,
                                            const std::string& name);
    static std::shared_ptr<AssetRequest> LoadAssetAsync(const std::shared_ptr<Bundle>& bundle,
                                                        const std::string& name);
    // Closes a bundle and forgets it (see Bundle::Unload).
    static void UnloadBundle(Bundle* bundle, bool unloadAllLoadedObjects);
    static std::vector<std::shared_ptr<Bundle>> LoadedBundles();

    // A built-in resource by name relative to "Resources", without or with its extension:
    // ".png" files load as textures, anything else as a text asset. Tried in order: the name as
    // given, then name + ".bytes", ".txt", ".json", ".png". Names that leave the folder
    // (absolute, "..") are refused.
    static std::shared_ptr<Asset> LoadResource(const std::string& name);
    static std::shared_ptr<TextAsset> LoadTextResource(const std::string& name);

    // Forgets loaded assets and resources that nobody else holds; returns how many.
    static size_t UnloadUnusedAssets();
    // Unloads every bundle and forgets every resource (engine tear-down).
    static void Reset();
};

}  // namespace rk::engine
