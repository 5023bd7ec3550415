// Script surface of the asset loader.
#include "assets/AssetLoadController.h"
#include "script/LuaRef.h"
#include "script/ManagerClass.h"

namespace rk {

// Binds AssetLoadController to the script registry. Most methods are bound directly by member
// pointer, so a change to their C++ parameters changes what scripts must pass, and the name lists
// have to be kept in the same order as the parameters.
void RegisterAssetLoader(script::Registry& reg) {
    using A = AssetLoadController;
    using Type = std::optional<script::LuaRef>;  // a type argument, accepted and not used
    // LoadResSync and LoadResourceAsync go through lambdas because scripts may pass a type as
    // second argument that the C++ methods do not take; the lambda accepts it as an optional and
    // drops it, so calls with and without it reach the same load. idIndex is given a getter and no
    // setter, so scripts can read the counter but not assign it through this binding.
    ManagerClass<A>(reg, "AssetLoadController")
        .Constant("BasePath", std::string(A::BasePath))
        .Property("idIndex", [](const A& a) { return a.idIndex; })
        .Field("onResCallBack", &A::onResCallBack)
        .Field("onABCallBack", &A::onABCallBack)
        .Field("onABAssetCallBack", &A::onABAssetCallBack)
        .Method("OnResCallBackAction", &A::OnResCallBackAction, {"callBack"})
        .Method("OnABCallBackAction", &A::OnABCallBackAction, {"callBack"})
        .Method("OnABAssetCallBackAction", &A::OnABAssetCallBackAction, {"callBack"})
        .Method("LoadResSync", [](A& a, std::string path, Type) { return a.LoadResSync(path); },
                {"path", "systemTypeInstance"})
        .Method("LoadResourceAsync",
                [](A& a, std::string fileName, Type) { return a.LoadResourceAsync(fileName); },
                {"fileName", "systemTypeInstance"})
        .Method("LoadAssetBundleSync", &A::LoadAssetBundleSync, {"assetBundlePath"})
        .Method("OnLoadAssetSync", &A::OnLoadAssetSync, {"assetBundle", "assetName"})
        .Method("LoadAssetBundleAsync", &A::LoadAssetBundleAsync, {"assetBundlePath"})
        .Method("LoadAssetBundleAsyncWithCallBack", &A::LoadAssetBundleAsyncWithCallBack,
                {"assetBundlePath", "callBack"})
        .Method("PreLoadAssetBundleAsync", &A::PreLoadAssetBundleAsync,
                {"assetBundlePath", "callBack"})
        .Method("LoadAssetAsync", &A::LoadAssetAsync, {"assetBundle", "assetName", "assetPath"})
        .Method("ReadPersistentDataPathTexture", &A::ReadPersistentDataPathTexture,
                {"path", "callBack"})
        .Method("StopCoroutineByIndex", &A::StopCoroutineByIndex, {"index"})
        .Method("UnloadUnusedAssets", &A::UnloadUnusedAssets)
        .Method("OnStopAllCoroutines", &A::OnStopAllCoroutines)
        .Method("Clear", &A::Clear);
}

}  // namespace rk
