#pragma once
// The asset loader (component on the root scene object): bundle opens, named-asset loads and
// image reads, each one engine request run by a stepped routine of this component, named by a
// handle (counting from 1, never reused during a run) that can cancel it, and reported through
// a callback with the path the caller gave. Keeps no cache: which bundles to load and when to
// release them is the scripts' choice. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/ComponentSingleton.h"
#include "engine/assets/Bundle.h"
#include "script/AssetCallbacks.h"

namespace rk {

class AssetLoadController : public ComponentSingleton<AssetLoadController> {
public:
    RK_COMPONENT_NOCOPY(AssetLoadController)
    using Asset = std::shared_ptr<engine::Asset>;
    using BundlePtr = std::shared_ptr<engine::Bundle>;

    // Project folder of the app's own assets; resource paths are relative to it.
    static constexpr const char* BasePath = "Assets/WorkAssets/";

    script::OnCallBackSAsset onResCallBack;      // (path, asset) of built-in resource loads
    script::OnCallBackSAsset onABCallBack;       // (bundle path, bundle) of LoadAssetBundleAsync
    script::OnCallBackSAsset onABAssetCallBack;  // (asset path, asset) of LoadAssetAsync
    int32_t idIndex = 0;                         // last handle given out
    // Requests that can still be cancelled.
    std::map<int32_t, engine::RoutineHandle> coroutineDic;

    void OnResCallBackAction(script::OnCallBackSAsset callBack);
    void OnABCallBackAction(script::OnCallBackSAsset callBack);
    void OnABAssetCallBackAction(script::OnCallBackSAsset callBack);

    // No synchronous resource load happens: none.
    Asset LoadResSync(const std::string& path);
    // After one frame: onResCallBack(fileName, none).
    int32_t LoadResourceAsync(const std::string& fileName);
    // Opens the bundle at the offset KVPackageManagerEX::bundleOffSize.
    BundlePtr LoadAssetBundleSync(const std::string& assetBundlePath);
    Asset OnLoadAssetSync(const BundlePtr& assetBundle, const std::string& assetName);
    int32_t LoadAssetBundleAsync(const std::string& assetBundlePath);
    int32_t LoadAssetBundleAsyncWithCallBack(const std::string& assetBundlePath,
                                             script::OnCallBackSAsset callBack);
    int32_t PreLoadAssetBundleAsync(const std::string& assetBundlePath,
                                    script::OnCallBackSAsset callBack);
    int32_t LoadAssetAsync(const BundlePtr& assetBundle, const std::string& assetName,
                           const std::string& assetPath);
    // Reads a PNG image at a file location in URI form through the request facility.
    int32_t ReadPersistentDataPathTexture(const std::string& path,
                                          script::OnCallBackSTexture2D callBack);

    void StopCoroutineByIndex(int32_t index);
    // After one frame: unloads unused assets, then collects the script environment's garbage.
    void UnloadUnusedAssets();
    // Stops every routine; coroutineDic is left as it is.
    void OnStopAllCoroutines();
    // Stops every routine, unsets the three callbacks, empties coroutineDic; idIndex keeps
    // counting.
    void Clear();

private:
    int32_t Track(engine::Routine routine);
    // Without `given`, reports to onABCallBack as it is when the open completes.
    engine::Routine BundleRoutine(int32_t handle, std::string path,
                                  std::optional<script::OnCallBackSAsset> given);
    engine::Routine AssetRoutine(int32_t handle, BundlePtr bundle, std::string assetName,
                                 std::string assetPath);
    engine::Routine ResourceRoutine(int32_t handle, std::string fileName);
    engine::Routine TextureRoutine(int32_t handle, std::string path,
                                   script::OnCallBackSTexture2D callBack);
    engine::Routine UnloadRoutine();
};

}  // namespace rk
