/*
 * Serves bundles and built-in resources from one process-wide state, going to files only when the
 * state has no usable entry. The asynchronous loads wrap the synchronous ones in Deferred, so both
 * share the same caching and warnings. A resource name passes a check, then the cache, then a list
 * of candidate files, and the first one found is decoded. Assets from bundles are cached by their
 * bundle, not here. The state has no lock.
 */
#include "engine/assets/AssetStore.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PackageArchive.h"
#include "engine/Paths.h"
#include "engine/WholeFile.h"

namespace rk::engine {

namespace {

namespace fs = std::filesystem;

struct State {
    // Keyed by the file's absolute path and the offset; held until unloaded.
    std::map<std::pair<std::string, uint64_t>, std::shared_ptr<Bundle>> bundles;
    // Keyed by the name as requested, so "icon" and "icon.png" become two entries even when both
    // come from one file.
    std::map<std::string, std::shared_ptr<Asset>> resources;
};

State& TheState() {
    static State state;
    return state;
}

// Normalising lets "a/../b" and "b" share one entry. It works on the text alone, so symbolic links
// are not resolved; if no absolute path can be made, the path is used as given.
std::pair<std::string, uint64_t> KeyOf(const std::string& path, uint64_t offset) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    return {ec ? path : abs.lexically_normal().string(), offset};
}

// Runs `work` now without an engine, else at the next frame's routine step.
template <class Op, class Work>
std::shared_ptr<Op> Deferred(Work work) {
    auto op = std::make_shared<Op>();
    // No engine means no frame to wait for, so the caller receives a request that is already
    // complete.
    if (!Engine::Exists()) {
        work(*op);
        op->Complete();
        return op;
    }
    // The lambda captures nothing on purpose. Its parameters are copied into the coroutine frame,
    // whereas captures would live in the lambda object, which is gone by the time the routine
    // resumes. The frame's own pointer also keeps the request alive if the caller drops it.
    auto body = [](std::shared_ptr<Op> o, Work w) -> Routine {
        co_await WaitForNextFrame{};
        w(*o);
        o->Complete();
    };
    Engine::Current().Routines().Start(nullptr, body(op, std::move(work)));
    return op;
}

bool SafeResourceName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos ||
        name.find('\\') != std::string::npos)
        return false;
    // Only a whole ".." part is refused: "a..b" passes, while "a/../b" is refused even though it
    // would end up inside the folder.
    for (const auto& part : fs::path(name))
        if (part == "..") return false;
    return true;
}

