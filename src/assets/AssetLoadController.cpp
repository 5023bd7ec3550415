/*
 * Runs asset loads as coroutines and hands their results to script callbacks. An async loader
 * builds a routine and passes it to Track, which starts it, returns an integer handle and files it
 * in coroutineDic if it is still running; StopCoroutineByIndex cancels through that map. Results
 * go to the shared callbacks set by the On...Action methods, or to one given with the call for
 * bundles and textures. A shared callback is read when the load finishes, so it may be set or
 * replaced until then.
 */
#include "assets/AssetLoadController.h"

#include "assets/KVPackageManagerEX.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/assets/AssetStore.h"
#include "engine/web/WebRequest.h"
#include "script/CurrentEnv.h"
#include "script/LuaEnv.h"

namespace rk {

namespace Log = engine::Log;
using engine::AssetStore;
using engine::Routine;
using engine::WaitForNextFrame;

void AssetLoadController::OnResCallBackAction(script::OnCallBackSAsset callBack) {
    onResCallBack = std::move(callBack);
}

void AssetLoadController::OnABCallBackAction(script::OnCallBackSAsset callBack) {
    onABCallBack = std::move(callBack);
}

void AssetLoadController::OnABAssetCallBackAction(script::OnCallBackSAsset callBack) {
    onABAssetCallBack = std::move(callBack);
}

int32_t AssetLoadController::Track(Routine routine) {
    // Counted up before the routine starts, so a load begun from within its first step gets a
    // number of its own.
    int32_t handle = ++idIndex;
    engine::RoutineHandle h = StartRoutine(std::move(routine));
    // A routine that already ended in its first step has nothing left to cancel.
    if (h && engine::Engine::Current().Routines().IsRunning(h)) coroutineDic[handle] = h;
    return handle;
}

AssetLoadController::Asset AssetLoadController::LoadResSync(const std::string&) {
    return nullptr;
}

int32_t AssetLoadController::LoadResourceAsync(const std::string& fileName) {
    // The routine needs its handle before Track assigns it, so the next number is predicted: with
    // idIndex at 4 the routine is given 5, and Track then counts up to 5 and returns it. Nothing
    // may change idIndex in between.
    int32_t handle = idIndex + 1;
    return Track(ResourceRoutine(handle, fileName));
}

AssetLoadController::BundlePtr AssetLoadController::LoadAssetBundleSync(
    const std::string& assetBundlePath) {
    return AssetStore::LoadBundle(assetBundlePath, KVPackageManagerEX::bundleOffSize);
}

AssetLoadController::Asset AssetLoadController::OnLoadAssetSync(const BundlePtr& assetBundle,
                                                                const std::string& assetName) {
    return AssetStore::LoadAsset(assetBundle, assetName);
}

int32_t AssetLoadController::LoadAssetBundleAsync(const std::string& assetBundlePath) {
    return Track(BundleRoutine(idIndex + 1, assetBundlePath, std::nullopt));
}

int32_t AssetLoadController::LoadAssetBundleAsyncWithCallBack(const std::string& assetBundlePath,
                                                              script::OnCallBackSAsset callBack) {
    return Track(BundleRoutine(idIndex + 1, assetBundlePath, std::move(callBack)));
}

int32_t AssetLoadController::PreLoadAssetBundleAsync(const std::string& assetBundlePath,
                                                     script::OnCallBackSAsset callBack) {
    return LoadAssetBundleAsyncWithCallBack(assetBundlePath, std::move(callBack));
}

int32_t AssetLoadController::LoadAssetAsync(const BundlePtr& assetBundle,
                                            const std::string& assetName,
                                            const std::string& assetPath) {
    return Track(AssetRoutine(idIndex + 1, assetBundle, assetName, assetPath));
}

int32_t AssetLoadController::ReadPersistentDataPathTexture(const std::string& path,
                                                           script::OnCallBackSTexture2D callBack) {
    return Track(TextureRoutine(idIndex + 1, path, std::move(callBack)));
}

Routine AssetLoadController::BundleRoutine(int32_t handle, std::string path,
                                           std::optional<script::OnCallBackSAsset> given) {
    auto request = AssetStore::LoadBundleAsync(path, KVPackageManagerEX::bundleOffSize);
    co_await request;
    // Removed before the callback runs, so a callback that stops this handle finds no entry and
    // does not stop the routine it is running in.
    coroutineDic.erase(handle);
    std::shared_ptr<engine::Asset> bundle = request->bundle;
    // A callback given with the call replaces the shared one even when it is empty: nullopt falls
    // through to onABCallBack, an empty callback means that nobody is told.
    if (given) {
        if (*given) (*given)(path, bundle);
    } else if (onABCallBack) {
        onABCallBack(path, bundle);
    }
}

Routine AssetLoadController::AssetRoutine(int32_t handle, BundlePtr bundle, std::string assetName,
                                          std::string assetPath) {
    if (!bundle || bundle->IsUnloaded()) {
        Log::Error("error:LoadAB is null __assetName:" + assetName + "  path:" + assetPath);
        // No erase is needed: this exit comes before the first wait, so Track finds the routine
        // already ended and never files it. onABAssetCallBack is not called in this case.
        co_return;
    }
    auto request = AssetStore::LoadAssetAsync(bundle, assetName);
    co_await request;
    coroutineDic.erase(handle);
    if (onABAssetCallBack) onABAssetCallBack(assetPath, request->asset);
}

Routine AssetLoadController::ResourceRoutine(int32_t handle, std::string fileName) {
    // The wait lets LoadResourceAsync return its handle before onResCallBack runs.
    co_await WaitForNextFrame{};
    coroutineDic.erase(handle);
    if (onResCallBack) onResCallBack(fileName, nullptr);
}

Routine AssetLoadController::TextureRoutine(int32_t handle, std::string path,
                                            script::OnCallBackSTexture2D callBack) {
    // The request goes with this frame in every case, also when the routine is stopped.
    std::unique_ptr<engine::WebRequest> request = engine::WebRequest::GetTexture(path);
    request->Send();
    // Waits at least one frame even if the request is done at once, so the callback does not run
    // inside the call that started the load.
    do {
        co_await WaitForNextFrame{};
    } while (!request->isDone());
    std::shared_ptr<engine::Texture> tex;
    try {
        tex = request->texture();
    } catch (const std::exception& e) {
        // A failed read ends in this warning alone: tex stays null and the callback below is
        // skipped, so the caller gets no result.
        Log::Warning(std::string("ReadPersistentDataPathTexture: ") + e.what());
    }
    // Frees the request before the callback instead of when the routine ends; tex holds its own
    // reference to the texture.
    request.reset();
    coroutineDic.erase(handle);
    if (tex && callBack) callBack(path, tex);
}

void AssetLoadController::StopCoroutineByIndex(int32_t index) {
    auto it = coroutineDic.find(index);
    // Unknown handles and loads that have already finished end here, so a late cancel does
    // nothing.
    if (it == coroutineDic.end()) return;
    // Copied out first, because erase invalidates the iterator.
    engine::RoutineHandle h = it->second;
    coroutineDic.erase(it);
    StopRoutine(h);
}

Routine AssetLoadController::UnloadRoutine() {
    co_await WaitForNextFrame{};
    AssetStore::UnloadUnusedAssets();
    if (script::LuaEnv* env = CurrentScriptEnv()) {
        env->FullGc();
        // What the collection let go of is unused now too.
        AssetStore::UnloadUnusedAssets();
    }
}

void AssetLoadController::UnloadUnusedAssets() {
    // Started without Track, so there is no handle to cancel it by, but OnStopAllCoroutines or
    // Clear before the next frame stops the unload too.
    StartRoutine(UnloadRoutine());
}

void AssetLoadController::OnStopAllCoroutines() {
    StopAllRoutines();
}

void AssetLoadController::Clear() {
    // Routines stop before the callbacks are reset, so no pending load is left to report. idIndex
    // is not set back, so a handle from before Clear does not match a later load.
    StopAllRoutines();
    onResCallBack.Reset();
    onABCallBack.Reset();
    onABAssetCallBack.Reset();
    coroutineDic.clear();
}

}  // namespace rk
