// Engine assets as scripts see them: loaded objects (text assets, textures, manifests, bundles)
// are plain objects shared with Lua's collector; each arrives as its own class.
#include "engine/Log.h"
#include "engine/assets/AssetStore.h"
#include "engine/render/Texture.h"
#include "script/EngineSurface.h"

namespace rk::script {

using engine::Asset;
using engine::Bundle;
using engine::BundleManifest;
using engine::TextAsset;
using engine::Texture;

// Publishes loaded assets to Lua as plain shared objects in a small class tree. Asset is
// registered first and carries the read-only name, which the other classes get by naming it as
// their base. Scripts make a Texture with its constructor, and get objects out of a Bundle through
// LoadAsset, which returns a null result when the load fails. Unload takes another path: it goes
// to the AssetStore with the bundle's address.
void RegisterEngineAssets(Registry& reg) {
    reg.Class<Asset>("Asset", ObjectKind::Plain)
        .Doc("A loaded object: text asset, texture, bundle manifest or bundle.")
        .Property("name", [](const Asset& a) { return a.name(); });

    reg.Class<TextAsset>("TextAsset", ObjectKind::Plain)
        .Base<Asset>()
        .Property("text", &TextAsset::text)
        .Property("bytes", [](const TextAsset& t) { return t.bytes(); });

    // The factory returns a shared_ptr, so the new texture has shared ownership from the start.
    // filterMode and wrapMode cross as plain integers: the getter casts the enum to int and the
    // setter casts it back, so a script reads and writes the enum's number.
    reg.Class<Texture>("Texture", ObjectKind::Plain)
        .Base<Asset>()
        .Doc(
            "RGBA8 pixels. Texture(width, height) makes a transparent one of at most 16384 "
            "pixels per side and 64 Mi pixels in all; a larger size is an error.")
        .Constructor([](int width, int height) { return std::make_shared<Texture>(width, height); },
                     {"width", "height"})
        .Property("width", &Texture::width)
        .Property("height", &Texture::height)
        .Property(
            "filterMode", [](const Texture& t) { return int(t.filterMode); },
            [](Texture& t, int m) { t.filterMode = engine::FilterMode(m); })
        .Property(
            "wrapMode", [](const Texture& t) { return int(t.wrapMode); },
            [](Texture& t, int m) { t.wrapMode = engine::WrapMode(m); })
        .Method("Apply", &Texture::Apply)
        .Method("GetPixel", &Texture::GetPixel, {"x", "y"})
        .Method("SetPixel", &Texture::SetPixel, {"x", "y", "rgba"})
        .Method("EncodeToPNG", &Texture::EncodeToPng)
        .Method("SaveAsPng", [](const Texture& t, std::string path) { return t.SaveAsPng(path); },
                {"path"});

    reg.Class<BundleManifest>("BundleManifest", ObjectKind::Plain)
        .Base<Asset>()
        .Method("GetAllAssetBundles", &BundleManifest::GetAllAssetBundles)
        .Method("GetDirectDependencies", &BundleManifest::GetDirectDependencies, {"bundleName"})
        .Method("GetAllDependencies", &BundleManifest::GetAllDependencies, {"bundleName"});

    reg.Class<Bundle>("Bundle", ObjectKind::Plain)
        .Base<Asset>()
        .Property("path", [](const Bundle& b) { return b.path(); })
        .Property("isUnloaded", &Bundle::IsUnloaded)
        .Method("GetAllAssetNames", &Bundle::GetAllAssetNames)
        .Method("Contains", [](const Bundle& b, std::string name) { return b.Contains(name); },
                {"name"})
        .Method("LoadAsset",
                [](Bundle& b, std::string name) {
                    // Receives the reason for a failed load. It is read only when no asset came
                    // back.
                    std::string error;
                    auto asset = b.LoadAsset(name, &error);
                    // A failed load is logged and does not raise a script error, so the caller has
                    // to test the result before using it.
                    if (!asset)
                        engine::Log::Warning("asset " + name + " cannot be loaded: " + error);
                    return asset;
                },
                {"name"})
        .Method("Unload",
                [](Bundle& b, bool unloadAllLoadedObjects) {
                    // The flag is handed on unchanged to decide what happens to objects already
                    // loaded. Afterwards a script that still holds the bundle can ask isUnloaded.
                    engine::AssetStore::UnloadBundle(&b, unloadAllLoadedObjects);
                },
                {"unloadAllLoadedObjects"});
}

}  // namespace rk::script