// A missing file and a failed read both give none, so LoadResource goes on to its next candidate
// in either case.
std::optional<std::vector<uint8_t>> ReadPackageFile(const std::string& relative) {
    const std::string& pkg = CurrentPaths().packageDataPath;
    if (pkg.empty()) return std::nullopt;
    if (PackageArchive::IsArchive(pkg)) return PackageArchive::ReadAll(pkg, relative);
    std::error_code ec;
    fs::path p = fs::path(pkg) / relative;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    try {
        return ReadWholeFile(p.string());
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// Only `s` is folded, so `tail` must already be in folded form.
bool EndsWithNoCase(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && bundle::FoldName(s.substr(s.size() - tail.size())) == tail;
}

}  // namespace

std::shared_ptr<Bundle> AssetStore::LoadBundle(const std::string& path, uint64_t offset) {
    auto key = KeyOf(path, offset);
    auto& bundles = TheState().bundles;
    if (auto it = bundles.find(key); it != bundles.end()) {
        // Closed by a direct Bundle::Unload: open the file afresh instead of giving a dead one.
        if (!it->second->IsUnloaded()) return it->second;
        bundles.erase(it);
    }
    std::string error;
    auto source = OpenByteSource(path, &error);
    std::shared_ptr<Bundle> b;
    if (source) b = Bundle::Open(std::move(source), path, offset, &error);
    // A failed open is not remembered; the next call tries the file again.
    if (!b) {
        Log::Warning("bundle " + path + " cannot be opened: " + error);
        return nullptr;
    }
    bundles.emplace(std::move(key), b);
    return b;
}

std::shared_ptr<BundleRequest> AssetStore::LoadBundleAsync(const std::string& path,
                                                           uint64_t offset) {
    return Deferred<BundleRequest>(
        [path, offset](BundleRequest& r) { r.bundle = LoadBundle(path, offset); });
}

std::shared_ptr<Asset> AssetStore::LoadAsset(const std::shared_ptr<Bundle>& bundle,
                                             const std::string& name) {
    if (!bundle) {
        Log::Warning("asset " + name + " cannot be loaded: no bundle");
        return nullptr;
    }
    std::string error;
    auto asset = bundle->LoadAsset(name, &error);
    if (!asset) Log::Warning("asset " + name + " cannot be loaded: " + error);
    return asset;
}

std::shared_ptr<AssetRequest> AssetStore::LoadAssetAsync(const std::shared_ptr<Bundle>& bundle,
                                                         const std::string& name) {
    // The request holds the bundle until the load runs. If the bundle is unloaded in between, the
    // load fails with a warning and the asset stays empty.
    return Deferred<AssetRequest>(
        [bundle, name](AssetRequest& r) { r.asset = LoadAsset(bundle, name); });
}

void AssetStore::UnloadBundle(Bundle* bundle, bool unloadAllLoadedObjects) {
    if (!bundle) return;
    auto& bundles = TheState().bundles;
    std::erase_if(bundles, [&](const auto& kv) { return kv.second.get() == bundle; });
    bundle->Unload(unloadAllLoadedObjects);
}

// Returns a copy, so a caller may unload bundles while walking the list.
std::vector<std::shared_ptr<Bundle>> AssetStore::LoadedBundles() {
    std::vector<std::shared_ptr<Bundle>> out;
    for (const auto& [key, b] : TheState().bundles) out.push_back(b);
    return out;
}

std::shared_ptr<Asset> AssetStore::LoadResource(const std::string& name) {
    if (!SafeResourceName(name)) {
        Log::Warning("resource " + name + " refused: the name leaves the resource folder");
        return nullptr;
    }
    auto& cache = TheState().resources;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    // The first file that can be read wins: with both "icon.txt" and "icon.png" present, "icon"
    // gives the text.
    for (const char* ext : {"", ".bytes", ".txt", ".json", ".png"}) {
        std::string file = name + ext;
        auto bytes = ReadPackageFile("Resources/" + file);
        if (!bytes) continue;
        bool image = EndsWithNoCase(file, ".png");
        std::string error;
        auto asset = DecodeAsset(name, image ? bundle::AssetType::Image : bundle::AssetType::Text,
                                 std::move(*bytes), &error);
        // A file that is found but does not decode ends the search; later extensions are not tried
        // and nothing is cached.
        if (!asset) {
            Log::Warning("resource " + file + " cannot be loaded: " + error);
            return nullptr;
        }
        cache.emplace(name, asset);
        return asset;
    }
    return nullptr;
}

std::shared_ptr<TextAsset> AssetStore::LoadTextResource(const std::string& name) {
    // Gives none for a resource of another type too, though a texture loaded this way stays in the
    // cache.
    return std::dynamic_pointer_cast<TextAsset>(LoadResource(name));
}

size_t AssetStore::UnloadUnusedAssets() {
    State& s = TheState();
    // A use count of 1 means that only the cache still holds the resource. Bundles themselves stay
    // open and drop just their own unused assets.
    size_t n =
        std::erase_if(s.resources, [](const auto& kv) { return kv.second.use_count() == 1; });
    for (auto& [key, b] : s.bundles) n += b->UnloadUnused();
    return n;
}

void AssetStore::Reset() {
    State& s = TheState();
    // The map is moved out first, so the state no longer lists these bundles while they are being
    // closed. Unloading with false leaves assets held elsewhere with their content.
    auto bundles = std::move(s.bundles);
    s.bundles.clear();
    for (auto& [key, b] : bundles) b->Unload(false);
    s.resources.clear();
}

}  // namespace rk::engine
